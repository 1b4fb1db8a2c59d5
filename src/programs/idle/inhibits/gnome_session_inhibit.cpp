// GNOME's session manager's idle-inhibit flag and its inhibitors (gnome_session_inhibit.h).
#include "programs/idle/inhibits/gnome_session_inhibit.h"

#include <cstring>

namespace idle {

// Owner changes of the manager's name arrive through owner_changed, which re-follows the new
// owner.
gnome_session_inhibit::gnome_session_inhibit(dbus_connection& on, listener& reports) : bus(on), to(reports) {
    owners = bus.watch_owners(std::string("arg0='") + gnome_manager_name + "'", owner_changed, this);
    sd_bus_slot* slot = nullptr;
    // The slot is kept only when the match was added; otherwise flag changes are seen only through
    // follow's read.
    if (sd_bus_add_match_async(bus.get(), &slot,
                               "type='signal',path='/org/gnome/SessionManager',"
                               "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
                               "arg0='org.gnome.SessionManager'",
                               properties_changed, nullptr, this) >= 0)
        changes.reset(slot);
    // The same slot variable is reused: each successful add hands its slot to its own bus_slot,
    // added or removed.
    for (auto [member, into] : {std::pair{"InhibitorAdded", &added}, std::pair{"InhibitorRemoved", &removed}}) {
        if (sd_bus_match_signal_async(bus.get(), &slot, nullptr, gnome_manager_path, gnome_manager_name, member,
                                      inhibitors_changed, nullptr, this) >= 0)
            into->reset(slot);
    }
    // After the matches: the daemon's answer is the owner as it was after any change already
    // signalled, and a later change is signalled after it.
    asking_owner = bus.owner_of(gnome_manager_name, [this](const std::string& unique) { follow(unique); });
}

int gnome_session_inhibit::owner_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    owner_change change;
    // A signal that does not parse as an owner change is ignored.
    if (read_owner_change(signal, change)) static_cast<gnome_session_inhibit*>(self)->follow(change.new_owner);
    return 0;
}

// Everything from the previous owner is dropped (its property read, its listing, its flag and its
// list), and the publish that follows ends every held inhibit before the new owner is asked
// anything.
void gnome_session_inhibit::follow(const std::string& unique) {
    owner = unique;
    reading.reset();
    inhibitors.cancel();
    inhibited = false;
    listed.reset();
    publish();
    // With no owner, nothing is asked and nothing stays held.
    if (owner.empty()) return;
    read_actions();
    list_inhibitors();
}

// Signals from any other sender on the manager's path are ignored, as is every signal while there
// is no owner.
bool gnome_session_inhibit::from_manager(sd_bus_message* signal) const {
    const char* sender = sd_bus_message_get_sender(signal);
    return !owner.empty() && sender != nullptr && owner == sender;
}

int gnome_session_inhibit::properties_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& source = *static_cast<gnome_session_inhibit*>(self);
    if (!source.from_manager(signal)) return 0;
    const char* interface = nullptr;
    if (sd_bus_message_read(signal, "s", &interface) < 0 ||
        sd_bus_message_enter_container(signal, SD_BUS_TYPE_ARRAY, "{sv}") < 0)
        return 0;
    // Other properties are skipped. A malformed entry stops the walk, leaving earlier entries
    // applied.
    while (sd_bus_message_enter_container(signal, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* property = nullptr;
        if (sd_bus_message_read(signal, "s", &property) < 0) return 0;
        std::uint32_t actions = 0;
        if (std::strcmp(property, "InhibitedActions") == 0 && sd_bus_message_read(signal, "v", "u", &actions) >= 0) {
            // The listing starts before the flag is set, so a raised flag publishes nothing until
            // the fresh list is in: publish returns early while it is in flight. A lowered flag
            // ends every hold at once.
            source.list_inhibitors();
            source.flag((actions & gnome_inhibit_idle) != 0);
        } else if (sd_bus_message_skip(signal, "v") < 0) {
            return 0;
        }
        if (sd_bus_message_exit_container(signal) < 0) return 0;
    }
    return 0;
}

int gnome_session_inhibit::inhibitors_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& source = *static_cast<gnome_session_inhibit*>(self);
    if (source.from_manager(signal)) source.list_inhibitors();
    return 0;
}

// A reply is the flag as it was after every change signalled before it.
void gnome_session_inhibit::read_actions() {
    // The reply is used only through flag. Replacing reading drops a read still in flight for an
    // older owner.
    reading = bus.get_property(owner.c_str(), gnome_manager_path, gnome_manager_name, "InhibitedActions",
                               [this](sd_bus_message* reply, const sd_bus_error* error) {
                                   std::uint32_t actions = 0;
                                   if (error == nullptr && sd_bus_message_read(reply, "v", "u", &actions) >= 0)
                                       flag((actions & gnome_inhibit_idle) != 0);
                               });
}

void gnome_session_inhibit::list_inhibitors() {
    inhibitors.list(owner, [this](std::optional<std::map<std::string, inhibit>> now) {
        // listed stays empty when the manager could not list its inhibitors.
        listed = std::move(now);
        publish();
    });
}

void gnome_session_inhibit::flag(bool idle_inhibited) {
    inhibited = idle_inhibited;
    publish();
}

// The new holds are told before the old ends, so that the saver is never free in between.
void gnome_session_inhibit::publish() {
    // Holds are kept as they are until the listing answers. Once the flag is down this check no
    // longer applies, so the holds end at once.
    if (inhibited && inhibitors.listing()) return;
    std::map<std::string, inhibit> now;
    // For example, with the flag up and a listing that came back empty or not at all, one inhibit
    // keyed "" from gnome-session with no holder is held.
    if (inhibited && listed && !listed->empty())
        now = *listed;
    else if (inhibited)
        now[""] = {"gnome-session", {}, {}, {}};
    for (const auto& [key, is] : now) {
        if (!held.contains(key)) to.inhibit_changed(is, true);
    }
    for (const auto& [key, was] : held) {
        if (!now.contains(key)) to.inhibit_changed(was, false);
    }
    held = std::move(now);
}

}  // namespace idle
