// Speed of the overlap image and of a whole frame on Mesa's software GL (OSMesa), and the
// allocations a frame makes.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/messages.h"
#include "platform/offscreen/offscreen_window.h"
#include "scene/saver_proc.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct gl_window {
    explicit gl_window(std::int32_t width, std::int32_t height)
        : window(offscreen::open_window(width, height)), dc(platform::get_device_context(window)),
          context(platform::create_gl_context(dc)) {
        platform::make_gl_current(dc, context);
        glViewport(0, 0, width, height);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_POLYGON_SMOOTH);
    }
    gl_window(const gl_window&) = delete;
    gl_window& operator=(const gl_window&) = delete;
    ~gl_window() {
        platform::make_gl_current(0, 0);
        platform::delete_gl_context(context);
        offscreen::close_window(window);
    }
    platform::window_handle window;
    platform::device_context dc;
    platform::gl_context context;
};

// Counts of up to 29 circles a texel, spread by a multiplicative hash.
void spread_counts(circles& image) {
    for (std::size_t k = 0; k < image.counts.size(); ++k) {
        image.counts[k] = static_cast<std::int32_t>((k * 2654435761u) % 30) * 0x03010103;
    }
}

// Times circles::update over a side×side image, the side given as the benchmark's argument, per
// texel. render: the render pass with its read-back, into a window as large as the image, then
// the normalisation; else the normalisation alone, of spread counts.
void time_updates(benchmark::State& state, bool render) {
    const auto side = static_cast<std::int32_t>(state.range(0));
    const std::int32_t window_side = render ? side : 1;
    gl_window gl(window_side, window_side);
    circles image;
    image.resize(side, side);
    if (!render) spread_counts(image);
    for (auto _ : state) {
        image.need_render = render;
        image.need_normalise = true;
        image.update();
        benchmark::DoNotOptimize(image.pixels.data());
        benchmark::DoNotOptimize(image.counts.data());
    }
    state.counters["per_texel"] =
        benchmark::Counter(static_cast<double>(std::int64_t{side} * side),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void normalisation(benchmark::State& state) { time_updates(state, false); }
BENCHMARK(normalisation)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void render_pass_with_read_back(benchmark::State& state) { time_updates(state, true); }
BENCHMARK(render_pass_with_read_back)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void whole_frame(benchmark::State& state) {
    const platform::window_handle window = offscreen::open_window(1920, 1080);
    saver_proc(window, msg::WM_CREATE, 0, 0);
    // The first two frames render and normalise the image; from the third on, a frame is the
    // tinted square seen through the moving camera. A few more let Mesa compile its shaders,
    // whose compiler allocates through operator new as well.
    for (int warm_up = 0; warm_up < 10; ++warm_up) saver_proc(window, msg::WM_TIMER, 1, 0);
    const long before = allocations;
    std::int64_t frames = 0;
    for (auto _ : state) {
        saver_proc(window, msg::WM_TIMER, 1, 0);
        ++frames;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(allocations - before) / static_cast<double>(frames);
    saver_proc(window, msg::WM_DESTROY, 0, 0);
    offscreen::close_window(window);
}
BENCHMARK(whole_frame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
