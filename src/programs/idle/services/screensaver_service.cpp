// The org.freedesktop.ScreenSaver service (screensaver_service.h).
#include "programs/idle/services/screensaver_service.h"

#include <algorithm>
#include <iterator>

namespace idle {
namespace {

constexpr const char* service_name = "org.freedesktop.ScreenSaver";
// ActiveChanged is sent on each of these paths, and the object is put on both.
constexpr const char* paths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
// The desktops' own services, whose programs serve the name where they run.
constexpr const char* desktop_services[] = {
    "org.gnome.SessionManager",
    "org.kde.Solid.PowerManagement.PolicyAgent",
    "org.kde.ksmserver",
};
// RequestName's flags and its answers, as the bus daemon defines them.
constexpr std::uint32_t allow_replacement = 0x1;
// With allow_replacement, another program may take the name over. With do_not_queue, a name
// already taken is not waited for.
constexpr std::uint32_t do_not_queue = 0x4;
// Any other answer, such as being queued or the name existing, counts as not getting the name.
constexpr std::uint32_t primary_owner = 1;
constexpr std::uint32_t already_owner = 4;

constexpr bus_method request_name{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName"};
constexpr bus_method release_name{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "ReleaseName"};

// Empty when the connection has no unique name.
std::string unique_name(sd_bus* bus) {
    const char* unique = nullptr;
    return sd_bus_get_unique_name(bus, &unique) >= 0 ? unique : "";
}

}  // namespace

// unanswered starts at the number of desktop services and gains one more for the name itself.
// decide does nothing until every one of these first questions is answered. With three services,
// the count goes 3, then 4, then down to 0.
screensaver_service::screensaver_service(dbus_connection& on, listener& reports)
    : bus(on), to(reports), unanswered(static_cast<int>(std::size(desktop_services))) {
    sd_bus* b = bus.get();
    // A unique name that leaves: the old owner is itself, the new one empty.
    callers_leaving = bus.watch_owners("arg2=''", caller_left, this);
    // Follows who owns the service name, whether this connection, another program or none, so the
    // watcher knows when it serves the name and when the name is free.
    name_owners = bus.watch_owners(std::string("arg0='") + service_name + "'", name_changed, this);
    for (std::size_t i = 0; i < std::size(desktop_services); ++i) {
        // Copied, because the lambda that captures it outlives this turn of the loop.
        const std::string name = desktop_services[i];
        desktop_watch[i] = bus.watch_owners("arg0='" + name + "'", desktop_changed, this);
        desktop_asked[i] = bus.owner_of(desktop_services[i], [this, name](const std::string& owner) {
            --unanswered;
            desktop_service(name, !owner.empty());
        });
    }
    // Counted here, before the question is sent, so the answers to the desktop services cannot
    // bring the count to 0 early.
    ++unanswered;
    asking = bus.owner_of(service_name, [this](const std::string& owner) {
        --unanswered;
        name_free = owner.empty();
        decide();
    });
    sd_bus_slot* slot = nullptr;
    // The objects are put on the connection whether or not the name is held. A path that fails is
    // not served, and its slot stays empty.
    if (sd_bus_add_object_vtable(b, &slot, paths[0], service_name, vtable(), this) >= 0) long_path.reset(slot);
    if (sd_bus_add_object_vtable(b, &slot, paths[1], service_name, vtable(), this) >= 0) short_path.reset(slot);
    // Registers this object to hear saver_shown as the saver shows and hides.
    to.add_observer(*this);
}

// A set by name, so the same service seen twice counts once, and erasing one that is not there
// does nothing.
void screensaver_service::desktop_service(const std::string& name, bool present) {
    if (present)
        desktop.insert(name);
    else
        desktop.erase(name);
    decide();
}

// The name is asked for only when no desktop service is present, no request is out or held, and
// the name is free. It is let go when a desktop service appears while asked is set. Example:
// ksmserver appears after the name was granted, so the name is released.
void screensaver_service::decide() {
    if (unanswered > 0) return;
    if (desktop.empty() && !asked && name_free) {
        asked = true;
        requesting = bus.call(
            request_name,
            [this](sd_bus_message* reply, const sd_bus_error* error) {
                std::uint32_t answer = 0;
                // An error or any other answer clears asked, so a later decide may ask again.
                // serving is set only by name_changed.
                if (error != nullptr || sd_bus_message_read(reply, "u", &answer) < 0 ||
                    (answer != primary_owner && answer != already_owner))
                    asked = false;
            },
            "su", service_name, allow_replacement | do_not_queue);
    } else if (!desktop.empty() && asked) {
        // asked is cleared before the release is sent, and the release's answer is ignored.
        // serving becomes false when the owner change arrives.
        asked = false;
        releasing = bus.call(
            release_name, [](sd_bus_message*, const sd_bus_error*) {}, "s", service_name);
    }
}

int screensaver_service::desktop_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    owner_change change;
    if (read_owner_change(signal, change))
        static_cast<screensaver_service*>(self)->desktop_service(change.name, *change.new_owner != '\0');
    return 0;
}

// Taken over by another program, or let go: the name is no longer the watcher's, which asks again
// only once it is free.
int screensaver_service::name_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& service = *static_cast<screensaver_service*>(self);
    owner_change change;
    if (!read_owner_change(signal, change)) return 0;
    // Compared with this connection's unique name, so the service knows whether it is serving the
    // name now.
    const std::string me = unique_name(service.bus.get());
    service.serving = change.new_owner == me;
    // Losing the name clears asked, so it can be asked for again. Example: another program
    // replaces the watcher, so the name is not free and nothing is asked until that program leaves
    // and the new owner is empty.
    if (!service.serving && change.old_owner == me) service.asked = false;
    service.name_free = *change.new_owner == '\0';
    service.decide();
    return 0;
}

