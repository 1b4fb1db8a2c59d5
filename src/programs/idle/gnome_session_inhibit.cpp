// GNOME's session manager's idle-inhibit flag (gnome_session_inhibit.h).
#include "programs/idle/gnome_session_inhibit.h"

#include <cstring>

namespace idle {
namespace {

constexpr const char* manager_name = "org.gnome.SessionManager";
constexpr const char* manager_path = "/org/gnome/SessionManager";
// GsmInhibitorFlag's idle bit, as gnome-session-inhibit --inhibit idle sets it.
constexpr std::uint32_t inhibit_idle = 8;

}  // namespace

gnome_session_inhibit::gnome_session_inhibit(dbus_connection& on, listener& reports) : bus(on), to(reports) {
    // Each change of owner of the manager's name is followed, so a restarted manager is read
    // afresh and a departed one clears the flag.
    owners = bus.watch_owners(std::string("arg0='") + manager_name + "'", owner_changed, this);
    sd_bus_slot* slot = nullptr;
    // When adding the match fails, changes stays empty, and the flag is learned only from the
    // reads made when the owner changes.
    if (sd_bus_add_match_async(bus.get(), &slot,
                               "type='signal',path='/org/gnome/SessionManager',"
                               "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                               "arg0='org.gnome.SessionManager'",
                               properties_changed, nullptr, this) >= 0)
        changes.reset(slot);
    // After the matches: the daemon's answer is the owner as it was after any change already
    // signalled, and a later change is signalled after it.
    asking_owner = bus.owner_of(manager_name, [this](const std::string& unique) { follow(unique); });
}

int gnome_session_inhibit::owner_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    owner_change change;
    // A signal that cannot be read is ignored; otherwise the new owner, empty when the name was
    // released, is followed.
    if (read_owner_change(signal, change)) static_cast<gnome_session_inhibit*>(self)->follow(change.new_owner);
    return 0;
}

void gnome_session_inhibit::follow(const std::string& unique) {
    owner = unique;
    reading.reset();
    // With no owner the manager is gone, so the flag reads as clear, and report(0) lifts any
    // inhibit that was held.
    if (owner.empty())
        report(0);
    else
        read_actions();
}

int gnome_session_inhibit::properties_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& source = *static_cast<gnome_session_inhibit*>(self);
    const char* sender = sd_bus_message_get_sender(signal);
    // Only signals from the current owner count, so until the owner is known every signal is
    // dropped.
    if (source.owner.empty() || sender == nullptr || source.owner != sender) return 0;
    const char* interface = nullptr;
    if (sd_bus_message_read(signal, "s", &interface) < 0 ||
        sd_bus_message_enter_container(signal, SD_BUS_TYPE_ARRAY, "{sv}") < 0)
        return 0;
    // Walks the {sv} entries of the changed-properties dictionary; a failed read ends the walk,
    // and entries already reported stand.
    while (sd_bus_message_enter_container(signal, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* property = nullptr;
        if (sd_bus_message_read(signal, "s", &property) < 0) return 0;
        std::uint32_t actions = 0;
        // InhibitedActions is read as a variant holding a u; any other property's variant must be
        // skipped so that the next entry can be entered.
        if (std::strcmp(property, "InhibitedActions") == 0 && sd_bus_message_read(signal, "v", "u", &actions) >= 0)
            source.report(actions);
        else if (sd_bus_message_skip(signal, "v") < 0)
            return 0;
        // The entry must be left before the next one can be entered.
        if (sd_bus_message_exit_container(signal) < 0) return 0;
    }
    return 0;
}

// A reply is the flag as it was after every change signalled before it.
void gnome_session_inhibit::read_actions() {
    reading = bus.get_property(owner.c_str(), manager_path, manager_name, "InhibitedActions",
                               [this](sd_bus_message* reply, const sd_bus_error* error) {
                                   std::uint32_t actions = 0;
                                   // A failed call, or a reply of another type, reports nothing,
                                   // so the last flag stands.
                                   if (error == nullptr && sd_bus_message_read(reply, "v", "u", &actions) >= 0)
                                       report(actions);
                               });
}

void gnome_session_inhibit::report(std::uint32_t actions) {
    // Only the idle bit counts: actions 12 has it set and inhibits, while 4 leaves it clear.
    const bool now = (actions & inhibit_idle) != 0;
    // The listener hears changes only, so the same flag read twice, from a read and a signal, is
    // told once.
    if (now == inhibited) return;
    inhibited = now;
    to.inhibit_changed({"gnome-session", {}, {}, {}}, now);
}

}  // namespace idle
