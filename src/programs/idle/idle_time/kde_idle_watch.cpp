// org_kde_kwin_idle (sway 1.7, cage, older wlroots compositors, KWin).
#include <wayland-client.h>

#include "idle-client.h"
#include "programs/idle/idle_time/wayland_idle_watch.h"

namespace idle {

namespace {

class kde_idle_watch final : public wayland_idle_watch {
public:
    kde_idle_watch(wl_registry* registry, wayland_global global, wl_seat* seat, std::uint32_t milliseconds,
                   listener& reporting_to)
        : to(reporting_to) {
        manager =
            static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, global.name, &org_kde_kwin_idle_interface, 1));
        // Unlike the ext protocol, this request takes the seat before the timeout, in milliseconds
        // as well.
        timeout = org_kde_kwin_idle_get_idle_timeout(manager, seat, milliseconds);
        // `this` is the data each event brings back, so the watch must not be copied or moved
        // while the timeout lives.
        org_kde_kwin_idle_timeout_add_listener(timeout, &events, this);
    }

    kde_idle_watch(const kde_idle_watch&) = delete;
    kde_idle_watch& operator=(const kde_idle_watch&) = delete;
    ~kde_idle_watch() override {
        // The timeout is released before the manager is destroyed, so no event reaches the watch
        // after its destructor has begun.
        org_kde_kwin_idle_timeout_release(timeout);
        org_kde_kwin_idle_destroy(manager);
    }

private:
    static void idled(void* data, org_kde_kwin_idle_timeout*) {
        static_cast<kde_idle_watch*>(data)->to.idle_changed(true);
    }
    static void resumed(void* data, org_kde_kwin_idle_timeout*) {
        static_cast<kde_idle_watch*>(data)->to.idle_changed(false);
    }
    // idle, then resumed, in the order the protocol's listener struct lists them; each becomes
    // idle_changed(true) or idle_changed(false).
    static constexpr org_kde_kwin_idle_timeout_listener events{idled, resumed};

    listener& to;
    org_kde_kwin_idle* manager = nullptr;
    org_kde_kwin_idle_timeout* timeout = nullptr;
};

}  // namespace

// The watch on the org_kde_kwin_idle global that the Wayland source found, bound for the given
// seat.
std::unique_ptr<wayland_idle_watch> watch_kde_idle(wl_registry* registry, wayland_global idle, wl_seat* seat,
                                                   std::uint32_t milliseconds, listener& to) {
    return std::make_unique<kde_idle_watch>(registry, idle, seat, milliseconds, to);
}

}  // namespace idle
