#pragma once
// The watch's own session as logind knows it, and the system's sleep: the listener hears
// sleeping(true) before the system sleeps and sleeping(false) after it resumes (the Manager's
// PrepareForSleep), and session_active(false) while another session has the seat, true when it is
// back (the Session's Active, read once the session is found, then followed). As an observer of
// the watcher, which it makes itself, it sets the session's idle hint while the user is idle, for logind's IdleAction.
//
// The session is found through logind itself, by XDG_SESSION_ID, else by the watch's pid, and is
// the object path logind answers with (logind escapes ids in paths). Every call is asynchronous.
#include <string>

#include "programs/idle/idle_source.h"
#include "programs/idle/shared/dbus_connection.h"

namespace idle {

class logind_session final : public bus_client, public watch_observer {
public:
    logind_session(dbus_connection& on, listener& reports);

    void user_idle(bool now) override;

private:
    static int sleep_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int session_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    void find_by_pid(const std::string& why_not);
    void found(sd_bus_message* reply);
    void read_active();
    void report_active(bool now);
    void send_idle_hint();

    dbus_connection& bus;
    listener& to;
    std::string path;           // the session's object path, empty until logind has named it
    bool active = true;         // the session's, as last reported
    bool idle = false;          // the user's, as the watcher last told
    bool hint_refused = false;  // said once
    bus_slot sleep_match, session_match, finding, reading, hinting;
};

}  // namespace idle
