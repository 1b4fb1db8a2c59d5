#pragma once
// logind's idle block as an inhibit source: while the Manager's BlockInhibited names "idle" (as
// `systemd-inhibit --what=idle` makes it, or any program that asks logind's Inhibit for idle), the
// saver is held off. Each inhibitor that blocks idle is told as an inhibit of its own (source
// "logind", key "pid N": one per process, the first listed) with its who and why, from
// ListInhibitors; where the list names none (it came before the block, or logind would not list
// them) the block is one inhibit with no key. Read at start, then followed through
// BlockInhibited's PropertiesChanged, which logind sends as each inhibitor starts and ends.
#include <map>
#include <string>

#include "programs/idle/idle_source.h"
#include "programs/idle/shared/dbus_connection.h"

namespace idle {

class logind_inhibits final : public bus_client {
public:
    logind_inhibits(dbus_connection& on, listener& reports);

private:
    static int manager_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    void read_block();
    void follow(const char* blocked);
    void list();
    void settle(std::map<std::string, inhibit> now);

    dbus_connection& bus;
    listener& to;
    std::map<std::string, inhibit> held;  // by key
    bus_slot changes, reading, listing;
};

}  // namespace idle