int screensaver_service::caller_left(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& service = *static_cast<screensaver_service*>(self);
    owner_change change;
    if (!read_owner_change(signal, change)) return 0;
    // Each of the caller's cookies is told ended on its own, to match the separate starts.
    for (const std::uint32_t cookie : service.inhibits.drop_caller(change.name)) service.ended(cookie);
    return 0;
}

void screensaver_service::ended(std::uint32_t cookie) {
    // The key is the cookie in decimal, the same key Inhibit gave it, so the listener can match
    // the end to its start.
    to.inhibit_changed({service_name, std::to_string(cookie), {}, {}}, false);
}

void screensaver_service::saver_shown(bool shown) {
    // A repeat of the present state is ignored, so ActiveChanged is sent only on a real change.
    if (shown == shown_since.has_value()) return;
    if (shown)
        shown_since = std::chrono::steady_clock::now();
    else
        shown_since.reset();
    // The time shown is kept even while the name is not served, but the signal is sent only while
    // it is.
    if (!serving) return;
    for (const char* path : paths) sd_bus_emit_signal(bus.get(), path, service_name, "ActiveChanged", "b", shown);
}

int screensaver_service::inhibit(sd_bus_message* call, void* self, sd_bus_error*) {
    auto& service = *static_cast<screensaver_service*>(self);
    const char* application = nullptr;
    const char* reason = nullptr;
    const int r = sd_bus_message_read(call, "ss", &application, &reason);
    if (r < 0) return r;
    // The sender's unique name keys ownership of the cookie and shows in the holder. Example:
    // "Firefox" from ":1.42" gives "Firefox (:1.42)".
    const char* caller = sd_bus_message_get_sender(call);
    const std::uint32_t cookie = service.inhibits.add(caller);
    service.to.inhibit_changed(
        {service_name, std::to_string(cookie), std::string(application) + " (" + caller + ")", reason}, true);
    return sd_bus_reply_method_return(call, "u", cookie);
}

int screensaver_service::uninhibit(sd_bus_message* call, void* self, sd_bus_error* error) {
    auto& service = *static_cast<screensaver_service*>(self);
    std::uint32_t cookie = 0;
    const int r = sd_bus_message_read(call, "u", &cookie);
    if (r < 0) return r;
    // Fails for an unknown cookie or for one held by another caller. The call is then refused and
    // no end is told.
    if (!service.inhibits.remove(cookie, sd_bus_message_get_sender(call)))
        return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "The caller holds no inhibit %u", cookie);
    service.ended(cookie);
    return sd_bus_reply_method_return(call, "");
}

int screensaver_service::get_active(sd_bus_message* call, void* self, sd_bus_error*) {
    // True from saver_shown(true) until saver_shown(false).
    return sd_bus_reply_method_return(call, "b", static_cast<screensaver_service*>(self)->shown_since.has_value());
}

int screensaver_service::set_active(sd_bus_message* call, void* self, sd_bus_error*) {
    int show = 0;
    const int r = sd_bus_message_read(call, "b", &show);
    if (r < 0) return r;
    // The request is only passed on, and the reply is always true, whether or not the saver then
    // shows.
    static_cast<screensaver_service*>(self)->to.show_requested(show != 0);
    return sd_bus_reply_method_return(call, "b", true);
}

// In whole seconds since the saver showed, 0 while it does not.
int screensaver_service::get_active_time(sd_bus_message* call, void* self, sd_bus_error*) {
    const auto& since = static_cast<screensaver_service*>(self)->shown_since;
    std::uint32_t seconds = 0;
    if (since) {
        // Counted on the steady clock and truncated, so 90.7 seconds gives 90.
        seconds = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - *since).count());
    }
    return sd_bus_reply_method_return(call, "u", seconds);
}

int screensaver_service::simulate_user_activity(sd_bus_message* call, void* self, sd_bus_error*) {
    // Passed to the listener as activity; nothing here changes.
    static_cast<screensaver_service*>(self)->to.user_activity();
    return sd_bus_reply_method_return(call, "");
}

// The full interface: the inhibit methods, the active state and its signal. Every method is marked
// callable by unprivileged clients, and both paths share the table.
const sd_bus_vtable* screensaver_service::vtable() {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD_WITH_NAMES("Inhibit", "ss", SD_BUS_PARAM(application_name) SD_BUS_PARAM(reason_for_inhibit), "u",
                                 SD_BUS_PARAM(cookie), screensaver_service::inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD_WITH_NAMES("UnInhibit", "u", SD_BUS_PARAM(cookie), "", , screensaver_service::uninhibit,
                                 SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD_WITH_NAMES("GetActive", "", , "b", SD_BUS_PARAM(active), screensaver_service::get_active,
                                 SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD_WITH_NAMES("SetActive", "b", SD_BUS_PARAM(e), "b", SD_BUS_PARAM(done),
                                 screensaver_service::set_active, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD_WITH_NAMES("GetActiveTime", "", , "u", SD_BUS_PARAM(seconds),
                                 screensaver_service::get_active_time, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SimulateUserActivity", "", "", screensaver_service::simulate_user_activity,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL_WITH_NAMES("ActiveChanged", "b", SD_BUS_PARAM(new_value), 0),
        SD_BUS_VTABLE_END,
    };
    return table;
}

}  // namespace idle
