// What a paint gathers over the tokens, on a 60-line screen in the middle of a 100,000-line file
// with a selected word whose other occurrences are marked; and the inline diff rebuilt after one
// keystroke while 20 hunks are shown.
#include "render/text/font_factory.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/highlights/view_highlights.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/phantoms/phantom_object.h"
#include "text/view/render/token_renderer.h"
#include "ui/resources/settings/settings.h"

#include "support/c_like_text.h"
#include "text/view/render/token_renderer_factory.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times the work around painting and diffing on a TextBuffer and TextBufferView built in memory.
// Each benchmark makes its own scene before its timed loop, so generating and loading the text
// stays out of the figures. The two highlight benchmarks share a scrolled scene and differ in
// whether the selection changes between iterations; their selection offsets depend on the exact
// text of the generated lines. The diff benchmark edits a shorter file against a reference and
// supplies phantoms of a fixed height of 16, so measuring a phantom costs next to nothing.
struct small_phantom : PhantomObject {
    phantom_size measure(double width) override { return {width, 16}; }
    bool refresh() override { return false; }
};

// Line i carries its own number twice, so no two lines are equal. Four leading spaces put "total"
// at column 4 and "alpha" at column 12, and the closing "alphabet" begins with "alpha" but is a
// longer word.
std::u32string numbered_lines(int count) {
    std::u32string text;
    for (int i = 0; i < count; ++i) {
        const std::string line = "    total = alpha(beta[" + std::to_string(i) + "]) + gamma; // alphabet " +
                                 std::to_string(i) + "\n";
        text += utf8_to_utf32(substring(line));
    }
    return text;
}

// Declaration order matters: services points at fonts and layouts, and syntax is given the
// loader's address. Members are destroyed in reverse, so the view's reference is released before
// any of them goes.
struct view_scene {
    explicit view_scene(const std::u32string& text) {
        services.fonts = &fonts;
        services.layouts = &layouts;
        buffer->insertCharacters(0, u32_range(text), true, true);
        // The load is itself an edit, so it is dropped from the undo history.
        buffer->clear_undo();
        view = make_sp<TextBufferView>(buffer, services);
        view->options(make_sp<settings>(), false);
        view->set_view_width(1280);
    }

    px_canvas_font_factory fonts;
    token_renderer_factory layouts;
    view_services services;
    c_like_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    SP<TextBuffer> buffer = make_sp<TextBuffer>(syntax);
    SP<TextBufferView> view;
};

// A 60-line screen in the middle of the file; selected_word(0) is its first line's "alpha",
// selected_word(1) its "gamma".
struct screen_scene : view_scene {
    screen_scene() : view_scene(numbered_lines(100000)) {
        view->viewport_size = {1280, 60 * view->line_height()};
        middle = buffer->text_point(50000, 0, 0);
        view->set_viewport_position({0, view->text_to_layout(middle).y}, false);
    }
    void select_word(int which) {
        const int64_t word = middle + (which == 0 ? 12 : 33);
        view->selection()->regions().regions = {{word, word + 5, -1.0}};
        // The regions are assigned directly, so the counter is raised here to mark the selection
        // as changed.
        ++view->selection()->regions().counter;
    }
    int64_t middle = 0;
};

// Paints of an unchanged screen: the occurrences come from the selection's cache.
void highlights_of_a_screen(benchmark::State& state) {
    screen_scene scene;
    TextBufferView& view = *scene.view;
    scene.select_word(0);
    const text_region visible = view.visible_text_region();
    size_t marked = 0;
    for (auto _ : state) {
        const view_highlights found = build_view_highlights(view, visible);
        const std::vector<gutter_icon_request> icons = gutter_icon_requests(view, visible);
        int64_t first_row = 0;
        const std::vector<uint32_t> marks = modification_marks(view, visible, first_row);
        // The last region set is read as the occurrences, and its size becomes the "matches"
        // counter.
        marked = found.regions.empty() ? 0 : found.regions.back().regions.size();
        benchmark::DoNotOptimize(icons.size() + marks.size());
    }
    state.counters["lines"] = double(scene.buffer->line_count());
    state.counters["matches"] = double(marked);
}

// A new word selected before every paint: its occurrences on the screen are searched afresh.
void highlights_after_selecting_a_word(benchmark::State& state) {
    screen_scene scene;
    TextBufferView& view = *scene.view;
    const text_region visible = view.visible_text_region();
    int which = 0;
    size_t marked = 0;
    for (auto _ : state) {
        scene.select_word(which);
        // Alternates "alpha" and "gamma", so no iteration repeats the previous selection. The
        // reported matches belong to whichever word came last.
        which = 1 - which;
        const view_highlights found = build_view_highlights(view, visible);
        const std::vector<gutter_icon_request> icons = gutter_icon_requests(view, visible);
        int64_t first_row = 0;
        const std::vector<uint32_t> marks = modification_marks(view, visible, first_row);
        marked = found.regions.empty() ? 0 : found.regions.back().regions.size();
        benchmark::DoNotOptimize(icons.size() + marks.size());
    }
    state.counters["matches"] = double(marked);
}

void inline_diff_after_a_keystroke(benchmark::State& state) {
    view_scene scene(numbered_lines(10000));
    TextBuffer& buffer = *scene.buffer;
    // The reference is taken before the edits below, so that they count as changes against it.
    buffer.set_reference();
    buffer.inline_diff_phantom_factory = [](int64_t, const std::vector<token_run>&) {
        return std::make_unique<small_phantom>();
    };
    // 20 hunks, each a changed line, 400 lines apart.
    for (int i = 19; i >= 0; --i) {
        // Rows 200 to 7800, at the "total" in column 4. The replacement is also five characters
        // long, so no other offset moves.
        const int64_t line = buffer.text_point(200 + i * 400, 4, 0);
        text_region word{line, line + 5, -1.0};
        buffer.replaceCharacters(word, u32_range(U"TOTAL"), true);
    }
    buffer.toggle_inline_diff(region_set_from_region({0, buffer.size(), -1.0}), false);
    if (buffer.shown_inline_diff().size() != 20) {
        state.SkipWithError("the 20 hunks are not shown");
        return;
    }
    // Row 4200 is already a changed line, so typing before its "=" alters an existing hunk and
    // adds none.
    const int64_t typed_at = buffer.text_point(200 + 10 * 400, 10, 0);
    const char32_t key = U'x';
    for (auto _ : state) {
        // Only the refresh is timed. The typed character is erased again afterwards, so every
        // iteration starts from the same text.
        state.PauseTiming();
        buffer.insertCharacters(typed_at, u32_range(&key, &key + 1), true, true);
        state.ResumeTiming();
        buffer.refresh_inline_diff();
        state.PauseTiming();
        text_region typed{typed_at, typed_at + 1, -1.0};
        buffer.eraseCharacters(typed);
        state.ResumeTiming();
    }
    state.counters["shown"] = double(buffer.shown_inline_diff().size());
}

} // namespace

BENCHMARK(highlights_of_a_screen)->Unit(benchmark::kMicrosecond);
BENCHMARK(highlights_after_selecting_a_word)->Unit(benchmark::kMicrosecond);
BENCHMARK(inline_diff_after_a_keystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
