#pragma once
// The Wayland idle notifications, one unit each, that the Wayland source chooses from. Each asks
// the compositor to say when the seat has been idle for the time given and when it is active
// again, and reports it to the listener; the object it returns holds the request.
#include <cstdint>
#include <memory>

#include "programs/idle/idle_source.h"

struct wl_registry;
struct wl_seat;

namespace idle {

class wayland_idle_watch {
public:
    virtual ~wayland_idle_watch() = default;
};

// A global of the registry, as announced.
struct wayland_global {
    std::uint32_t name = 0;
    std::uint32_t version = 0;
};

// ext_idle_notifier_v1's idle notification, which the compositor holds back while a client's
// idle inhibitor is active (not the input-only notification of version 2).
std::unique_ptr<wayland_idle_watch> watch_ext_idle_notify(wl_registry* registry, wayland_global notifier, wl_seat* seat,
                                                          std::uint32_t milliseconds, listener& to);

// org_kde_kwin_idle's timeout; wlroots compositors disable it while an inhibitor is active.
std::unique_ptr<wayland_idle_watch> watch_kde_idle(wl_registry* registry, wayland_global idle, wl_seat* seat,
                                                   std::uint32_t milliseconds, listener& to);

}  // namespace idle
