// A 1920 x 1080 control tree of 50 rows x 40 cells (about 2,000 controls) painted into a raster
// context: (a) a full frame with every container laid out again, (b) one cell's text changed and only
// its rectangle repainted. Both frames run bare (passes and painting called directly) and through a
// headless window (its passes, the paint hooks, the present to the window's pixels).
#include "platform/font/font_lookup.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "render/raster/skia_render_context.h"
#include "render/texture/texture_cache.h"
#include "support/headless_raster.h"
#include "ui/controls/paint/paint_tree.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int rows = 50;
constexpr int columns = 40;

px_font* label_font() {
    static px_font* font =
        px_get_font("DejaVu Sans", 11, font_option::directwrite | font_option::subpixel_antialias);
    return font;
}

// A rounded rectangle with a short label; a new text is shaped at once and asks for layout.
class cell_control : public control {
public:
    explicit cell_control(const std::string& text) { set_text(text); }

    void set_text(const std::string& text) {
        if (text == text_)
            return;
        text_ = text;
        label_ = label_font()->font->shape_utf8(text_.data(), text_.size());
        invalidate();
        if (parent())
            parent()->child_measure_changed(this);
    }

    void draw(px_render_context& context, rect) override {
        rect r{1, 1, width() - 1, height() - 1};
        float radii[4] = {3, 3, 3, 3};
        border_style border;
        context.draw_rounded_rect(&r, rgba8{0xff3a3430u}, radii, &border);
        context.draw_glyphs(label_font(), {4, 3}, rgba8{0xffe8e8e8u}, label_.get(), false);
    }

protected:
    ~cell_control() override = default;

private:
    std::string text_;
    fx_layout_ptr label_;
};

// Places its children side by side (a row) or one under the other (the window's root).
class strip_control : public control {
public:
    explicit strip_control(bool horizontal) : horizontal_(horizontal) {}

    void on_layout() override {
        int count = 0;
        for (control* c = first_child(); c; c = c->next_sibling())
            ++count;
        const double step = (horizontal_ ? width() : height()) / count;
        int i = 0;
        for (control* c = first_child(); c; c = c->next_sibling(), ++i) {
            const double start = std::floor(step * i), end = std::floor(step * (i + 1));
            c->set_bounds(horizontal_ ? rect{start, 0, end, height()} : rect{0, start, width(), end});
        }
    }
    void child_measure_changed(control*) override { mark_layout_dirty(); }
    bool needs_own_paint_scope() override { return false; }
    void draw(px_render_context& context, rect clip) override {
        if (horizontal_)
            return;
        rect_style fill;
        fill.color = rgba8{0xff202020u};
        context.draw_rect(&clip, fill);
    }
    // A root without a window keeps what it would pass to the window as the next frame's damage.
    void invalidate_rect(rect r) override {
        if (parent() || window())
            control::invalidate_rect(r);
        else
            damage.push_back(r);
    }

    std::vector<rect> damage;

private:
    bool horizontal_;
};

// The rows and their cells under the root.
void fill_tree(strip_control& root, std::vector<cell_control*>& cells) {
    for (int r = 0; r < rows; ++r) {
        SP<strip_control> row(new strip_control(true));
        for (int c = 0; c < columns; ++c) {
            SP<cell_control> cell(new cell_control("r" + std::to_string(r) + "c" + std::to_string(c)));
            row->add_child(cell.get());
            cells.push_back(cell.get());
        }
        root.add_child(row.get());
    }
}

void mark_containers_dirty(strip_control& root) {
    root.mark_layout_dirty();
    for (control* row = root.first_child(); row; row = row->next_sibling())
        row->mark_layout_dirty();
}

cell_control* middle_cell(const std::vector<cell_control*>& cells) {
    return cells[std::size_t(rows / 2 * columns + columns / 2)];
}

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
struct headless_window {
    std::unique_ptr<default_window_factory> factory;
    SP<strip_control> root{new strip_control(false)};
    std::vector<cell_control*> cells;
    window* w = nullptr;

    headless_window() {
        start_headless_raster_platform();
        factory = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
        fill_tree(*root, cells);
        w = factory->create_window(nullptr, width, height, "bench", 0, root.get());
        w->show();
        px_pump_message_loop(0);
    }
    ~headless_window() { px_shutdown(); }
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

} // namespace

BENCHMARK_MAIN();
