#pragma once
// A D-Bus connection, the user's session bus or the system bus, as a source of the watcher's loop,
// through sd-bus. The D-Bus sources (GNOME's idle monitor, its session manager, Plasma's power
// management, the org.freedesktop.ScreenSaver service, logind) hang their matches, objects and
// calls on it; read dispatches to them.
//
// No peer can hold the loop up: every method call is asynchronous (call), its reply or its error
// comes to a handler on the loop's thread, and the loop's wait ends by sd-bus's own timeout for
// the calls in flight (wake_at), so that a peer that never answers costs its caller an error
// reply after call_timeout and nothing else. The wait asks for output too while sd-bus has some
// queued (events), so nothing is ever flushed by waiting. Opening the connection waits for the
// bus daemon's Hello alone.
//
// Use:
//   auto bus = dbus_connection::open(bus_kind::system, to);    // null: no such bus
//   pending = bus->call({"org.freedesktop.login1", "/org/freedesktop/login1",
//                        "org.freedesktop.login1.Manager", "GetSession"},
//                       [this](sd_bus_message* reply, const sd_bus_error* error) { ... }, "s", id);
//   bus->hold(std::move(client));    // a unit whose slots end before the connection does
//   loop.add_source(*bus);
// A pending call ends with its slot: keep the slot in the unit whose handler it runs.
#include <systemd/sd-bus.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/event_loop.h"
#include "programs/idle/idle_source.h"

namespace idle {

struct slot_release {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
// A match, an object, a name request or a call in flight, which ends (is cancelled) with the
// unit that holds it.
using bus_slot = std::unique_ptr<sd_bus_slot, slot_release>;

// A unit that hangs matches, objects or calls on the bus; the connection holds it and ends it
// before itself.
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

// The method a call goes to.
struct bus_method {
    const char* destination;
    const char* path;
    const char* interface;
    const char* member;
};

// A call's end: its reply with error null, or error set (the peer's error, a lost peer, or
// org.freedesktop.DBus.Error.Timeout / NoReply when no answer came within call_timeout).
using reply_handler = std::function<void(sd_bus_message* reply, const sd_bus_error* error)>;

// Whether a call's error says only that no answer came in time: the peer may still be there.
bool timed_out(const sd_bus_error* error);

enum class bus_kind {
    session,  // DBUS_SESSION_BUS_ADDRESS, else the one in XDG_RUNTIME_DIR
    system,   // DBUS_SYSTEM_BUS_ADDRESS, else the machine's
};

class dbus_connection final : public posix_host::event_source {
public:
    // sd-bus's own default for a call's answer.
    static constexpr std::chrono::seconds call_timeout{25};

    // The bus, connected (its Hello answered); null when there is none to reach, which is no
    // fault of the watcher's.
    static std::unique_ptr<dbus_connection> open(bus_kind kind, listener& to);
    ~dbus_connection() override;
    dbus_connection(const dbus_connection&) = delete;
    dbus_connection& operator=(const dbus_connection&) = delete;

    sd_bus* get() const { return bus; }
    bus_kind kind() const { return which; }
    void hold(std::unique_ptr<bus_client> client) { clients.push_back(std::move(client)); }

    // Sends the call and returns at once; done runs later, on the loop's thread, once. Null when
    // the call cannot be sent (the connection is gone, which is reported): done never runs.
    template <class... Values>
    bus_slot call(const bus_method& method, reply_handler done, const char* types = "", Values... values) {
        return call_within(call_timeout, method, std::move(done), types, values...);
    }
    // The same with a timeout of the caller's own.
    template <class... Values>
    bus_slot call_within(std::chrono::microseconds timeout, const bus_method& method, reply_handler done,
                         const char* types = "", Values... values) {
        sd_bus_message* message = nullptr;
        if (sd_bus_message_new_method_call(bus, &message, method.destination, method.path, method.interface,
                                           method.member) < 0)
            return nullptr;
        if (sd_bus_message_append(message, types, values...) < 0) {
            sd_bus_message_unref(message);
            return nullptr;
        }
        return send(message, timeout, std::move(done));
    }
    // A property's value through org.freedesktop.DBus.Properties.Get; done's reply is positioned
    // at the variant, to be read with sd_bus_message_read(reply, "v", TYPE, &value).
    bus_slot get_property(const char* destination, const char* path, const char* interface, const char* property,
                          reply_handler done);
    // The unique name that owns a well-known one, asked of the bus daemon: done(owner), empty when
    // none does (or the daemon did not say).
    bus_slot owner_of(const char* name, std::function<void(const std::string& owner)> done);
    // The same, waiting for the bus daemon's answer: for a decision that cannot wait, as the
    // choice of an idle source at the start. The daemon answers as it answered the Hello,
    // whatever its clients do; no peer is asked.
    std::string owner_now(const char* name);
    // The bus's NameOwnerChanged signals that the arguments select (arg0='NAME' for a well-known
    // name, arg2='' for any name that leaves), to the handler; null when the match is refused.
    bus_slot watch_owners(const std::string& arguments, sd_bus_message_handler_t handler, void* data);
    // A call or request that failed because the connection is gone: reports it once, as read would.
    void report_lost();

    int descriptor() override;
    short events() override;
    void read() override;
    std::optional<std::chrono::steady_clock::time_point> wake_at() override;

private:
    dbus_connection(sd_bus* connection, bus_kind kind, listener& reports) : bus(connection), which(kind), to(reports) {}
    bus_slot send(sd_bus_message* message, std::chrono::microseconds timeout, reply_handler done);

    sd_bus* bus;
    bus_kind which;
    listener& to;
    std::vector<std::unique_ptr<bus_client>> clients;
    bool gone = false;
};

}  // namespace idle
