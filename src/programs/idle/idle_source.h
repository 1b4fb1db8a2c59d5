#pragma once
// What an idle or inhibit source tells the watcher, and what the watcher tells back. A source is a
// posix_host::event_source added to the watcher's loop; it reports through a listener, so a new
// desktop's source is one file that knows its own connection and nothing of the saver.
#include <string>

#include "platform/posix/event_loop.h"

namespace idle {

// One thing that holds the saver off, as the watch tells of it and lists it: the source that told
// of it and its key there (together, its identity), and who holds it and why, as far as the
// source knows.
struct inhibit {
    std::string source;  // "org.freedesktop.ScreenSaver", "gnome-session", "x11", ...
    std::string key;     // one of the source's inhibits: a cookie; empty for a source's one flag
    std::string holder;  // empty where the source does not say
    std::string reason;  // empty where the source does not say
};

// What the watcher tells the sources that pass its state on: the ScreenSaver service (GetActive,
// ActiveChanged), logind (the session's idle hint).
class watch_observer {
public:
    virtual ~watch_observer() = default;
    // The saver has started (true) or ended (false).
    virtual void saver_shown(bool /*shown*/) {}
    // The user has been idle for the time asked (true), or is back (false).
    virtual void user_idle(bool /*idle*/) {}
};

// What the sources tell the watcher, always on the loop's thread.
class listener {
public:
    virtual ~listener() = default;
    // An idle source: the user has been idle for the time asked (true), or is active again (false).
    virtual void idle_changed(bool idle) = 0;
    // An inhibit source: the inhibit starts holding the saver off (held), or ends; an end needs
    // only the inhibit's source and key.
    virtual void inhibit_changed(const inhibit& which, bool held) = 0;
    // Input that the idle source does not see, as a client's SimulateUserActivity: the user is back.
    virtual void user_activity() {}
    // A client asks for the saver now (true) or for its end (false), as ScreenSaver's SetActive.
    virtual void show_requested(bool /*show*/) {}
    // The system is about to sleep (true), or has resumed (false).
    virtual void sleeping(bool /*asleep*/) {}
    // The watch's session is the one in the foreground of its seat (true), or another is (false).
    virtual void session_active(bool /*active*/) {}
    // A source that passes the watcher's state on, told of it from now on.
    virtual void add_observer(watch_observer& /*observer*/) {}
    // A connection is gone: the watcher prints the line and ends with 255.
    virtual void lost(const std::string& line) = 0;
};

// The source of idle time: the loop's source on the connection to the server that tells it.
class idle_source : public posix_host::event_source {
public:
    // A round trip to that server, which reports lost() when it is gone: a saver that ends with an
    // error may have seen the server go before the watcher's own connection said so.
    virtual void confirm_server() = 0;
    // What the watch names it by in its lines and its status: the protocol or interface it hears.
    virtual const char* name() const = 0;
};

}  // namespace idle
