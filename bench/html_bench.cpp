// Parsing and styling a commit-details document: a typical 3 KB one and a 1 MB one (a huge commit
// message), with a font factory that measures nothing.
#include "ui/html/dom/document.h"
#include "ui/html/style/cascade.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct bench_face : zarirevu::font_face {
    double ascent() override { return 12; }
    double descent() override { return 4; }
    double width(substring text) override { return double(text.size()) * 7; }
};

struct bench_factory : zarirevu::font_factory {
    bool font_exists(substring) override { return true; }
    zarirevu::font_face_ptr create_face(substring, float, std::int32_t) override {
        return own(new bench_face);
    }
    void destroy_face(zarirevu::font_face* face) override { delete face; }
};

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

std::string commit_document(std::size_t size) {
    std::string text = "<!DOCTYPE html><html><body><style>.sha {color: #888} p {margin: 4px 0}</style>"
                       "<div class=header><span class=sha>703bc52e1f0a9d</span> "
                       "<span class=author>Maintainers &lt;maintainers@example.org&gt;</span> "
                       "<span class=date>Mon Dec 14 02:46:33 2026</span></div>\n";
    const std::string files = "<ul class=files><li><a href='velv:file src/a.cpp'>src/a.cpp</a> "
                              "<span class=added>+12</span> <span class=removed>-3</span></li></ul>\n";
    for (int i = 0; text.size() + 200 < size; ++i)
        text += i % 4 == 3 ? files : paragraph(i);
    return text + "</body></html>";
}

void parse_and_style(benchmark::State& state, std::size_t size) {
    const std::string text = commit_document(size);
    bench_factory fonts;
    for (auto _ : state) {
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

} // namespace

BENCHMARK_MAIN();
