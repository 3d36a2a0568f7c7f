// Parsing and styling a commit-details document: a typical 3 KB one and a 1 MB one (a huge commit
// message), with a font factory that measures nothing; laying them out, and the 3 KB one shown by
// the HTML control with the platform's fonts: laid out at 600 px, painted into a raster context and
// measured again from the cache.
#include "render/raster/skia_render_context.h"
#include "render/texture/texture_cache.h"
#include "ui/html/dom/document.h"
#include "ui/html/layout/layout.h"
#include "ui/html/style/cascade.h"
#include "ui/widgets/html/html_control.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Builds one synthetic commit page as HTML text and times the stages it passes through: parsing
// with styling, layout, painting and a repeated measure. commit_document makes the text for every
// benchmark. The parse and the 1 MB layout benchmarks drive a document directly with the stub
// fonts here, whose fixed metrics keep real font work out of the time. The rest go through
// shown_commit, whose constructor must style, load and measure the control before anything is
// painted. Work done ahead of a benchmark's loop is not timed, so what stands inside the loop
// decides which stage is measured.
struct bench_face : zarirevu::font_face {
    double ascent() override { return 12; }
    double descent() override { return 4; }
    double width(substring text) override { return double(text.size()) * 7; }
};

// Faces are made with new in create_face and freed with delete in destroy_face, so the two must
// change together. Documents keep a pointer to the factory, so each benchmark declares it before
// the document, which is then destroyed first.
struct bench_factory : zarirevu::font_factory {
    bool font_exists(substring) override { return true; }
    zarirevu::font_face_ptr create_face(substring, float, std::int32_t) override {
        return own(new bench_face);
    }
    void destroy_face(zarirevu::font_face* face) override { delete face; }
};

// The colours go through custom properties set on html, so styling a link also has to resolve an
// inherited var().
const char* const host_sheet =
    "html {--fg: #333; --link: #06c; color: var(--fg); font-family: sans-serif}"
    "a {color: var(--link)} .sha {font-family: monospace} .files li {margin: 2px 0}"
    ".author {font-weight: bold} .added {color: green} .removed {color: red}";

std::string paragraph(int i) {
    return "<p>Reads share one commit read &amp; the source's filter trust lives only in the repository's "
           "loaded drivers (" +
           std::to_string(i) + "). See <a href=\"velv:show " + std::to_string(i) +
           "\">the change</a> &lt;details&gt;.</p>\n";
}

// Returns a document just under size bytes, as long as size exceeds the fixed header. The 200
// bytes held back cover the last block and the closing tags: a paragraph with a four-digit number
// is 182 bytes and the tags are 14. A longer paragraph needs a larger reserve.
std::string commit_document(std::size_t size) {
    std::string text = "<!DOCTYPE html><html><body><style>.sha {color: #888} p {margin: 4px 0}</style>"
                       "<div class=header><span class=sha>703bc52e1f0a9d</span> "
                       "<span class=author>Maintainers &lt;maintainers@example.org&gt;</span> "
                       "<span class=date>Mon Dec 14 02:46:33 2026</span></div>\n";
    const std::string files = "<ul class=files><li><a href='velv:file src/a.cpp'>src/a.cpp</a> "
                              "<span class=added>+12</span> <span class=removed>-3</span></li></ul>\n";
    // Every fourth block is a file list: i = 0, 1, 2 give paragraphs and 3 gives the list.
    for (int i = 0; text.size() + 200 < size; ++i)
        text += i % 4 == 3 ? files : paragraph(i);
    return text + "</body></html>";
}

