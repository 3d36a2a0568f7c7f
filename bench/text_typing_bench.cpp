// Typing into 10 MB of the project's own C++ in a highlighted 1280 x 800 text control painted by
// the raster renderer: 2,000 character events through handle_event with the caret mid-file, each
// followed by the layout of the visible lines; the frame's draw is timed apart.
#include "render/raster/skia_render_context.h"
#include "render/text/font_factory.h"
#include "render/texture/texture_cache.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/render/token_renderer.h"
#include "ui/resources/settings/settings.h"

#include "support/c_like_text.h"
#include "support/edit_timing.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/render/token_renderer_factory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr int width = 1280, height = 800;

color rgb(uint32_t v) {
    return color::from_rgba8({((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16) | 0xFF000000u});
}

SP<Styler> bench_styler() {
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
    return make_sp<Styler>(scheme);
}

// The buffer, its 1280 x 800 view with line numbers, and the control on it.
struct typing_scene {
    explicit typing_scene(const std::u32string& text) {
        services.fonts = &fonts;
        services.layouts = &layouts;
        buffer->insertCharacters(0, u32_range(text), true, true);
        buffer->clear_undo();
        view = make_sp<TextBufferView>(buffer, services);
        SP<settings> values = make_sp<settings>();
        values->set(substring("line_numbers"), value(true));
        view->options(values, false);
        view->styler = bench_styler();
        view->viewport_size = {width, height};
        view->set_view_width(width);
        control = make_sp<skyline_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
        control->set_bounds({0, 0, width, height});
    }
    // The caret on the middle line's first character, that line at the middle of the view.
    void caret_mid_file() {
        const int64_t line_start = buffer->line_start(buffer->size() / 2);
        region_set& selection = view->selection()->regions();
        selection.regions = {{line_start, line_start, -1.0}};
        ++selection.counter;
        const vec2 at = view->text_to_layout(line_start);
        view->set_viewport_position({0, at.y - height / 2.0}, false);
    }
    // What a frame needs before it paints: the lines in view laid out, and the caret's place.
    void lay_out_visible_lines() {
        benchmark::DoNotOptimize(view->visible_text_region());
        benchmark::DoNotOptimize(view->text_to_layout(view->selection()->regions()[0].b));
    }
    void draw(std::vector<uint32_t>& pixels) {
        skia_render_context context(&global_texture_cache(),
                                    pixel_access{pixels.data(), width, height, width}, {0, 0, width, height},
                                    0, 1.0);
        control->draw(context, {0, 0, double(width), double(height)});
    }

    px_canvas_font_factory fonts;
    token_renderer_factory layouts;
    view_services services;
    c_like_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    SP<TextBuffer> buffer = make_sp<TextBuffer>(syntax);
    SP<TextBufferView> view;
    SP<skyline_text_control> control;
};

void text_typing(benchmark::State& state) {
    const std::u32string text = project_text();
    if (text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    install_raster_renderer();
    std::vector<uint32_t> pixels(size_t(width) * height, 0xFFFFFFFFu);
    // A line of code as it is typed: words, spaces and punctuation, no line breaks.
    const std::u32string typed = U"int total = count(items, 42) + offset; ";
    for (auto _ : state) {
        typing_scene scene(text);
        scene.caret_mid_file();
        // The first frame highlights everything up to the view; typing is timed after it.
        scene.lay_out_visible_lines();
        scene.draw(pixels);

        std::vector<double> keystrokes;
        std::vector<double> keystroke_cpu;
        std::vector<double> frames;
        std::vector<double> handled;
        for (int i = 0; i < 2000; ++i) {
            px_event_t event(px_event_char, nullptr);
            event.character.code_point = typed[size_t(i) % typed.size()];
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = thread_cpu_microseconds();
            scene.control->handle_event(event);
            handled.push_back(microseconds(std::chrono::steady_clock::now() - start));
            scene.lay_out_visible_lines();
            keystrokes.push_back(microseconds(std::chrono::steady_clock::now() - start));
            keystroke_cpu.push_back(thread_cpu_microseconds() - cpu_start);

            const auto frame_start = std::chrono::steady_clock::now();
            scene.draw(pixels);
            frames.push_back(microseconds(std::chrono::steady_clock::now() - frame_start));
        }
        const spread k = spread_of(keystrokes);
        state.counters["keystroke_mean_us"] = k.mean;
        state.counters["keystroke_p99_us"] = k.p99;
        // The machine may be shared: thread CPU time leaves out the others' work.
        state.counters["keystroke_cpu_mean_us"] = spread_of(keystroke_cpu).mean;
        state.counters["keystroke_cpu_p99_us"] = spread_of(keystroke_cpu).p99;
        // The event alone, without the layout after it.
        state.counters["handle_event_mean_us"] = spread_of(handled).mean;
        state.counters["frame_mean_us"] = spread_of(frames).mean;
        state.counters["frame_p99_us"] = spread_of(frames).p99;
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(text_typing)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
