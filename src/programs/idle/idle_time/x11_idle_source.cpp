#include "programs/idle/idle_time/x11_idle_source.h"

#include <X11/Xlib.h>
// libXss: the client side of the X server's MIT-SCREEN-SAVER extension.
#include <X11/extensions/scrnsaver.h>
#include <X11/extensions/sync.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace idle {

namespace {

constexpr std::string_view suspended = "XScreenSaverSuspend";
// The X protocol's saver timeout is a 16-bit count of seconds; a longer idle time lets the
// server's saver turn on earlier, which only says "not suspended" sooner.
constexpr int longest_server_timeout = 32767;
// The server's saver timer and the IDLETIME alarm come due at the idle time, in either order; but
// the server counts its first period from when the watch set its time, not from the last input.
// A server's saver still off this long after it was due is a suspension.
constexpr std::chrono::milliseconds server_saver_lag{1000};

listener* io_listener = nullptr;

int connection_lost(Display*) {
    io_listener->lost("vellomar: the X server is gone");
    return 0;
}

XSyncValue value_of(std::int64_t v) {
    XSyncValue value;
    XSyncIntsToValue(&value, static_cast<unsigned int>(v & 0xFFFFFFFF), static_cast<int>(v >> 32));
    return value;
}

class x11_idle_source final : public idle_source {
public:
    x11_idle_source(listener& reporting_to, std::uint32_t idle_time) : to(reporting_to), milliseconds(idle_time) {}

    x11_idle_source(const x11_idle_source&) = delete;
    x11_idle_source& operator=(const x11_idle_source&) = delete;
    ~x11_idle_source() override {
        if (display == nullptr) return;
        if (saver_events >= 0) {
            for (int s = 0; s < ScreenCount(display); ++s) XScreenSaverUnsetAttributes(display, RootWindow(display, s));
            XSetScreenSaver(display, kept_timeout, kept_interval, kept_blanking, kept_exposures);
        }
        XCloseDisplay(display);
    }

    bool connect(std::string& why_not) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            why_not = "no X server";
            return false;
        }
        int sync_error = 0;
        int major = 0;
        int minor = 0;
        if (!XSyncQueryExtension(display, &sync_events, &sync_error) || !XSyncInitialize(display, &major, &minor) ||
            !find_idletime()) {
            why_not = "the X server has no IDLETIME counter";
            return false;
        }
        io_listener = &to;
        XSetIOErrorHandler(connection_lost);
        int saver_error = 0;
        if (!XScreenSaverQueryExtension(display, &saver_events, &saver_error) || !become_external_saver()) {
            saver_events = -1;
        }
        set_alarm(XSyncPositiveComparison, milliseconds);
        XFlush(display);
        return true;
    }

    int descriptor() override { return ConnectionNumber(display); }

    void read() override {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == sync_events + XSyncAlarmNotify) {
                alarm_rang(reinterpret_cast<XSyncAlarmNotifyEvent&>(event));
            } else if (saver_events >= 0 && event.type == saver_events + ScreenSaverNotify) {
                server_saver(reinterpret_cast<XScreenSaverNotifyEvent&>(event).state == ScreenSaverOn);
            }
        }
        if (undecided_until && std::chrono::steady_clock::now() >= *undecided_until) {
            undecided_until.reset();
            hold(true);
            to.idle_changed(true);
        }
    }

    void before_wait() override { XFlush(display); }

    std::optional<std::chrono::steady_clock::time_point> wake_at() override { return undecided_until; }

    // A server that is gone ends here, in connection_lost.
    void confirm_server() override { XSync(display, False); }
    const char* name() const override { return "X11 IDLETIME"; }

