// Scrolling a highlighted 100,000-line C-family file in a 1280 x 800 text view painted by the
// raster renderer: 2,000 frames of three-line steps and page jumps, each laying out the band and
// drawing gutter and text; and the first frame after opening.
#include "render/raster/skia_render_context.h"
#include "render/text/canvas.h"
#include "render/text/font_factory.h"
#include "render/texture/texture_cache.h"
#include "text/buffer/view/view_settings.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/view/render/gutter_renderer.h"
#include "text/view/render/token_renderer.h"

#include "support/c_like_text.h"
#include "support/edit_timing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

// Builds one long text, stores it for highlighting, and drives the token renderer directly, with
// no view or control around it. The text goes from the project's sources through
// hundred_thousand_lines into a TokenStorage, which the renderer reaches through the layout
// request. Each step of the inner loop draws the gutter and then the text at the current scroll
// offset, records the time, and only then moves the offset, so a frame shows the place chosen by
// the step before. The pixel buffer, the storage and the styler are shared by all frames.
constexpr int width = 1280, height = 800;

color rgb(uint32_t v) {
    // Swaps red and blue, since the rules are written as 0xRRGGBB while from_rgba8 is given red in
    // the lowest byte, and sets alpha to full: 0xa05000 becomes 0xFF0050A0.
    return color::from_rgba8({((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16) | 0xFF000000u});
}

std::u32string hundred_thousand_lines() {
    const std::u32string source = project_text();
    std::u32string text;
    size_t lines = 0;
    size_t at = 0;
    // Repeats the source from its start until enough lines are copied; an empty source leaves the
    // text empty, which the caller tests for.
    while (lines < 100000 && !source.empty()) {
        size_t end = source.find(U'\n', at);
        // Only lines ended by a line feed are copied. From "a\nb\nc" the result runs a, b, a, b:
        // the search from "c" finds no line feed, so the copy wraps to the start and the tail is
        // left out.
        if (end == std::u32string::npos) {
            at = 0;
            continue;
        }
        // The length takes in the line feed itself, so the copied lines stay apart.
        text.append(source, at, end + 1 - at);
        at = end + 1;
        ++lines;
    }
    return text;
}

void text_view_scroll(benchmark::State& state) {
    const std::u32string text = hundred_thousand_lines();
    if (text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    install_raster_renderer();
    px_canvas_font_factory fonts;
    UnicodeFont* font = fonts.get_font("DejaVu Sans Mono", 10, 0);
    c_like_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    TokenStorage storage{syntax};
    lexer_scratch scratch;
    // No tokenise_to follows here, so highlighting still to be done after the insertion counts
    // towards the frames that need it.
    storage.insert(0, u32_range(text), scratch);

    view_settings settings(nullptr);
    settings.line_numbers = true;
    settings.indent_guides = indent_guide_flag::draw_normal;
    settings.globals.foreground = rgb(0x202020);
    SP<SelectorStyler> scheme = make_sp<SelectorStyler>();
    const std::pair<const char*, uint32_t> rules[] = {{"comment", 0x408040},
                                                      {"string", 0xa05000},
                                                      {"constant.numeric", 0x0000c0},
                                                      {"meta.preprocessor", 0x806000},
                                                      {"punctuation", 0x505050}};
    for (const auto& [selector, colour] : rules) {
        rule_style style;
        style.foreground = rgb(colour);
        scheme->add_rule(selector, style);
    }
    SP<Styler> styler = make_sp<Styler>(scheme);

    std::vector<std::uint32_t> pixels(size_t(width) * height, 0xFFFFFFFFu);
    for (auto _ : state) {
        token_layout_request request;
        request.storage = &storage;
        request.width = width;
        request.settings.base_font = font;
        // The same font fills every style slot, so styled tokens keep the one advance and line
        // height.
        request.settings.fonts.fill(font);
        // A tab is as wide as four spaces of this font, in layout units rather than characters.
        request.settings.tab_width = 4 * font->advance(' ');
        request.settings.word_wrap = false;
        request.folds = make_sp<FoldData>();
        request.mark_width = 4;

        std::vector<double> frames;
        std::vector<double> cpu;
        double first_frame_ms = 0;
        double top = 0;
        const double line = font->line_height;
        // Taken before the renderer exists, so the first frame's time includes building it and
        // asking for its extent.
        const auto opened = std::chrono::steady_clock::now();
        TokenRenderer renderer(request);
        const double total = renderer.extent().y;
        // Runs 2,001 times: step 0 is the first frame and is reported apart, which leaves 2,000
        // samples for the mean and p99.
        for (int i = 0; i <= 2000; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = thread_cpu_microseconds();
            skia_render_context context(&global_texture_cache(),
                                        pixel_access{pixels.data(), width, height, width},
                                        {0, 0, width, height}, 0, 1.0);
            px_canvas canvas(context, false);
            const double gutter = renderer.line_numbers_width(true) + 13;
            gutter_inputs in;
            in.font = font;
            in.number_column_x = renderer.line_numbers_width(true);
            default_gutter_renderer painter(settings, in);
            std::vector<rect> highlights;
            context.save(false);
            // From here drawing is in document coordinates: a row at y = top lands on pixel row 0.
            // That is why the gutter and text areas both run from top to top + height.
            context.translate(0, -top);
            renderer.draw_gutter(canvas, painter, {0, top, gutter, top + height}, settings, true, {}, {},
                                 highlights);
            // Adds to the vertical shift, so the text's own x = 0 falls just right of the gutter;
            // the area and viewport are narrower by the same amount. The restore below undoes both
            // shifts.
            context.translate(gutter, 0);
            line_draw_request frame;
            frame.flags = draw_flag::focused;
            frame.area = {0, top, width - gutter, top + height};
            frame.viewport = {width - gutter, double(height)};
            frame.settings = &settings;
            frame.styler = styler.get();
            renderer.draw(canvas, frame);
            context.restore();
            const double us = microseconds(std::chrono::steady_clock::now() - (i == 0 ? opened : start));
            if (i == 0)
                first_frame_ms = us / 1000;
            else {
                frames.push_back(us);
                cpu.push_back(thread_cpu_microseconds() - cpu_start);
            }
            // Three-line steps, and a page jump every tenth frame.
            top += i % 10 == 9 ? height * 7.0 : 3 * line;
            // Past the last full page the scroll restarts 0 to 6 lines from the top, depending on
            // the step: at i = 20 it restarts 6 lines down.
            if (top > total - height)
                top = double(i % 7) * line;
        }
        const spread s = spread_of(frames);
        state.counters["frame_mean_us"] = s.mean;
        state.counters["frame_p99_us"] = s.p99;
        state.counters["first_frame_ms"] = first_frame_ms;
        // The machine may be shared: thread CPU time leaves out the others' work.
        state.counters["frame_cpu_mean_us"] = spread_of(cpu).mean;
        state.counters["frame_cpu_p99_us"] = spread_of(cpu).p99;
        benchmark::DoNotOptimize(pixels.data());
    }
}
// One iteration, because the storage outlives the loop: a second pass would build a new renderer
// over a storage that has already been drawn from, and first_frame_ms would no longer describe an
// opening.
BENCHMARK(text_view_scroll)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
