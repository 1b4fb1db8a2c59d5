#pragma once
// Plasma's inhibits: its power management's org.kde.Solid.PowerManagement.PolicyAgent on the
// session bus, to which ksmserver's org.freedesktop.ScreenSaver passes the browsers' and players'
// inhibits, and where Plasma's own programs hold the screen on. The saver is held off while the
// agent says it has an inhibition of the screen's settings (HasInhibition of
// ChangeScreenSettings); each inhibition it lists then is told as an inhibit of its own, with the
// application as its holder and its reason. The agent's present state is read at the start or
// when it comes, and again on each InhibitionsChanged; its leaving ends its inhibits. Nothing
// waits for the agent's answers.
#include <cstdint>
#include <map>
#include <string>

#include "programs/idle/idle_source.h"
#include "programs/idle/shared/dbus_connection.h"

namespace idle {

class plasma_policy_agent final : public bus_client {
public:
    plasma_policy_agent(dbus_connection& on, listener& reports);

private:
    static int owner_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int inhibitions_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    // The agent's unique name now, empty when there is none.
    void follow(const std::string& unique);
    void read_state();
    // The inhibits that hold now, by key.
    void report(std::map<std::string, inhibit> now);

    dbus_connection& bus;
    listener& to;
    std::string owner;
    std::map<std::string, inhibit> held;
    bus_slot owners, changes, asking_owner, asking_held, listing;
};

}  // namespace idle
