// A Wayland compositor that offers a seat and ext_idle_notifier_v1 and nothing else: the seat is
// idle or active when the test says, as no headless compositor here can be made to say.
// `idle_compositor SOCKET COMMANDS` listens on SOCKET (in XDG_RUNTIME_DIR) and says "ready" on
// its standard output; each notification a client asks for is a line "notification TIMEOUT"
// (in milliseconds). It reads commands from the pipe COMMANDS: "idled" or "resumed", sent to
// every notification, then a line "idled N" or "resumed N" with the number sent to.
#include <fcntl.h>
#include <unistd.h>
#include <wayland-server.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ext-idle-notify-v1-server-protocol.h"

namespace {

wl_list notifications;  // the resources of every client's notifications

void destroy_resource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

void forget_notification(wl_resource* resource) { wl_list_remove(wl_resource_get_link(resource)); }

const struct ext_idle_notification_v1_interface notification_requests { destroy_resource };

void get_idle_notification(wl_client* client, wl_resource* notifier, std::uint32_t id, std::uint32_t timeout,
                           wl_resource*) {
    wl_resource* notification =
        wl_resource_create(client, &ext_idle_notification_v1_interface, wl_resource_get_version(notifier), id);
    if (notification == nullptr) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(notification, &notification_requests, nullptr, forget_notification);
    wl_list_insert(&notifications, wl_resource_get_link(notification));
    std::printf("notification %u\n", timeout);
    std::fflush(stdout);
}

const struct ext_idle_notifier_v1_interface notifier_requests { destroy_resource, get_idle_notification };

void bind_notifier(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    wl_resource* notifier = wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
    if (notifier == nullptr) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(notifier, &notifier_requests, nullptr, nullptr);
}

// A seat without devices: idle notifications name one, nothing more is asked of it.
void get_device(wl_client* client, wl_resource* seat, std::uint32_t id, const wl_interface* interface) {
    wl_resource* device = wl_resource_create(client, interface, wl_resource_get_version(seat), id);
    if (device == nullptr) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(device, nullptr, nullptr, nullptr);
}
void get_pointer(wl_client* client, wl_resource* seat, std::uint32_t id) {
    get_device(client, seat, id, &wl_pointer_interface);
}
void get_keyboard(wl_client* client, wl_resource* seat, std::uint32_t id) {
    get_device(client, seat, id, &wl_keyboard_interface);
}
void get_touch(wl_client* client, wl_resource* seat, std::uint32_t id) {
    get_device(client, seat, id, &wl_touch_interface);
}
const struct wl_seat_interface seat_requests { get_pointer, get_keyboard, get_touch, destroy_resource };

void bind_seat(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
    wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    if (seat == nullptr) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(seat, &seat_requests, nullptr, nullptr);
    wl_seat_send_capabilities(seat, 0);
}

int read_commands(int fd, std::uint32_t, void*) {
    static std::string pending;
    char bytes[256];
    const ssize_t count = read(fd, bytes, sizeof bytes);
    if (count > 0) pending.append(bytes, static_cast<std::size_t>(count));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
        const std::string command = pending.substr(0, end);
        if (command != "idled" && command != "resumed") {
            std::fprintf(stderr, "idle_compositor: no command %s\n", command.c_str());
            continue;
        }
        int sent = 0;
        wl_resource* notification = nullptr;
        wl_resource_for_each(notification, &notifications) {
            if (command == "idled") {
                ext_idle_notification_v1_send_idled(notification);
            } else {
                ext_idle_notification_v1_send_resumed(notification);
            }
            ++sent;
        }
        std::printf("%s %d\n", command.c_str(), sent);
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: idle_compositor SOCKET COMMANDS\n");
        return 2;
    }
    wl_list_init(&notifications);
    wl_display* display = wl_display_create();
    if (display == nullptr || wl_display_add_socket(display, argv[1]) != 0) {
        std::fprintf(stderr, "idle_compositor: cannot listen on %s\n", argv[1]);
        return 1;
    }
    // Read and written, so that the pipe never reads as ended while no test writes to it.
    const int commands = open(argv[2], O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (commands < 0) {
        std::fprintf(stderr, "idle_compositor: cannot open %s\n", argv[2]);
        return 1;
    }
    constexpr int seat_version = 7;  // sway's; the notifier is at the protocol's only version
    wl_global_create(display, &wl_seat_interface, seat_version, nullptr, bind_seat);
    wl_global_create(display, &ext_idle_notifier_v1_interface, 1, nullptr, bind_notifier);
    wl_event_loop_add_fd(wl_display_get_event_loop(display), commands, WL_EVENT_READABLE, read_commands, nullptr);
    std::printf("ready\n");
    std::fflush(stdout);
    wl_display_run(display);
}
