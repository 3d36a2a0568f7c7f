// The token storage on 10 MB of the project's own C++: loading in blocks at the end, single
// typed characters each followed by highlighting a 100-line window, one "/*" typed near the top,
// and row and column queries.
#include "core/text/substring.h"
#include "core/text/unicode.h"
#include "text/storage/model/token_storage.h"

#include "support/c_like_text.h"
#include "support/edit_timing.h"
#include "support/project_sources.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The position just after the count-th line feed at or after from (or the end).
int64_t lines_after(const std::u32string& text, int64_t from, int count) {
    size_t p = size_t(from);
    for (int i = 0; i < count && p < text.size(); ++i) {
        // In "a\nb\nc" from 0, a count of 1 finds the line feed at 1 and returns 2. A count of 5
        // runs out after the second line feed and returns the size, 5.
        p = text.find(U'\n', p);
        if (p == std::u32string::npos)
            return int64_t(text.size());
        // Steps past the line feed just found; without this the next search would stop at the same
        // one.
        ++p;
    }
    return int64_t(p);
}

// Where the line feeds stand while single non-line-feed characters are typed: a copy of the whole
// text moved on every keystroke would flush the caches just before each timed edit.
struct line_feed_positions {
    // Ascending, as both searches below need; typed shifts a whole tail by one and so keeps the
    // order.
    std::vector<int64_t> at;
    int64_t size = 0;

    explicit line_feed_positions(const std::u32string& text) : size(int64_t(text.size())) {
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == U'\n')
                at.push_back(int64_t(i));
    }
    // A line feed at the insertion point moves too, since the new character goes in before it:
    // with line feeds at 3 and 7, typing at 3 gives 4 and 8, while typing at 4 gives 3 and 8. The
    // character itself must not be a line feed, as none is added to the list.
    void typed(int64_t position) {
        for (auto it = std::lower_bound(at.begin(), at.end(), position); it != at.end(); ++it)
            ++*it;
        ++size;
    }
    // Gives the same answer as the free function above, from the positions alone. With line feeds
    // at 3, 7 and 12, two lines after position 4 end at the line feed at 12, so the result is 13.
    // The count must be at least 1, because 1 is taken from it unsigned.
    int64_t lines_after(int64_t from, int count) const {
        const size_t first = size_t(std::lower_bound(at.begin(), at.end(), from) - at.begin());
        const size_t last = first + size_t(count) - 1;
        return last < at.size() ? at[last] + 1 : size;
    }
};

