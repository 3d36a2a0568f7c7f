// Text layout on 10 MB of the project's C++ in DejaVu Sans Mono, wrapped at 100 columns: the first
// full layout, one typed character with its layout pass, position and point mapping at random
// places, one 1280 x 800 band walk in a 100,000-line text, and the band walk that paints the first
// screen of a 240 KB commit message written as one line (with and without spaces); and a minified
// script of 3.4 MB on one unwrapped line, made into a storage from its unlexed pieces as a diff
// pane makes it, laid out and its first screen painted.
#include "platform/font/font_lookup.h"
#include "render/text/cached_char_advance.h"
#include "render/text/px_unicode_font.h"
#include "text/storage/layout/layout_walks.h"
#include "text/view/render/unicode_layout_font.h"

#include "support/c_like_text.h"
#include "support/edit_timing.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>
#include <random>

namespace {

struct laid_out_text {
    c_like_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    TokenStorage storage{syntax};
    lexer_scratch scratch;
    std::unique_ptr<px_font> record = std::make_unique<px_font>();
    std::unique_ptr<px_unicode_font> font;
    std::unique_ptr<unicode_layout_font> measure;
    layout_params params;
    int32_t index = -1;
    double first_layout_ms = 0;

    explicit laid_out_text(const std::u32string& text) {
        record->name = "DejaVu Sans Mono";
        record->size = 13;
        record->flags = font_option::directwrite;
        record->use_count = 2;
        record->font = create_direct_write_font("DejaVu Sans Mono", record->size, record->flags);
        font = std::make_unique<px_unicode_font>(*record, 0);
        measure = std::make_unique<unicode_layout_font>(*font);
        const float space = cached_char_advance(*font, ' ');
        params.font = measure.get();
        params.tab_width = 4 * space;
        params.wrap_width = 100 * space;
        params.indent_wrapped_lines = 1;
        storage.insert(0, u32_range(text), scratch);
        storage.tokenise_to(storage.size());
        const auto start = std::chrono::steady_clock::now();
        index = storage.register_layout(params).index();
        first_layout_ms = microseconds(std::chrono::steady_clock::now() - start) / 1000.0;
    }
};

struct counting_walk : walk_sink {
    void text(const line_layout&, const char32_t*, uint32_t, int64_t, double, double) override { ++pieces; }
    int64_t pieces = 0;
};

void report(benchmark::State& state, const char* name, const std::vector<double>& times) {
    const spread s = spread_of(times);
    state.counters[std::string(name) + "_mean_us"] = s.mean;
    state.counters[std::string(name) + "_p99_us"] = s.p99;
}

void text_layout(benchmark::State& state) {
    const std::u32string text = project_text();
    if (text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    for (auto _ : state) {
        laid_out_text big(text);
        state.counters["first_layout_ms"] = big.first_layout_ms;
        std::mt19937 random(20261215);

        std::vector<double> typing;
        std::vector<double> without_layout;
        std::vector<double> nodes;
        const char32_t typed[] = U"abcxyz_(){};= 0129";
        for (int i = 0; i < 1000; ++i) {
            const int64_t at = int64_t(random() % uint64_t(big.storage.size() + 1));
            const char32_t c[] = {typed[random() % (std::size(typed) - 1)], 0};
            const uint64_t laid_out = big.storage.nodes_laid_out;
            const auto start = std::chrono::steady_clock::now();
            big.storage.insert(at, u32_range(c, c + 1), big.scratch);
            big.storage.lay_out_dirty();
            typing.push_back(microseconds(std::chrono::steady_clock::now() - start));
            nodes.push_back(double(big.storage.nodes_laid_out - laid_out));
        }
        report(state, "keystroke", typing);
        state.counters["keystroke_nodes_mean"] = spread_of(nodes).mean;
        state.counters["keystroke_nodes_max"] = spread_of(nodes).max;

        // Lexing left behind by the typing is not the mapping's cost.
        big.storage.tokenise_to(big.storage.size());
        std::vector<double> to_point;
        std::vector<double> to_text;
        const double height = big.storage.layout_extent(big.index).y;
        for (int i = 0; i < 2000; ++i) {
            const int64_t at = int64_t(random() % uint64_t(big.storage.size() + 1));
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(big.storage.text_to_layout(big.index, at));
            to_point.push_back(microseconds(std::chrono::steady_clock::now() - start));
            const layout_point point{double(random() % 1000), double(random() % uint64_t(height))};
            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(big.storage.layout_to_text(big.index, point, 0));
            to_text.push_back(microseconds(std::chrono::steady_clock::now() - start));
        }
        report(state, "text_to_layout", to_point);
        report(state, "layout_to_text", to_text);
    }
}
BENCHMARK(text_layout)->Iterations(1)->Unit(benchmark::kMillisecond);

void band_walk_100k_lines(benchmark::State& state) {
    std::u32string text = project_text();
    size_t lines = 0;
    size_t cut = 0;
    while (lines < 100000 && (cut = text.find(U'\n', cut)) != std::u32string::npos) {
        ++cut;
        ++lines;
    }
    text.resize(std::min(cut, text.size()));
    laid_out_text file(text);
    const double height = file.storage.layout_extent(file.index).y;
    std::mt19937 random(20261216);
    std::vector<double> walks;
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i) {
            const double top = double(random() % uint64_t(std::max(1.0, height - 800)));
            counting_walk sink;
            const auto start = std::chrono::steady_clock::now();
            band_walk(file.storage, file.index, {top, top + 800, true}, sink);
            walks.push_back(microseconds(std::chrono::steady_clock::now() - start));
            benchmark::DoNotOptimize(sink.pieces);
        }
    }
    report(state, "band_walk", walks);
    state.counters["lines"] = double(lines);
}
BENCHMARK(band_walk_100k_lines)->Iterations(1)->Unit(benchmark::kMillisecond);

