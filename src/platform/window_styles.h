#pragma once
// The window-class styles, window styles, extended styles and system-metric indices that the
// host passes through the seam, with the values the Windows platform uses, beside the message
// numbers of messages.h. The Win32 backend passes them on unchanged; the others read them.
#include <cstdint>

namespace styles {
inline constexpr std::uint32_t CS_VREDRAW = 0x0001;
inline constexpr std::uint32_t CS_HREDRAW = 0x0002;
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;
inline constexpr std::uint32_t CS_OWNDC = 0x0020;

inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;

inline constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;

// The saver's two windows, as the window table gives them.
inline constexpr std::uint32_t saver_class_style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
inline constexpr std::uint32_t full_screen_style = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
inline constexpr std::uint32_t full_screen_ex_style = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
inline constexpr std::uint32_t preview_style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN;
static_assert(saver_class_style == 0x2B);
static_assert(full_screen_style == 0x96000000);
static_assert(full_screen_ex_style == 0x88);
static_assert(preview_style == 0x52000000);

inline constexpr std::int32_t SM_XVIRTUALSCREEN = 76;
inline constexpr std::int32_t SM_YVIRTUALSCREEN = 77;
inline constexpr std::int32_t SM_CXVIRTUALSCREEN = 78;
inline constexpr std::int32_t SM_CYVIRTUALSCREEN = 79;
}  // namespace styles