void token_storage_edits(benchmark::State& state) {
    const std::u32string text = project_text();
    if (text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    constexpr size_t block = 64 * 1024;
    constexpr int edits = 2000;
    for (auto _ : state) {
        // A new storage for each iteration, so the load and arena figures start from nothing and
        // no edits carry over.
        c_like_loader loader;
        SP<Syntax> syntax = make_sp<Syntax>(&loader);
        TokenStorage storage(syntax);
        lexer_scratch scratch;

        const auto load_start = std::chrono::steady_clock::now();
        for (size_t at = 0; at < text.size(); at += block) {
            // The last block takes what is left: 150,000 code points go in as 65,536, 65,536 and
            // 18,928.
            const size_t n = std::min(block, text.size() - at);
            storage.insert(storage.size(), u32_range(text.data() + at, text.data() + at + n), scratch);
        }
        // Counts the highlighting of the whole text as loading, and lets the edits below start
        // from a fully highlighted text.
        storage.tokenise_to(storage.size());
        const double load_ms = microseconds(std::chrono::steady_clock::now() - load_start) / 1000.0;
        const size_t arena_after_load = storage.arena_bytes();

        // Starts equal to the storage's content and must follow each insertion, or the windows
        // would end at the wrong place.
        line_feed_positions line_feeds(text);
        std::mt19937 random(20261214);
        std::vector<double> times;
        std::vector<double> cpu_times;
        double insert_cpu = 0;
        times.reserve(edits);
        cpu_times.reserve(edits);
        const char32_t typed[] = U"abcxyz_(){};= 0129";
        for (int i = 0; i < edits; ++i) {
            // The added 1 lets a character also go in at the very end. The size is the current
            // one, which grows with each edit.
            const int64_t at = int64_t(random() % (line_feeds.size + 1));
            // The array ends in a zero character, which the subtraction keeps out of the draw.
            const char32_t c = typed[random() % (std::size(typed) - 1)];
            // Recorded ahead of the insertion, so that the window's end is a position in the text
            // as it will be afterwards, and ahead of both clocks, so that shifting the line feeds
            // is not timed.
            line_feeds.typed(at);
            const int64_t window_end = line_feeds.lines_after(at, 100);
            const double cpu_start = thread_cpu_microseconds();
            const auto start = std::chrono::steady_clock::now();
            storage.insert(at, u32_range(&c, &c + 1), scratch);
            // Measured from the same start as the whole edit, so the insertion's mean is a part of
            // the edit's mean CPU time and not an addition to it.
            insert_cpu += thread_cpu_microseconds() - cpu_start;
            // Asks for highlighting only as far as the window's end, so the edit is not charged
            // for the rest of the text.
            storage.tokenise_to(window_end);
            times.push_back(microseconds(std::chrono::steady_clock::now() - start));
            cpu_times.push_back(thread_cpu_microseconds() - cpu_start);
        }
        const size_t arena_after_edits = storage.arena_bytes();

        // One comment opener near the top turns everything after it into a comment.
        std::u32string mirror = storage.text(0, storage.size());
        // The start of the eleventh line. The text was read back from the storage because the
        // edits have changed it since loading.
        const int64_t top = lines_after(mirror, 0, 10);
        const std::u32string opener = U"/*";
        // The copy gets the opener first, so the window's end already allows for the two added
        // characters when the timed part uses it.
        mirror.insert(size_t(top), opener);
        const int64_t window_end = lines_after(mirror, top, 100);
        const auto opener_start = std::chrono::steady_clock::now();
        storage.insert(top, u32_range(opener), scratch);
        // Stops after 100 lines, so the time shows what the window costs although the change
        // reaches much further down.
        storage.tokenise_to(window_end);
        const double opener_us = microseconds(std::chrono::steady_clock::now() - opener_start);

        const spread wall = spread_of(times);
        const spread cpu = spread_of(cpu_times);
        state.counters["load_ms"] = load_ms;
        state.counters["edit_mean_us"] = wall.mean;
        state.counters["edit_p99_us"] = wall.p99;
        state.counters["edit_cpu_mean_us"] = cpu.mean;
        state.counters["edit_cpu_p99_us"] = cpu.p99;
        state.counters["opener_us"] = opener_us;
        state.counters["arena_load_bytes"] = double(arena_after_load);
        state.counters["arena_edit_bytes"] = double(arena_after_edits);
        std::printf("text %zu code points, %lld lines; load %.1f ms\n", text.size(),
                    (long long)storage.line_count(), load_ms);
        std::printf("%d edits, wall: mean %.1f us, p99 %.1f us, max %.1f us\n", edits, wall.mean, wall.p99,
                    wall.max);
        std::printf("%d edits, thread CPU: mean %.1f us, p99 %.1f us, max %.1f us\n", edits, cpu.mean,
                    cpu.p99, cpu.max);
        std::printf("of which the insertion itself: mean %.1f us\n", insert_cpu / edits);
        std::printf("\"/*\" near the top: %.1f us\n", opener_us);
        // The percentage is growth over the loaded size: 1,000,000 bytes rising to 1,020,000
        // prints +2.00%.
        std::printf("arena: %zu bytes after load, %zu after the edits (+%.2f%%)\n", arena_after_load,
                    arena_after_edits,
                    100.0 * double(arena_after_edits - arena_after_load) / double(arena_after_load));
    }
}

// One iteration already holds 2,000 edits, and the mean and p99 come from those; a further one
// would load everything again and overwrite the counters.
BENCHMARK(token_storage_edits)->Iterations(1)->Unit(benchmark::kMillisecond);

// Row and column queries on the loaded text, at seeded random positions and rows.
void token_storage_queries(benchmark::State& state) {
    const std::u32string text = project_text();
    if (text.empty()) {
        state.SkipWithError("no C++ sources found beside the benchmark");
        return;
    }
    c_like_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    TokenStorage storage(syntax);
    lexer_scratch scratch;
    storage.insert(0, u32_range(text), scratch);
    // Finishes the highlighting beforehand, so that none of it is left to fall into the query
    // times.
    storage.tokenise_to(storage.size());
    constexpr int queries = 20000;
    std::mt19937 random(20261215);
    // Positions and rows are drawn in advance, which keeps the random generator out of the timed
    // loops.
    std::vector<int64_t> positions(queries);
    std::vector<int32_t> rows(queries);
    for (int i = 0; i < queries; ++i) {
        // The end of the text counts as a valid position, hence the added 1; rows stop one below
        // the line count.
        positions[size_t(i)] = int64_t(random() % uint64_t(storage.size() + 1));
        rows[size_t(i)] = int32_t(random() % uint32_t(storage.line_count()));
    }
    for (auto _ : state) {
        int64_t sink = 0;
        auto start = std::chrono::steady_clock::now();
        for (const int64_t p : positions) {
            int32_t row, column, column16, column8;
            storage.row_col_units(p, row, column, column16, column8);
            // Adding up the results gives the calls a use, and DoNotOptimize below keeps the sum,
            // so the compiler cannot drop the loops.
            sink += row + column16 + column8;
        }
        // The whole loop is timed and divided, since a single call is too short for the clock:
        // 60,000 us over 20,000 queries is 3 us each.
        const double row_col_us = microseconds(std::chrono::steady_clock::now() - start) / queries;
        start = std::chrono::steady_clock::now();
        for (const int32_t row : rows)
            sink += storage.text_point(row, 40, true);
        const double text_point_us = microseconds(std::chrono::steady_clock::now() - start) / queries;
        benchmark::DoNotOptimize(sink);
        state.counters["row_col_units_us"] = row_col_us;
        state.counters["text_point_us"] = text_point_us;
        std::printf("row_col_units: %.3f us per call; text_point: %.3f us per call (goal: under 5 us)\n",
                    row_col_us, text_point_us);
    }
}

BENCHMARK(token_storage_queries)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
