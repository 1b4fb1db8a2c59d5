// A Wayland compositor with no globals but shared memory: no shell of any kind. It listens on
// the socket named by its argument (in XDG_RUNTIME_DIR) and runs until it is ended.
#include <wayland-server.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bare_compositor SOCKET\n");
        return 2;
    }
    wl_display* display = wl_display_create();
    if (display == nullptr || wl_display_add_socket(display, argv[1]) != 0) {
        std::fprintf(stderr, "bare_compositor: cannot listen on %s\n", argv[1]);
        return 1;
    }
    wl_display_init_shm(display);
    // Ready: the socket accepts connections.
    std::printf("ready\n");
    std::fflush(stdout);
    wl_display_run(display);
}
