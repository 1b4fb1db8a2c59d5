// ext_idle_notifier_v1 (KWin, sway 1.8 and later, Hyprland, river, COSMIC).
#include <wayland-client.h>

#include <algorithm>

#include "ext-idle-notify-v1-client.h"
#include "programs/idle/idle_time/wayland_idle_watch.h"

namespace idle {

namespace {

class ext_idle_notify_watch final : public wayland_idle_watch {
public:
    ext_idle_notify_watch(wl_registry* registry, wayland_global global, wl_seat* seat, std::uint32_t milliseconds,
                          listener& reporting_to)
        : to(reporting_to) {
        // Bound at version 1, the version whose requests this watch uses, so the notifier's other
        // versions need not be known.
        notifier = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry, global.name, &ext_idle_notifier_v1_interface, 1));
        // The compositor sends idled once the seat has had no input for milliseconds, then resumed
        // at the next input; each arrives when the Wayland connection is read, on the loop's
        // thread.
        notification = ext_idle_notifier_v1_get_idle_notification(notifier, milliseconds, seat);
        // The watch itself is the callbacks' data, so it must stay at one address for as long as
        // the notification lives, which is why copying is deleted below.
        ext_idle_notification_v1_add_listener(notification, &events, this);
    }

    ext_idle_notify_watch(const ext_idle_notify_watch&) = delete;
    ext_idle_notify_watch& operator=(const ext_idle_notify_watch&) = delete;
    ~ext_idle_notify_watch() override {
        // The notification goes before the notifier it was made from; after it is destroyed no
        // idled or resumed reaches this object.
        ext_idle_notification_v1_destroy(notification);
        ext_idle_notifier_v1_destroy(notifier);
    }

private:
    static void idled(void* data, ext_idle_notification_v1*) {
        static_cast<ext_idle_notify_watch*>(data)->to.idle_changed(true);
    }
    static void resumed(void* data, ext_idle_notification_v1*) {
        static_cast<ext_idle_notify_watch*>(data)->to.idle_changed(false);
    }
    // The callbacks in the order of the protocol's listener struct: idled, then resumed.
    static constexpr ext_idle_notification_v1_listener events{idled, resumed};

    listener& to;
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
};

}  // namespace

// The watch for the notifier global the Wayland source has found on the registry; it reports to
// `to` until it is destroyed.
std::unique_ptr<wayland_idle_watch> watch_ext_idle_notify(wl_registry* registry, wayland_global notifier, wl_seat* seat,
                                                          std::uint32_t milliseconds, listener& to) {
    return std::make_unique<ext_idle_notify_watch>(registry, notifier, seat, milliseconds, to);
}

}  // namespace idle