void parse_and_style(benchmark::State& state, std::size_t size) {
    const std::string text = commit_document(size);
    bench_factory fonts;
    for (auto _ : state) {
        // A new document each round, so that every round parses and styles from nothing.
        zarirevu::document doc(&fonts, nullptr);
        doc.load_html(substring(text));
        doc.apply_styles(substring(zarirevu::builtin_style_sheet), substring(host_sheet),
                         zarirevu::style_state{});
        benchmark::DoNotOptimize(doc.root());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void commit_details_3kb(benchmark::State& state) {
    parse_and_style(state, 3 * 1024);
}

void commit_details_1mb(benchmark::State& state) {
    parse_and_style(state, 1024 * 1024);
}

BENCHMARK(commit_details_3kb)->Unit(benchmark::kMillisecond);
BENCHMARK(commit_details_1mb)->Unit(benchmark::kMillisecond);

// Parsing and styling happen once, before the loop, so only layout_document is timed.
void layout_1mb_at_800(benchmark::State& state) {
    const std::string text = commit_document(1024 * 1024);
    bench_factory fonts;
    zarirevu::document doc(&fonts, nullptr);
    doc.load_html(substring(text));
    doc.apply_styles(substring(zarirevu::builtin_style_sheet), substring(host_sheet),
                     zarirevu::style_state{});
    for (auto _ : state) {
        const zarirevu::layout_result result = zarirevu::layout_document(doc, 800);
        benchmark::DoNotOptimize(result.lines.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(layout_1mb_at_800)->Unit(benchmark::kMillisecond);

// The 3 KB document in an HTML control 600 wide with the platform's fonts, and a raster target
// as tall as the document.
struct shown_commit {
    static constexpr double width = 600;
    SP<html_control> control{new html_control};
    std::vector<std::uint32_t> pixels;
    int height = 0;

    shown_commit() {
        install_raster_renderer();
        control->set_style({host_sheet, "", 0});
        control->set_html(commit_document(3 * 1024));
        // The height limit of 1e6 leaves the document room to take its natural height. Rounding up
        // keeps a fractional last row inside the target: 812.3 would give 813.
        height = int(std::ceil(control->measure({width, 1e6}).preferred.y));
        control->set_bounds({0, 0, width, double(height)});
        pixels.resize(std::size_t(width) * std::size_t(height));
    }

    void paint() {
        skia_render_context context(&global_texture_cache(),
                                    pixel_access{pixels.data(), int(width), height, int(width)},
                                    pixel_rect{0, 0, int(width), height}, 0, 1.0);
        control->draw(context, {0, 0, width, double(height)});
    }
};

// Calls layout_document on the control's own document, so each round lays out instead of reusing a
// result the control holds.
void commit_details_3kb_layout_at_600(benchmark::State& state) {
    shown_commit shown;
    for (auto _ : state) {
        const zarirevu::layout_result result = zarirevu::layout_document(*shown.control->document(), 600);
        benchmark::DoNotOptimize(result.lines.data());
    }
}
BENCHMARK(commit_details_3kb_layout_at_600)->Unit(benchmark::kMicrosecond);

void commit_details_3kb_paint_at_600(benchmark::State& state) {
    shown_commit shown;
    // One paint before the loop keeps first-time work, such as filling caches, out of the timed
    // rounds.
    shown.paint();
    for (auto _ : state) {
        shown.paint();
        benchmark::DoNotOptimize(shown.pixels.data());
    }
}
BENCHMARK(commit_details_3kb_paint_at_600)->Unit(benchmark::kMicrosecond);

void commit_details_3kb_layout_and_paint_at_600(benchmark::State& state) {
    shown_commit shown;
    shown.paint();
    // Starts at the width the constructor laid out, so the first round picks 600.5 and the second
    // 600. Only the control's bounds alternate; the pixel target stays 600 wide.
    double width = shown_commit::width;
    for (auto _ : state) {
        // A width the control has not laid out for, so that every round lays out again.
        width = width == 600 ? 600.5 : 600;
        shown.control->set_bounds({0, 0, width, double(shown.height)});
        shown.paint();
        benchmark::DoNotOptimize(shown.pixels.data());
    }
}
BENCHMARK(commit_details_3kb_layout_and_paint_at_600)->Unit(benchmark::kMicrosecond);

// Asks with the same size the constructor measured with; another width would time a layout
// instead.
void measure_from_the_cache(benchmark::State& state) {
    shown_commit shown;
    for (auto _ : state)
        benchmark::DoNotOptimize(shown.control->measure({shown_commit::width, 1e6}));
}
BENCHMARK(measure_from_the_cache)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
