// Regex search over 10 MB of the project's own C++: TokenStorage::find reads the chunks in place,
// set against the same search over a contiguous copy of the text (the goal is within 1.5 times
// the copy's time); and copy_as_html of 10,000 lines.
#include "core/json/json_value.h"
#include "render/text/font_factory.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/snippets/regex/utf32_regex_traits.h"
#include "text/view/clipboard/view_to_html.h"
#include "text/view/render/token_renderer.h"
#include "ui/resources/settings/settings.h"

#include "support/c_like_text.h"
#include "text/view/render/token_renderer_factory.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Holds the project's text twice, as one contiguous string and in a TextBuffer, so that both
// searches run over the same characters and their match counts can be compared. The benchmarks
// share one instance, reached through scene(), and only read it; each skips itself when the text
// is empty, in which case the buffer is left unfilled. The loader must stay declared before the
// syntax and the syntax before the buffer, because each is built from the one before. The HTML
// benchmark puts its own view on the shared buffer.
struct find_scene {
    find_scene() {
        text = project_text();
        if (!text.empty())
            buffer->insertCharacters(0, u32_range(text), true, true);
    }
    std::u32string text;
    c_like_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    SP<TextBuffer> buffer = make_sp<TextBuffer>(syntax);
};

find_scene& scene() {
    // Made by whichever benchmark runs first, before its timed loop, so the loading is not part of
    // a result.
    static find_scene s;
    return s;
}

// Chosen by the benchmark's argument: 0 finds tabs and spaces at line ends, 1 finds a whole word,
// so "region_sets" is passed over.
const std::u32string patterns[] = {U"[\\t ]+$", U"\\bregion_set\\b"};

void storage_find(benchmark::State& state) {
    find_scene& s = scene();
    if (s.text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    const std::u32string& pattern = patterns[state.range(0)];
    size_t found = 0;
    for (auto _ : state) {
        std::vector<text_region> out;
        // The pattern goes in as text on every pass, so any compiling that find does is timed;
        // contiguous_find builds its regex once, ahead of its loop.
        s.buffer->storage().find(pattern, 0, {{0, s.buffer->size(), -1.0}}, out);
        // Assigned, not added, so the counter is the matches of one pass however many iterations
        // run.
        found = out.size();
    }
    state.counters["matches"] = double(found);
}

void contiguous_find(benchmark::State& state) {
    find_scene& s = scene();
    if (s.text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    namespace rc = boost::regex_constants;
    const boost::basic_regex<char32_t, utf32_regex_traits> regex(patterns[state.range(0)], rc::perl);
    using it_type = std::u32string::const_iterator;
    size_t found = 0;
    for (auto _ : state) {
        std::vector<text_region> out;
        // A default-constructed regex_iterator is the end marker.
        const boost::regex_iterator<it_type, char32_t, utf32_regex_traits> last;
        // The flag keeps a dot from matching a line break. Neither pattern has a dot, so it
        // matters only for patterns added later. Matches become offsets from the start of the
        // text, end exclusive: in "ab  \n" the first pattern gives 2 to 4.
        for (boost::regex_iterator<it_type, char32_t, utf32_regex_traits> it(
                 s.text.cbegin(), s.text.cend(), regex, rc::match_not_dot_newline);
             it != last; ++it)
            out.push_back({(*it)[0].first - s.text.cbegin(), (*it)[0].second - s.text.cbegin(), -1.0});
        found = out.size();
    }
    state.counters["matches"] = double(found);
}

void copy_as_html_lines(benchmark::State& state) {
    find_scene& s = scene();
    if (s.text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    // The factories are declared before the view, so they outlive it; the services hold only their
    // addresses.
    px_canvas_font_factory fonts;
    token_renderer_factory layouts;
    view_services services;
    services.fonts = &fonts;
    services.layouts = &layouts;
    SP<TextBufferView> view = make_sp<TextBufferView>(s.buffer, services);
    view->options(make_sp<settings>(), false);
    // Rows count from 0, so the start of row 10000 ends a region of exactly the first 10,000
    // lines.
    const int64_t end = s.buffer->text_point(10000, 0, 0);
    const region_set lines = region_set_from_region({0, end, -1.0});
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string html = view_to_html(*view, lines, html_copy_flags::enclosing_tags);
        bytes = html.size();
    }
    state.counters["bytes"] = double(bytes);
}

} // namespace

// The arguments are indexes into patterns. Both searches need the same ones for their times to be
// compared, so a new pattern takes another Arg on each.
BENCHMARK(storage_find)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(contiguous_find)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(copy_as_html_lines)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
