/*
 * Watches the Wayland compositor named by the environment for idleness, preferring
 * ext_idle_notifier_v1 over org_kde_kwin_idle. connect opens the display, collects the registry's
 * globals in one roundtrip, binds the first seat and gives it to the chosen notification's watch,
 * which reports to the listener. The loop drives the connection through display_source's
 * descriptor and wait hooks. Any failure met there, or in confirm_server's roundtrip, is told to
 * the listener as the compositor being gone.
 */
#include "programs/idle/idle_time/wayland_idle_source.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/wayland/display_source.h"
#include "programs/idle/idle_time/wayland_idle_watch.h"

namespace idle {

namespace {

class wayland_idle_source final : public idle_source {
public:
    // events is handed gone as its callback, so a lost connection reaches the listener the same
    // way as a failed confirm_server.
    explicit wayland_idle_source(listener& reporting_to) : to(reporting_to), events([this] { gone(); }) {}

    wayland_idle_source(const wayland_idle_source&) = delete;
    wayland_idle_source& operator=(const wayland_idle_source&) = delete;
    // Protocol objects go before the connection they belong to: the watch's objects first, then
    // the seat and the registry, and the display last. Each step is skipped when connect failed
    // before making it.
    ~wayland_idle_source() override {
        watch.reset();
        if (seat != nullptr) wl_seat_destroy(seat);
        if (registry != nullptr) wl_registry_destroy(registry);
        if (display != nullptr) wl_display_disconnect(display);
    }

    bool connect(std::uint32_t milliseconds, std::string& why_not) {
        display = wl_display_connect(nullptr);
        if (display == nullptr) {
            why_not = "no Wayland compositor";
            return false;
        }
        // Watched before any request, so the connection is the loop's source from the start.
        events.watch(display);
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &registry_events, this);
        // The roundtrip dispatches every global announced so far to global, which fills
        // seat_global, ext_idle and kde_idle before they are tested below.
        if (wl_display_roundtrip(display) < 0) {
            why_not = "the Wayland compositor hung up";
            return false;
        }
        if (!seat_global) {
            why_not = "the Wayland compositor has no seat";
            return false;
        }
        // Bound at version 1, whatever version the seat announced.
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, seat_global->name, &wl_seat_interface, 1));
        // When both notifications are offered, ext_idle_notifier_v1 wins.
        if (ext_idle) {
            watch = watch_ext_idle_notify(registry, *ext_idle, seat, milliseconds, to);
            protocol = "ext_idle_notifier_v1";
        } else if (kde_idle) {
            watch = watch_kde_idle(registry, *kde_idle, seat, milliseconds, to);
            protocol = "org_kde_kwin_idle";
        } else {
            why_not = "the Wayland compositor offers neither ext_idle_notifier_v1 nor org_kde_kwin_idle";
            return false;
        }
        // Sends the bind and watch requests now instead of leaving them buffered until the loop's
        // first wait.
        return wl_display_flush(display) >= 0;
    }

    int descriptor() override { return events.descriptor(); }
    void read() override { events.read(); }
    void before_wait() override { events.before_wait(); }
    void after_wait(bool readable) override { events.after_wait(readable); }

    // On a queue of its own, so that no other event is handled in the middle of the caller's.
    void confirm_server() override {
        // Only the roundtrip's own reply lands on this fresh queue, so events on the default queue
        // stay queued for the loop to read in order.
        wl_event_queue* queue = wl_display_create_queue(display);
        const int result = wl_display_roundtrip_queue(display, queue);
        wl_event_queue_destroy(queue);
        check(result);
    }

    const char* name() const override { return protocol; }

private:
    void check(int result) {
        if (result < 0) gone();
    }

    void gone() { to.lost("vellomar: the Wayland compositor is gone"); }

    // Only the first seat announced is kept, while a notifier announced twice keeps its last
    // announcement.
    static void global(void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        auto* self = static_cast<wayland_idle_source*>(data);
        const wayland_global found{name, version};
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_global) {
            self->seat_global = found;
        } else if (std::strcmp(interface, "ext_idle_notifier_v1") == 0) {
            self->ext_idle = found;
        } else if (std::strcmp(interface, "org_kde_kwin_idle") == 0) {
            self->kde_idle = found;
        }
    }
    // Removals are ignored, so a global that leaves stays recorded.
    static void global_remove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener registry_events{global, global_remove};

    listener& to;
    wayland::display_source events;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    std::optional<wayland_global> seat_global, ext_idle, kde_idle;
    std::unique_ptr<wayland_idle_watch> watch;
    const char* protocol = nullptr;  // the one of the two that watch follows
};

}  // namespace

// wl_display_connect(nullptr) would fall back to a default socket when WAYLAND_DISPLAY is unset;
// this check refuses that case first.
std::unique_ptr<idle_source> open_wayland_idle(listener& to, std::uint32_t milliseconds, std::string& why_not) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        why_not = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    auto source = std::make_unique<wayland_idle_source>(to);
    // On failure the source is destroyed here, and its destructor releases whatever connect had
    // made.
    if (!source->connect(milliseconds, why_not)) return nullptr;
    return source;
}

}  // namespace idle