// A message pasted or generated as one line wraps into thousands of rows inside the same nodes; a
// paint of its first screen walks the band at the top.
void band_walk_one_long_line(benchmark::State& state) {
    std::u32string text;
    if (state.range(0) == 0) {
        text.assign(240 * 1024, U'x');
    } else {
        for (int i = 0; text.size() < 240 * 1024; ++i)
            text += U"word" + std::u32string(1, char32_t(U'0' + i % 10)) + U" ";
    }
    laid_out_text file(text);
    std::vector<double> walks;
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            counting_walk sink;
            const auto start = std::chrono::steady_clock::now();
            band_walk(file.storage, file.index, {0, 800, true}, sink);
            walks.push_back(microseconds(std::chrono::steady_clock::now() - start));
            benchmark::DoNotOptimize(sink.pieces);
        }
    }
    report(state, "first_screen_walk", walks);
}
BENCHMARK(band_walk_one_long_line)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A line this long is not lexed: its pieces are cut as the lexer cuts an unlexed line, and the
// storage is made from them as a diff pane makes it. The time is the main thread's for showing it:
// the storage, the layout and the walk that paints the first 1,200 columns of its first row.
void one_minified_line_3_4mb(benchmark::State& state) {
    std::u32string text;
    for (int i = 0; text.size() < size_t(smoke_or(34, 3400)) * 1000; ++i) {
        const std::string statement = "var a" + std::to_string(i) + "=b(c." + std::to_string(i % 997) + ");";
        text.append(statement.begin(), statement.end());
    }
    c_like_loader loader;
    const SP<Syntax> syntax = make_sp<Syntax>(&loader);
    std::vector<token_run> runs;
    cut_token_pieces(text.data(), text.data() + text.size(), nullptr, runs);
    laid_out_text fonts(U"");
    layout_params params = fonts.params;
    params.wrap_width = std::numeric_limits<float>::max();
    std::vector<double> storage_ms, layout_ms, paint_ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::unique_ptr<TokenStorage> storage =
            TokenStorage::create_from_runs(syntax, runs.data(), runs.size());
        storage_ms.push_back(microseconds(std::chrono::steady_clock::now() - start) / 1000.0);
        start = std::chrono::steady_clock::now();
        const int32_t index = storage->register_layout(params).index();
        benchmark::DoNotOptimize(storage->layout_extent(index));
        layout_ms.push_back(microseconds(std::chrono::steady_clock::now() - start) / 1000.0);
        start = std::chrono::steady_clock::now();
        counting_walk sink;
        layout_band band{0, 800, true};
        band.left = 0;
        band.right = 1200;
        band_walk(*storage, index, band, sink);
        paint_ms.push_back(microseconds(std::chrono::steady_clock::now() - start) / 1000.0);
        benchmark::DoNotOptimize(sink.pieces);
    }
    state.counters["storage_ms"] = spread_of(storage_ms).mean;
    state.counters["layout_ms"] = spread_of(layout_ms).mean;
    state.counters["first_screen_ms"] = spread_of(paint_ms).mean;
}
BENCHMARK(one_minified_line_3_4mb)->Iterations(smoke_or(1, 3))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
