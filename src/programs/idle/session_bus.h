#pragma once
// The user's session bus as a source of the watcher's loop, through sd-bus. The D-Bus sources
// (GNOME's idle monitor, its session manager's inhibit flag, the org.freedesktop.ScreenSaver
// service) hang their matches and objects on it; read dispatches to them.
//
// The loop polls for input only. That is enough: before every wait the queued messages are sent
// out whole (sd_bus_flush), and the connection is running before the first wait, since opening it
// waits for the bus's hello; so sd_bus_get_events never wants POLLOUT when the loop sleeps. No
// call is made asynchronously, so no sd-bus timeout wants a wake-up either.
#include <systemd/sd-bus.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/posix/event_loop.h"
#include "programs/idle/idle_source.h"

namespace idle {

struct slot_release {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
// A match, an object or a method handler, which ends with the unit that added it.
using bus_slot = std::unique_ptr<sd_bus_slot, slot_release>;

// A unit that hangs matches or objects on the bus; the bus holds it and ends it before itself.
class bus_client {
public:
    virtual ~bus_client() = default;
};

// What a NameOwnerChanged signal says: the name, and its old and new owner (empty for none).
struct owner_change {
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
};
// False when the signal cannot be read.
bool read_owner_change(sd_bus_message* signal, owner_change& change);

class session_bus final : public posix::event_source {
public:
    // The session bus of DBUS_SESSION_BUS_ADDRESS (else of XDG_RUNTIME_DIR), connected; null when
    // there is none to reach, which is no fault of the watcher's.
    static std::unique_ptr<session_bus> open(listener& to);
    ~session_bus() override;

    sd_bus* get() const { return bus; }
    void hold(std::unique_ptr<bus_client> client) { clients.push_back(std::move(client)); }

    // The unique name that owns a well-known one, empty when none does.
    std::string owner_of(const char* name);
    // The bus's NameOwnerChanged signals that the arguments select (arg0='NAME' for a well-known
    // name, arg2='' for any name that leaves), to the handler; null when the match is refused.
    bus_slot watch_owners(const std::string& arguments, sd_bus_message_handler_t handler, void* data);
    // A call that failed because the connection is gone: reports it once, as read would.
    void report_lost();

    int descriptor() override;
    void read() override;
    void before_wait() override;

private:
    session_bus(sd_bus* connection, listener& reports) : bus(connection), to(reports) {}

    sd_bus* bus;
    listener& to;
    std::vector<std::unique_ptr<bus_client>> clients;
    bool gone = false;
};

}  // namespace idle
