// The watch's session and the system's sleep, from logind (logind_session.h).
#include "programs/idle/idle_time/logind_session.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "programs/idle/shared/logind_properties.h"

namespace idle {
namespace {

constexpr const char* session_interface = "org.freedesktop.login1.Session";

// An error's message, its first line alone: the watch says each thing in one line.
std::string error_text(const sd_bus_error* error) {
    // No error, or one without a message, reads "no answer"; a message "a\nb" becomes "a".
    const std::string message = error != nullptr && error->message != nullptr ? error->message : "no answer";
    return message.substr(0, message.find('\n'));
}

}  // namespace

logind_session::logind_session(dbus_connection& on, listener& reports) : bus(on), to(reports) {
    // Registered first, so that idle told while the session is still being found is kept and sent
    // once found.
    to.add_observer(*this);
    sd_bus_slot* slot = nullptr;
    // Sleep is the Manager's and needs no session, so it is followed from the start; a failed
    // match leaves sleep unfollowed without a line.
    if (sd_bus_match_signal_async(bus.get(), &slot, logind, manager_path, manager_interface, "PrepareForSleep",
                                  sleep_changed, nullptr, this) >= 0)
        sleep_match.reset(slot);
    const char* id = std::getenv("XDG_SESSION_ID");
    // Unset or empty: the session is looked for by pid at once, and that reason goes into the line
    // if the pid finds nothing too.
    if (id == nullptr || *id == '\0') {
        find_by_pid("XDG_SESSION_ID is not set");
        return;
    }
    finding = bus.call(
        {logind, manager_path, manager_interface, "GetSession"},
        [this, id = std::string(id)](sd_bus_message* reply, const sd_bus_error* error) {
            if (error == nullptr)
                found(reply);
            else
                find_by_pid("session " + id + ": " + error_text(error));
        },
        "s", id);
}

void logind_session::find_by_pid(const std::string& why_not) {
    // The last way to find the session: on failure path stays empty, so Active is never read and
    // the idle hint is never sent.
    finding = bus.call(
        {logind, manager_path, manager_interface, "GetSessionByPID"},
        [this, why_not](sd_bus_message* reply, const sd_bus_error* error) {
            if (error == nullptr) {
                found(reply);
                return;
            }
            std::fprintf(stderr,
                         "vellomar: logind knows no session of this watch (%s; by pid: %s): the session's turn and "
                         "idle hint are not followed\n",
                         why_not.c_str(), error_text(error).c_str());
        },
        "u", static_cast<std::uint32_t>(getpid()));
}

void logind_session::found(sd_bus_message* reply) {
    const char* object = nullptr;
    // A reply without an object path leaves path empty, as if no session had been found.
    if (sd_bus_message_read(reply, "o", &object) < 0) return;
    path = object;
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal_async(bus.get(), &slot, logind, path.c_str(), "org.freedesktop.DBus.Properties",
                                  "PropertiesChanged", session_changed, nullptr, this) >= 0)
        session_match.reset(slot);
    // After the match: the answer is Active as it was after any change already signalled.
    read_active();
    // The user went idle before logind named the session; user_idle only kept it then.
    if (idle) send_idle_hint();
}

void logind_session::read_active() {
    reading = bus.get_property(logind, path.c_str(), session_interface, "Active",
                               [this](sd_bus_message* reply, const sd_bus_error* error) {
                                   // Starts at 1: an error or an unreadable answer counts as
                                   // active, which report_active passes over while active is still
                                   // true.
                                   int now = 1;
                                   if (error == nullptr && sd_bus_message_read(reply, "v", "b", &now) >= 0)
                                       report_active(now != 0);
                               });
}

int logind_session::sleep_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    int start = 0;
    if (sd_bus_message_read(signal, "b", &start) >= 0) static_cast<logind_session*>(self)->to.sleeping(start != 0);
    return 0;
}

int logind_session::session_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& session = *static_cast<logind_session*>(self);
    int now = 1;
    // A new value in the signal is reported; an invalidated Active is read again; a signal without
    // Active changes nothing.
    switch (changed_property(signal, session_interface, "Active", 'b', &now)) {
    case property_news::value:
        session.report_active(now != 0);
        break;
    case property_news::invalidated:
        session.read_active();
        break;
    case property_news::none:
        break;
    }
    return 0;
}

// The watch starts in its session's turn; only a change is news.
void logind_session::report_active(bool now) {
    // active starts true, so a first answer of true is silent and a first false tells the listener
    // that another session has the seat.
    if (now == active) return;
    active = now;
    to.session_active(now);
}

void logind_session::user_idle(bool now) {
    idle = now;
    // Until logind names the session there is no path to call; found sends the kept value.
    if (!path.empty()) send_idle_hint();
}

// logind answers an error where the session's idle hint is not the caller's to set.
void logind_session::send_idle_hint() {
    hinting = bus.call(
        {logind, path.c_str(), session_interface, "SetIdleHint"},
        [this](sd_bus_message*, const sd_bus_error* error) {
            // A timeout is not counted as a refusal, and only the first refusal prints; later idle
            // changes are still sent each time.
            if (error == nullptr || hint_refused || timed_out(error)) return;
            hint_refused = true;
            std::fprintf(stderr, "vellomar: logind does not take the session's idle hint: %s\n",
                         error_text(error).c_str());
        },
        "b", static_cast<int>(idle));
}

}  // namespace idle
