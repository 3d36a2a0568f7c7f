// A 1920 x 1080 control tree of 50 rows x 40 cells (about 2,000 controls) painted into a raster
// context: (a) a full frame with every container laid out again, (b) one cell's text changed and only
// its rectangle repainted. Both frames run bare (passes and painting called directly) and through a
// headless window (its passes, the paint hooks, the present to the window's pixels), raster and OpenGL;
// (c) every cell's text changed at once, in both windows.
#include "platform/font/font_lookup.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_window.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/state/window_record.h"
#include "render/gl/gl_renderer_hooks.h"
#include "render/raster/skia_render_context.h"
#include "render/texture/texture_cache.h"
#include "support/headless_raster.h"
#include "ui/controls/paint/paint_tree.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/sample_control_tree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace sample_tree;

struct sample_window {
    SP<strip_control> root{new strip_control(false)};
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(std::size_t(width) * height);
    std::vector<cell_control*> cells;

    sample_window() {
        install_raster_renderer();
        fill_tree(*root, cells);
        root->set_bounds({0, 0, width, height});
        passes();
        root->damage.clear();
    }

    void passes() {
        while (root->state_dirty() || root->descendant_state_dirty())
            root->update_state();
        for (int round = 0; round < 5 && (root->layout_dirty() || root->descendant_layout_dirty()); ++round)
            root->update_layout();
    }

    void paint(const rect& area) {
        const pixel_rect clip{int(std::floor(area.x0)), int(std::floor(area.y0)), int(std::ceil(area.x1)),
                              int(std::ceil(area.y1))};
        skia_render_context context(&global_texture_cache(),
                                    pixel_access{pixels.data(), width, height, width}, clip, 0, 1.0);
        paint_control_tree(context, root.get(), area, {0, 0}, {&area, 1});
    }
};

void full_frame(benchmark::State& state) {
    sample_window w;
    for (auto _ : state) {
        mark_containers_dirty(*w.root);
        w.passes();
        w.paint(w.root->local_rect());
        w.root->damage.clear();
        benchmark::DoNotOptimize(w.pixels.data());
    }
}
BENCHMARK(full_frame)->Unit(benchmark::kMillisecond);

void one_cell_text(benchmark::State& state) {
    sample_window w;
    w.paint(w.root->local_rect());
    cell_control* cell = middle_cell(w.cells);
    int n = 0;
    for (auto _ : state) {
        cell->set_text(n++ % 2 ? "r25c20" : "edited");
        w.passes();
        for (const rect& area : w.root->damage)
            w.paint(area);
        w.root->damage.clear();
        benchmark::DoNotOptimize(w.pixels.data());
    }
}
BENCHMARK(one_cell_text)->Unit(benchmark::kMillisecond);

// The same tree as the root of a window of the headless platform: frames run as the main loop runs
// them, invalidations go straight to the window's damage (no frame pacing).
// With `opengl` the window asks for OpenGL and paints through the GL renderer (llvmpipe on the
// surfaceless display); w stays null when it came out raster.
struct headless_window {
    std::unique_ptr<default_window_factory> factory;
    SP<strip_control> root{new strip_control(false)};
    std::vector<cell_control*> cells;
    window* w = nullptr;

    explicit headless_window(bool opengl = false) {
        start_headless_raster_platform();
        if (opengl)
            install_gl_renderer();
        factory = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
        fill_tree(*root, cells);
        w = factory->create_window(nullptr, width, height, "bench", opengl ? px_window_opengl : 0,
                                   root.get());
        w->show();
        px_pump_message_loop(0);
        if (opengl && !w->native_window()->gl)
            w = nullptr;
    }
    ~headless_window() { px_shutdown(); }

    // Waits until OpenGL has finished the frame: the timing holds the whole frame's work.
    void finish() {
        px_window_gl* gl = w->native_window()->gl.get();
        if (!gl)
            return;
        egl_make_current(gl->egl.surface, gl->egl.context);
        glFinish();
        egl_release_current();
    }
};

void full_frame_in_window(benchmark::State& state) {
    headless_window h;
    if (!h.w) {
        state.SkipWithError("no headless window");
        return;
    }
    for (auto _ : state) {
        mark_containers_dirty(*h.root);
        h.w->invalidate_all();
        px_pump_message_loop(0);
    }
    state.counters["presents"] = px_headless_present_count(h.w->native_window());
}
BENCHMARK(full_frame_in_window)->Unit(benchmark::kMillisecond);

void one_cell_text_in_window(benchmark::State& state) {
    headless_window h;
    if (!h.w) {
        state.SkipWithError("no headless window");
        return;
    }
    cell_control* cell = middle_cell(h.cells);
    int n = 0;
    for (auto _ : state) {
        cell->set_text(n++ % 2 ? "r25c20" : "edited");
        px_pump_message_loop(0);
    }
    state.counters["presents"] = px_headless_present_count(h.w->native_window());
}
BENCHMARK(one_cell_text_in_window)->Unit(benchmark::kMillisecond);

void full_frame_in_gl_window(benchmark::State& state) {
    headless_window h(true);
    if (!h.w) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    for (auto _ : state) {
        mark_containers_dirty(*h.root);
        h.w->invalidate_all();
        px_pump_message_loop(0);
        h.finish();
    }
    state.counters["presents"] = px_headless_present_count(h.w->native_window());
}
BENCHMARK(full_frame_in_gl_window)->Unit(benchmark::kMillisecond);

void one_cell_text_in_gl_window(benchmark::State& state) {
    headless_window h(true);
    if (!h.w) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    cell_control* cell = middle_cell(h.cells);
    int n = 0;
    for (auto _ : state) {
        cell->set_text(n++ % 2 ? "r25c20" : "edited");
        px_pump_message_loop(0);
        h.finish();
    }
    state.counters["presents"] = px_headless_present_count(h.w->native_window());
}
BENCHMARK(one_cell_text_in_gl_window)->Unit(benchmark::kMillisecond);

// Every cell's text changes each frame: no part of the window looks as it did, so a renderer that
// keeps unchanged parts of its last frame keeps nothing.
void every_cell_text(benchmark::State& state, bool opengl) {
    headless_window h(opengl);
    if (!h.w) {
        state.SkipWithError("no window");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        const std::string suffix = n++ % 2 ? "" : "*";
        for (size_t i = 0; i < h.cells.size(); ++i)
            h.cells[i]->set_text("c" + std::to_string(i) + suffix);
        px_pump_message_loop(0);
        h.finish();
    }
    state.counters["presents"] = px_headless_present_count(h.w->native_window());
}
BENCHMARK_CAPTURE(every_cell_text, in_window, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(every_cell_text, in_gl_window, true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
