// The org.freedesktop.ScreenSaver service (screensaver_service.h).
#include "programs/idle/screensaver_service.h"

namespace idle {
namespace {

// Both the name asked for and the source of the single inhibit reported.
constexpr const char* service_name = "org.freedesktop.ScreenSaver";

}  // namespace

// Order: watch for callers that leave, put the object on both paths, then ask for the name. A step
// that fails returns null, and the service is destroyed together with the slots already set.
std::unique_ptr<screensaver_service> screensaver_service::serve(dbus_connection& bus, listener& to) {
    std::unique_ptr<screensaver_service> service(new screensaver_service(to));
    sd_bus* b = bus.get();
    // A unique name that leaves: the old owner is itself, the new one empty.
    service->callers_leaving = bus.watch_owners("arg2=''", owner_changed, service.get());
    if (!service->callers_leaving) return nullptr;
    sd_bus_slot* slot = nullptr;
    // Both paths serve the same table with the same object, so a caller on either reaches the same
    // set of inhibits.
    if (sd_bus_add_object_vtable(b, &slot, "/org/freedesktop/ScreenSaver", service_name, vtable(),
                                 service.get()) < 0)
        return nullptr;
    service->long_path.reset(slot);
    if (sd_bus_add_object_vtable(b, &slot, "/ScreenSaver", service_name, vtable(), service.get()) < 0)
        return nullptr;
    service->short_path.reset(slot);
    // Neither queued for the name nor letting another take it: the service is there from the
    // start or not at all.
    // A name taken by another is no fault: sd-bus's own handler would close the connection.
    const auto answered = [](sd_bus_message*, void*, sd_bus_error*) { return 0; };
    // The answer is not waited for: serve returns the service as soon as the request is sent.
    if (sd_bus_request_name_async(b, &slot, service_name, 0, answered, nullptr) < 0) {
        // Only a closed connection is reported as lost. A request that fails on an open connection
        // just yields null.
        if (!sd_bus_is_open(b)) bus.report_lost();
        return nullptr;
    }
    service->name.reset(slot);
    return service;
}

int screensaver_service::inhibit(sd_bus_message* call, void* self, sd_bus_error*) {
    auto& service = *static_cast<screensaver_service*>(self);
    const char* application = nullptr;
    const char* reason = nullptr;
    const int r = sd_bus_message_read(call, "ss", &application, &reason);
    if (r < 0) return r;
    // The state is taken before adding, so report tells only the change from none to some.
    // Example: with none held, the first Inhibit tells true, and a second one tells nothing.
    const bool was = service.inhibits.any();
    const std::uint32_t cookie = service.inhibits.add(sd_bus_message_get_sender(call));
    service.report(was);
    return sd_bus_reply_method_return(call, "u", cookie);
}

int screensaver_service::uninhibit(sd_bus_message* call, void* self, sd_bus_error* error) {
    auto& service = *static_cast<screensaver_service*>(self);
    std::uint32_t cookie = 0;
    const int r = sd_bus_message_read(call, "u", &cookie);
    if (r < 0) return r;
    const bool was = service.inhibits.any();
    // The remove fails for an unknown cookie or for one held by another caller. The call is then
    // refused and nothing is reported.
    if (!service.inhibits.remove(cookie, sd_bus_message_get_sender(call)))
        return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS, "The caller holds no inhibit %u", cookie);
    service.report(was);
    return sd_bus_reply_method_return(call, "");
}

int screensaver_service::owner_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& service = *static_cast<screensaver_service*>(self);
    owner_change change;
    if (!read_owner_change(signal, change)) return 0;
    const bool was = service.inhibits.any();
    // A leaving name that held nothing drops nothing, and report sees no change.
    service.inhibits.drop_caller(change.name);
    service.report(was);
    return 0;
}

void screensaver_service::report(bool was_inhibited) {
    // The whole service is one inhibit with no key. It is told once when the first inhibit starts
    // and once when the last one ends.
    if (inhibits.any() != was_inhibited) to.inhibit_changed({service_name, {}, {}, {}}, inhibits.any());
}

// One static table is shared by both paths. Each method is marked callable by unprivileged
// clients.
const sd_bus_vtable* screensaver_service::vtable() {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD_WITH_NAMES("Inhibit", "ss", SD_BUS_PARAM(application_name) SD_BUS_PARAM(reason_for_inhibit),
                                 "u", SD_BUS_PARAM(cookie), screensaver_service::inhibit,
                                 SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD_WITH_NAMES("UnInhibit", "u", SD_BUS_PARAM(cookie), "", , screensaver_service::uninhibit,
                                 SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };
    return table;
}

}  // namespace idle
