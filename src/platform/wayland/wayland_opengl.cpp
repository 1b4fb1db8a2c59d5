// The Wayland backend's OpenGL: EGL on the compositor's connection, with desktop OpenGL. The saver
// draws with OpenGL 1.1, so it needs a compatibility context, not GLES.
//  [x] real: the configuration (double-buffered RGBA with alpha), contexts, making them current,
//      swaps, an EGL surface for each window at its buffer's size in pixels, presented opaque
//      where EGL can say so (EGL_EXT_present_opaque)
//      paced by the compositor: each swap asks for a frame callback, and the window's timers are
//      held until it comes, so a surface the compositor does not show draws nothing
//  [~] emulated: a device context is the window itself, and its pixel format is the
//      configuration chosen with the connection; destination alpha set to one before each swap
//      where EGL cannot present the buffer opaque, since wlroots blends by the buffer's alpha
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/posix/message_loop.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_state.h"

namespace wayland {

namespace {

EGLDisplay egl_display = EGL_NO_DISPLAY;
EGLConfig egl_config = nullptr;
bool present_opaque = false;
enum class readiness { unknown, ready, failed };
readiness egl_state = readiness::unknown;

bool has_extension(const char* list, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* at = list; at != nullptr && (at = std::strstr(at, name)) != nullptr; at += length) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

bool fail(const char* why) {
    std::fprintf(stderr, "vellomar: %s\n", why);
    egl_state = readiness::failed;
    return false;
}

// The window's EGL surface, made at its first use with the size of its buffer in pixels.
EGLSurface surface_of(window_record& record) {
    if (record.egl_surface != EGL_NO_SURFACE || record.surface == nullptr) return record.egl_surface;
    record.egl_window = wl_egl_window_create(record.surface, record.pixel_width, record.pixel_height);
    // The overlap count is read from destination alpha, so the buffer has alpha; the compositor
    // must still show it opaque, or the desktop would shine through where alpha ends below one.
    // EGL says so to the compositor where it can (EGL_EXT_present_opaque); otherwise swap_buffers
    // sets alpha to one before each swap.
    const EGLint opaque[] = {EGL_PRESENT_OPAQUE_EXT, EGL_TRUE, EGL_NONE};
    record.egl_surface = eglCreateWindowSurface(egl_display, egl_config,
                                                reinterpret_cast<EGLNativeWindowType>(record.egl_window),
                                                present_opaque ? opaque : nullptr);
    wl_region* whole = wl_compositor_create_region(wl.compositor);
    wl_region_add(whole, 0, 0, record.width, record.height);
    wl_surface_set_opaque_region(record.surface, whole);
    wl_region_destroy(whole);
    return record.egl_surface;
}

void frame_done(void* data, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    if (window_record* record = record_of(reinterpret_cast<platform::window_handle>(data))) record->frame = nullptr;
}
const wl_callback_listener frame_listener{frame_done};

}  // namespace

bool egl_ready() {
    if (egl_state != readiness::unknown) return egl_state == readiness::ready;
    egl_display = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, wl.display, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    if (egl_display == EGL_NO_DISPLAY || eglInitialize(egl_display, &major, &minor) != EGL_TRUE) {
        // EGL's start asks the compositor for its buffers, which fails too when it has just gone.
        // A queue of its own, so that nothing else is handled in the middle of a window's start.
        wl_event_queue* queue = wl_display_create_queue(wl.display);
        const int answered = wl_display_roundtrip_queue(wl.display, queue);
        wl_event_queue_destroy(queue);
        if (answered < 0) connection_lost();
        return fail("there is no EGL for the Wayland compositor, so OpenGL cannot draw there");
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        return fail("EGL offers no desktop OpenGL here (OpenGL ES alone cannot draw the saver)");
    }
    static const EGLint wanted[] = {EGL_SURFACE_TYPE,
                                    EGL_WINDOW_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLint count = 0;
    if (eglChooseConfig(egl_display, wanted, &egl_config, 1, &count) != EGL_TRUE || count == 0) {
        return fail("EGL offers no double-buffered RGBA configuration with alpha for desktop OpenGL");
    }
    present_opaque = has_extension(eglQueryString(egl_display, EGL_EXTENSIONS), "EGL_EXT_present_opaque");
    egl_state = readiness::ready;
    return true;
}

bool can_draw() { return egl_ready(); }

void release_egl_surface(window_record& record) {
    if (record.frame != nullptr) {
        wl_callback_destroy(record.frame);
        record.frame = nullptr;
    }
    if (record.egl_surface != EGL_NO_SURFACE) {
        if (eglGetCurrentSurface(EGL_DRAW) == record.egl_surface) {
            eglMakeCurrent(egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroySurface(egl_display, record.egl_surface);
        record.egl_surface = EGL_NO_SURFACE;
    }
    if (record.egl_window != nullptr) {
        wl_egl_window_destroy(record.egl_window);
        record.egl_window = nullptr;
    }
}

}  // namespace wayland

namespace platform {

device_context get_device_context(window_handle window) { return window; }
void release_device_context(window_handle, device_context) {}
// The configuration was chosen with the connection.
void set_gl_pixel_format(device_context) {}

gl_context create_gl_context(device_context) {
    if (!wayland::egl_ready()) return 0;
    return reinterpret_cast<gl_context>(
        eglCreateContext(wayland::egl_display, wayland::egl_config, EGL_NO_CONTEXT, nullptr));
}

void make_gl_current(device_context dc, gl_context context) {
    if (wayland::egl_state != wayland::readiness::ready) return;
    wayland::window_record* record = wayland::record_of(dc);
    if (context == 0 || record == nullptr) {
        eglMakeCurrent(wayland::egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return;
    }
    const EGLSurface surface = wayland::surface_of(*record);
    eglMakeCurrent(wayland::egl_display, surface, surface, reinterpret_cast<EGLContext>(context));
    // The loop paces the frames by the swap's own frame callback (swap_buffers); a swap must not
    // wait for one that a hidden surface never gets, which would block timers, input and signals.
    eglSwapInterval(wayland::egl_display, 0);
}

void delete_gl_context(gl_context context) {
    if (context != 0) eglDestroyContext(wayland::egl_display, reinterpret_cast<EGLContext>(context));
}

void swap_buffers(device_context dc) {
    wayland::window_record* record = wayland::record_of(dc);
    if (record == nullptr || record->egl_surface == EGL_NO_SURFACE) return;
    if (!wayland::present_opaque) {
        // Mesa's software path on Wayland (wl_shm buffers) lacks EGL_EXT_present_opaque, and
        // wlroots blends by the buffer's alpha whatever the opaque region says.
        glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glPopAttrib();
    }
    // Committed with the swap; the compositor answers once it shows the frame.
    if (record->frame == nullptr && record->surface != nullptr) {
        record->frame = wl_surface_frame(record->surface);
        wl_callback_add_listener(record->frame, &wayland::frame_listener, reinterpret_cast<void*>(dc));
    }
    eglSwapBuffers(wayland::egl_display, record->egl_surface);
}

}  // namespace platform

namespace posix_host {

bool shown(platform::window_handle window) {
    const wayland::window_record* record = wayland::record_of(window);
    return record == nullptr || record->frame == nullptr;
}

}  // namespace posix_host
