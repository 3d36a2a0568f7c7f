// File diffs on screen: 500 files of three hunk boxes each (a header row over a scroll area of ten
// lines) in a 1920 x 1080 headless raster window, scrolled 3 lines a frame over 1,000 frames with
// every pass and paint of the frame timed. While they scroll, the file header at the top and the
// hunk header below it stay pinned. Goal: under 4 ms a frame. Reported with the layouts a frame
// runs (file diffs, hunk boxes and their texts).
#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/support/diff_test_controls.h"
#include "platform/px_window.h"
#include "render/px_render_context.h"
#include "support/headless_raster.h"
#include "support/smoke.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/window/factory/default_window_factory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int files = 500;
constexpr int hunks_per_file = 3;
constexpr int lines_per_hunk = 10;
constexpr double line_height = 16;
constexpr int lines_per_frame = 3;
constexpr int frames = 1000;

int64_t layouts = 0;

// Stands in for a hunk's text: one bar per visible line, as wide as a line of code.
class line_bars final : public control, public scroll_target {
public:
    measure_result measure(vec2) override {
        measure_result r;
        r.preferred = {1200, lines_per_hunk * line_height};
        return r;
    }
    void on_layout() override { ++layouts; }
    void draw(px_render_context& context, rect clip) override {
        const int first = std::max(0, int(clip.y0 / line_height));
        const int last = std::min(lines_per_hunk, int(clip.y1 / line_height) + 1);
        for (int i = first; i < last; ++i) {
            rect bar{8, i * line_height + 3, 8 + 40.0 * double(i % 7 + 4), (i + 1) * line_height - 3};
            context.draw_rect(&bar, rect_style{rgba8{i % 3 ? 0xFF404040u : 0xFF30A030u}});
        }
    }
    void set_scroller(scroller*) override {}
    void set_visible_rect(const rect&, const rect&) override {}
    void set_scroll_position(vec2 p) override { position_ = p; }
    vec2 scroll_position() override { return position_; }
    bool scrolls_vertically() override { return false; }
    bool scrolls_horizontally() override { return true; }

private:
    vec2 position_{0, 0};
};

class counted_hunk final : public hunk_container {
public:
    using hunk_container::hunk_container;
    void on_layout() override {
        ++layouts;
        hunk_container::on_layout();
    }
};

class counted_file final : public file_diff_control {
public:
    using file_diff_control::file_diff_control;
    void on_layout() override {
        ++layouts;
        file_diff_control::on_layout();
    }
};

SP<control> make_file(int index) {
    const std::string path =
        "src/module_" + std::to_string(index) + "/file_" + std::to_string(index) + ".cpp";
    SP<counted_file> diff(new counted_file(
        path, [](bool) {}, false));
    file_diff_header_builder header(
        path, [](bool) {}, "file_diff_header collapsible");
    diff->set_header(header.create().get());
    SP<diff_test::stack_control> hunks(new diff_test::stack_control);
    for (int h = 0; h < hunks_per_file; ++h) {
        file_diff_header_builder row("@@ -" + std::to_string(h * 40 + 1) + ",10 +" +
                                         std::to_string(h * 40 + 1) + ",10 @@",
                                     nullptr, "file_diff_hunk_header");
        SP<counted_hunk> hunk(new counted_hunk(row.create().get(), h * 40, nullptr));
        SP<line_bars> text(new line_bars);
        SP<scroll_area_control> body(new scroll_area_control(text.get(), text.get()));
        hunk->set_body(body.get());
        hunk->line_height = [] { return line_height; };
        hunk->context_above = 3;
        hunk->context_below = 3;
        hunk->expand_above = [](int32_t) {};
        hunk->expand_below = [](int32_t) {};
        hunks->add_child(hunk.get());
    }
    diff->set_body(hunks.get());
    return diff;
}

void scroll_file_diffs(benchmark::State& state) {
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    start_headless_raster_platform();
    {
        default_window_factory factory(nullptr, nullptr, nullptr);
        // The files stacked on a white page.
        SP<diff_test::scroll_column> list(new diff_test::scroll_column);
        for (int i = 0; i < files; ++i)
            list->add_child(make_file(i).get());
        SP<scroll_area_control> area(new scroll_area_control(list.get(), list.get()));
        area->smooth_scrolling = false;
        window* w = factory.create_window(nullptr, width, height, "bench", 0, area.get());
        w->show();
        px_pump_message_loop(0);

        list->paints = 0;
        layouts = 0;
        double y = 0;
        int64_t frame_count = 0;
        for (auto _ : state) {
            y += lines_per_frame * line_height;
            area->scroll_to({0, y}, false, true);
            px_pump_message_loop(0);
            ++frame_count;
        }
        state.counters["frames"] = double(frame_count);
        state.counters["layouts_per_frame"] = double(layouts) / double(std::max<int64_t>(1, frame_count));
        // Every frame must have been painted, or the time would say nothing.
        state.counters["paints"] = double(list->paints);
        state.counters["scrolled_px"] = area->scroll_offset(true).y;
        w->close();
        px_pump_message_loop(0);
    }
    px_shutdown();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("file_diff_scroll/500_files_3_lines_per_frame", scroll_file_diffs)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(smoke_or(1, frames));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
