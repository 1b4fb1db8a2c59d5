/*
 * Gives the message, system-command and power-event numbers every backend shares as compile-time
 * constants, compared with a message's number, its masked wparam or its event code.
 */
#pragma once
// The saver's message, command and power-event vocabulary. The values are those the Windows
// platform uses, so that the Win32 backend passes them through unchanged and the other backends
// speak the same language.
#include <cstdint>

namespace msg {
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_SETTEXT = 0x000C;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
// platform::get_message answers false for this number, and the code it carries rides in wparam,
// which is where platform::quit_code reads it.
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_POWER = 0x0048;
inline constexpr std::uint32_t WM_HELP = 0x0053;
inline constexpr std::uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr std::uint32_t WM_NCDESTROY = 0x0082;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
// Its wparam carries one of the PBT_ event codes below.
inline constexpr std::uint32_t WM_POWERBROADCAST = 0x0218;
inline constexpr std::uint32_t WM_APP = 0x8000;

// WM_SYSCOMMAND commands, after masking wparam with 0xFFF0.
inline constexpr std::uint32_t SC_NEXTWINDOW = 0xF040;
inline constexpr std::uint32_t SC_PREVWINDOW = 0xF050;
// Compared after the mask, so a wparam of 0xF142 still matches: 0xF142 & 0xFFF0 is 0xF140.
inline constexpr std::uint32_t SC_SCREENSAVE = 0xF140;
inline constexpr std::uint32_t SC_MONITORPOWER = 0xF170;

// WM_POWER
inline constexpr std::uint32_t PWR_CRITICALRESUME = 3;

// WM_POWERBROADCAST events
inline constexpr std::uint32_t PBT_APMQUERYSUSPEND = 0x0;
inline constexpr std::uint32_t PBT_APMQUERYSTANDBY = 0x1;
inline constexpr std::uint32_t PBT_APMQUERYSUSPENDFAILED = 0x2;
inline constexpr std::uint32_t PBT_APMQUERYSTANDBYFAILED = 0x3;
inline constexpr std::uint32_t PBT_APMSUSPEND = 0x4;
inline constexpr std::uint32_t PBT_APMSTANDBY = 0x5;
inline constexpr std::uint32_t PBT_APMRESUMECRITICAL = 0x6;
inline constexpr std::uint32_t PBT_APMRESUMESUSPEND = 0x7;
inline constexpr std::uint32_t PBT_APMRESUMESTANDBY = 0x8;
inline constexpr std::uint32_t PBT_APMBATTERYLOW = 0x9;
inline constexpr std::uint32_t PBT_APMPOWERSTATUSCHANGE = 0xA;
inline constexpr std::uint32_t PBT_APMOEMEVENT = 0xB;
// After 0xB the codes jump to 0x12, so the events do not form one range that a single bounds check
// covers.
inline constexpr std::uint32_t PBT_APMRESUMEAUTOMATIC = 0x12;
inline constexpr std::uint32_t PBT_POWERSETTINGCHANGE = 0x8013;
// Pointer-sized and signed like platform::lparam, unlike the 32-bit values above, so it is tested
// against an lparam with no conversion.
inline constexpr std::intptr_t PBTF_APMRESUMEFROMFAILURE = 0x1;
}  // namespace msg