private:
    bool find_idletime() {
        int count = 0;
        XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(counters[i].name, "IDLETIME") == 0) idletime = counters[i].counter;
        }
        if (counters != nullptr) XSyncFreeSystemCounterList(counters);
        return idletime != None;
    }

    // The server maps a 1x1 input-only window instead of blanking, and tells when its saver turns
    // on and off; the settings it had are put back at the end. Another client that is the
    // external saver already (an XScreenSaver daemon) makes the server refuse with BadAccess:
    // then suspensions go unseen, and the server's settings stay as they are.
    bool become_external_saver() {
        refused = false;
        const auto kept_handler = XSetErrorHandler(note_refusal);
        for (int s = 0; s < ScreenCount(display); ++s) {
            XSetWindowAttributes none{};
            XScreenSaverSetAttributes(display, RootWindow(display, s), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                      CopyFromParent, 0, &none);
        }
        XSync(display, False);
        if (refused) {
            for (int s = 0; s < ScreenCount(display); ++s) XScreenSaverUnsetAttributes(display, RootWindow(display, s));
            XSync(display, False);
        }
        XSetErrorHandler(kept_handler);
        if (refused) return false;
        XGetScreenSaver(display, &kept_timeout, &kept_interval, &kept_blanking, &kept_exposures);
        const int seconds = std::min<int>(static_cast<int>((milliseconds + 999) / 1000), longest_server_timeout);
        XSetScreenSaver(display, seconds, 0, DontPreferBlanking, AllowExposures);
        first_server_saver = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (int s = 0; s < ScreenCount(display); ++s)
            XScreenSaverSelectInput(display, RootWindow(display, s), ScreenSaverNotifyMask);
        return true;
    }

    static int note_refusal(Display*, XErrorEvent*) {
        refused = true;
        return 0;
    }
    static inline bool refused = false;

    // One alarm, turned between the two tests: idle once IDLETIME reaches the time; active once
    // it falls below it again, which input (or XResetScreenSaver) makes it do.
    void set_alarm(XSyncTestType test, std::int64_t value) {
        XSyncAlarmAttributes attributes{};
        attributes.trigger.counter = idletime;
        attributes.trigger.value_type = XSyncAbsolute;
        attributes.trigger.wait_value = value_of(value);
        attributes.trigger.test_type = test;
        attributes.delta = value_of(0);
        attributes.events = True;
        const unsigned long mask = XSyncCACounter | XSyncCAValueType | XSyncCAValue | XSyncCATestType | XSyncCADelta |
                                   XSyncCAEvents;
        if (alarm == None) {
            alarm = XSyncCreateAlarm(display, mask, &attributes);
        } else {
            XSyncChangeAlarm(display, alarm, mask, &attributes);
        }
    }

    // By the counter's value the alarm saw, so that a stale event cannot turn the state round.
    void alarm_rang(const XSyncAlarmNotifyEvent& rang) {
        if (rang.alarm != alarm || rang.state == XSyncAlarmDestroyed) return;
        const std::int64_t value = (static_cast<std::int64_t>(XSyncValueHigh32(rang.counter_value)) << 32) |
                                   XSyncValueLow32(rang.counter_value);
        const bool now_idle = value >= static_cast<std::int64_t>(milliseconds);
        if (now_idle == idle) return;
        if (now_idle) {
            idle = true;
            set_alarm(XSyncNegativeTransition, static_cast<std::int64_t>(milliseconds) - 1);
            // Idle is told once the server's saver is on, or, held, once it is known not to come:
            // a hold told and let go at once would count as a hold's end, after which the saver
            // waits a full idle time more.
            if (suspend_visible() && !server_saver_on) {
                undecided_until = std::max(std::chrono::steady_clock::now(), first_server_saver) + server_saver_lag;
            } else {
                to.idle_changed(true);
            }
        } else {
            idle = false;
            set_alarm(XSyncPositiveComparison, milliseconds);
            if (undecided_until) {
                undecided_until.reset();
            } else {
                to.idle_changed(false);
            }
            hold(false);
        }
    }

    void server_saver(bool on) {
        server_saver_on = on;
        if (!on) return;
        if (undecided_until) {
            undecided_until.reset();
            to.idle_changed(true);
        }
        hold(false);
    }

    // Only while the server's saver still has the time the watcher gave it: another client that
    // turned it off or lengthened it would otherwise read as a suspension that never ends.
    bool suspend_visible() {
        if (saver_events < 0) return false;
        int timeout = 0;
        int interval = 0;
        int blanking = 0;
        int exposures = 0;
        XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
        return timeout != 0 &&
               static_cast<std::int64_t>(timeout) * 1000 <= static_cast<std::int64_t>(milliseconds) + 999;
    }

    void hold(bool held) {
        if (held == holding) return;
        holding = held;
        to.inhibit_changed({std::string(suspended), {}, {}, {}}, held);
    }

    listener& to;
    std::uint32_t milliseconds;
    Display* display = nullptr;
    int sync_events = 0;
    int saver_events = -1;
    XSyncCounter idletime = None;
    XSyncAlarm alarm = None;
    bool idle = false;
    bool server_saver_on = false;
    bool holding = false;
    // When the server's saver turns on first, unless suspended.
    std::chrono::steady_clock::time_point first_server_saver;
    // Idle, with the server's saver not yet on: until when the watcher waits for it.
    std::optional<std::chrono::steady_clock::time_point> undecided_until;
    int kept_timeout = 0;
    int kept_interval = 0;
    int kept_blanking = 0;
    int kept_exposures = 0;
};

}  // namespace

std::unique_ptr<idle_source> open_x11_idle(listener& to, std::uint32_t milliseconds, std::string& why_not) {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        why_not = "DISPLAY is not set";
        return nullptr;
    }
    auto source = std::make_unique<x11_idle_source>(to, milliseconds);
    if (!source->connect(why_not)) return nullptr;
    return source;
}

}  // namespace idle
