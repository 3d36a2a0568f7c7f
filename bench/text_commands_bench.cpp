// Text commands on 10 MB of the project's own C++ in a headless text control laid out by the
// text view's renderer: a page move down through the file, delete_word in the middle of it, and
// move_to "brackets" at the end of a text not yet highlighted (the bracket search lexes up to there).
#include "core/json/json_value.h"
#include "render/text/font_factory.h"
#include "support/smoke.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/render/token_renderer.h"
#include "ui/resources/settings/settings.h"

#include "support/c_like_text.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/render/token_renderer_factory.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A buffer holding the text, a 1280 x 800 view and its control.
struct command_scene {
    explicit command_scene(const std::u32string& text) {
        services.fonts = &fonts;
        services.layouts = &layouts;
        buffer->insertCharacters(0, u32_range(text), true, true);
        buffer->clear_undo();
        view = make_sp<TextBufferView>(buffer, services);
        view->options(make_sp<settings>(), false);
        view->viewport_size = {1280, 800};
        view->set_view_width(1280);
        control = make_sp<skyline_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
    }
    void caret_at(int64_t pos) {
        region_set& selection = view->selection()->regions();
        selection.regions = {{pos, pos, -1.0}};
        ++selection.counter;
    }
    void run(const char* command_string, const value& args) {
        command* c = control->find_command(substring(command_string));
        c->run(args, {});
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

value object(std::initializer_list<std::pair<const std::string, value>> members) {
    return value(value::object(members));
}

void page_move(benchmark::State& state) {
    const std::u32string text = project_text();
    if (text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    command_scene scene(text);
    scene.caret_at(0);
    const value args = object({{"by", value("pages")}, {"forward", value(true)}});
    for (auto _ : state) {
        if (scene.view->selection()->regions()[0].b == scene.buffer->size())
            scene.caret_at(0);
        scene.run("move", args);
    }
}

void delete_word(benchmark::State& state) {
    const std::u32string text = project_text();
    if (text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    command_scene scene(text);
    const int64_t middle = scene.buffer->size() / 2;
    const value args = object({{"forward", value(true)}});
    for (auto _ : state) {
        scene.caret_at(middle);
        scene.run("delete_word", args);
        state.PauseTiming();
        scene.run("undo", value());
        state.ResumeTiming();
    }
}

void brackets_at_the_end(benchmark::State& state) {
    const std::u32string text = project_text();
    if (text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    // A function body at the very end, so the search finds its pair after lexing everything.
    const std::u32string tail = text + U"\nint last() {\n    return f(1, 2);\n}\n";
    const value args = object({{"to", value("brackets")}});
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<command_scene>(tail);
        scene->caret_at(scene->buffer->size() - 5);
        state.ResumeTiming();
        scene->run("move_to", args);
        benchmark::DoNotOptimize(scene->view->selection()->regions()[0].b);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(page_move)->Unit(benchmark::kMicrosecond);
BENCHMARK(delete_word)->Unit(benchmark::kMicrosecond);
BENCHMARK(brackets_at_the_end)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 3));

BENCHMARK_MAIN();
