// Scoring 100,000 synthetic paths against 3-character queries, one core: the inner loop of every
// quick panel. Each iteration scores all paths once; ms per iteration is ms per 100,000 paths.
// The filter benchmarks run one whole keystroke: parsing the query with its transpositions,
// scoring every entry and sorting the matches.
#include "core/memory/memory_arena.h"
#include "core/text/fuzzy_match.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/controls/match/filter_query.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

// Two groups of benchmarks run over one generated set of paths. score_paths calls fuzzy_score
// directly with a cost for each byte, either all zero or rising along the path. filter_entries
// goes through filter_query and the entries that entries() makes from the same paths, then sorts
// what matched. Both sets are static and built on first use, before a timed loop starts. The
// matched counter shows how much of the set a query hit, which helps when comparing times.
constexpr size_t path_count = 100000;

// The three vectors run in parallel: index i names one path and its two cost arrays. Each cost
// array must be as long as its path in bytes, because fuzzy_score receives only a pointer to the
// costs and no length.
struct path_set {
    std::vector<std::string> paths;
    std::vector<std::vector<int8_t>> zero_costs;
    std::vector<std::vector<int8_t>> ramp_costs;
};

// Directory and file names from syllables without q, x or z, in mixed case, at depths 1 to 8.
std::string name(std::mt19937& random) {
    static const char* const syllables[] = {"ta", "ren", "mo", "li",  "sa",   "ve",   "con", "tro", "ler",
                                            "in", "de",  "pa", "net", "work", "view", "Ma",  "Git", "Re"};
    std::string out;
    const int parts = 1 + int(random() % 3);
    for (int i = 0; i < parts; ++i) {
        std::string s = syllables[random() % std::size(syllables)];
        // About one syllable in four gets a capital, so that case folding has work to do.
        if (random() % 4 == 0)
            s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
        out += s;
    }
    return out;
}

const path_set& paths() {
    static const path_set set = [] {
        static const char* const extensions[] = {".cpp", ".h", ".txt", ".md", ".json", ".py"};
        path_set s;
        // The fixed seed makes a given build produce the same paths on every run, so its matched
        // counts can be compared.
        std::mt19937 random(1234);
        std::vector<std::string> directories;
        for (int i = 0; i < 400; ++i) {
            // The depth counts the file itself, so depth 3 gives two folders and depth 1 gives an
            // empty prefix.
            const int depth = 1 + int(random() % 8);
            std::string d;
            for (int k = 0; k < depth - 1; ++k)
                d += name(random) + "/";
            directories.push_back(d);
        }
        for (size_t i = 0; i < path_count; ++i) {
            std::string p = directories[random() % directories.size()] + name(random) +
                            extensions[random() % std::size(extensions)];
            // A few rare letters, so that a rare query has something to find.
            if (i % 97 == 0)
                p += "_qz";
            // This builds a vector of p.size() zeros in place, not a vector of two elements.
            s.zero_costs.emplace_back(p.size(), 0);
            std::vector<int8_t> ramp(p.size());
            // The cost is -60 at byte 0, 0 at byte 30 and 126 at byte 93. From byte 94 on it would
            // be 128 or more, which does not fit in int8_t, so it is held at 127.
            for (size_t k = 0; k < p.size(); ++k)
                ramp[k] = int8_t(std::clamp(-60 + 2 * int(k), -128, 127));
            s.ramp_costs.push_back(std::move(ramp));
            // The path is moved last, since both cost arrays take their length from it.
            s.paths.push_back(std::move(p));
        }
        return s;
    }();
    return set;
}

void score_paths(benchmark::State& state, const char32_t* query, bool ramp) {
    const path_set& s = paths();
    const std::u32string pattern = query;
    const auto& costs = ramp ? s.ramp_costs : s.zero_costs;
    int64_t matched = 0;
    for (auto _ : state) {
        // Starting again from zero makes the counter report one pass over the paths, not the sum
        // of all iterations.
        matched = 0;
        for (size_t i = 0; i < s.paths.size(); ++i) {
            const std::string& p = s.paths[i];
            const int32_t score = fuzzy_score(pattern.data(), pattern.data() + pattern.size(), p.data(),
                                              p.data() + p.size(), costs[i].data(), fuzzy_fold_case);
            matched += score != no_match;
            benchmark::DoNotOptimize(score);
        }
    }
    state.counters["matched"] = double(matched);
}

struct entry_set {
    memory_arena arena{1 << 16, 1 << 22};
    std::vector<filter_entry> entries;
};

// Built once, outside the timed loops, as a list builds its entries once.
const entry_set& entries() {
    static const entry_set* set = [] {
        // The set is never deleted, so the entries and their arena last as long as the process.
        auto* s = new entry_set;
        for (const std::string& p : paths().paths) {
            filter_entry entry;
            make_filter_entry(entry, p, s->arena, true);
            s->entries.push_back(entry);
        }
        return s;
    }();
    return *set;
}

// Sorting moves these eight-byte pairs and leaves the entries where they are; index leads back to
// the entry.
struct ranked {
    int32_t score;
    uint32_t index;
};

// CPU time of this thread, as the CPU column counts it: other load on the core does not count.
double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The room for a match on every entry is reserved ahead of the loop, and clear() keeps that
// capacity, so collecting matches does not allocate while timed.
void filter_entries(benchmark::State& state, const char* filter) {
    const entry_set& s = entries();
    std::vector<ranked> matches;
    matches.reserve(s.entries.size());
    double scoring_seconds = 0;
    for (auto _ : state) {
        const double start = thread_seconds();
        const filter_query query = parse_filter_query(filter, true, true);
        matches.clear();
        for (uint32_t i = 0; i < s.entries.size(); ++i) {
            const int32_t score = query.score_entry(s.entries[i], 0);
            if (score != no_match)
                matches.push_back({score, i});
        }
        // The sum stops before the sort, so parse_and_score_cpu_ms leaves sorting out while the
        // benchmark's own time includes it. With 0.12 seconds summed over 10 iterations the
        // counter shows 12 ms.
        scoring_seconds += thread_seconds() - start;
        // Lower scores come first. Matches were added by rising index and the sort is stable, so
        // equal scores keep the order of the entries.
        std::stable_sort(matches.begin(), matches.end(),
                         [](const ranked& a, const ranked& b) { return a.score < b.score; });
        benchmark::DoNotOptimize(matches.data());
    }
    const double iterations = double(state.iterations());
    state.counters["matched"] = double(matches.size());
    state.counters["parse_and_score_cpu_ms"] = scoring_seconds * 1000 / iterations;
}

} // namespace

BENCHMARK_CAPTURE(filter_entries, common_letters, "ent")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filter_entries, file_prefix, "con")->Unit(benchmark::kMillisecond);
// The letters q and z occur only in the added suffix, so at most 1,031 paths can match all three
// letters.
BENCHMARK_CAPTURE(filter_entries, rare_letter, "aqz")->Unit(benchmark::kMillisecond);
// An x comes only from .txt and a y only from .py, so no path holds both, in whatever order the
// letters are tried. The second argument merely names the benchmark and is not the no_match
// constant.
BENCHMARK_CAPTURE(filter_entries, no_match, "xyz")->Unit(benchmark::kMillisecond);

// These queries are UTF-32 literals because score_paths hands them to fuzzy_score without any
// parsing.
BENCHMARK_CAPTURE(score_paths, common_letters_zero, U"ent", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(score_paths, common_letters_ramp, U"ent", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(score_paths, file_prefix_zero, U"con", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(score_paths, file_prefix_ramp, U"con", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(score_paths, rare_letter_zero, U"aqz", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(score_paths, rare_letter_ramp, U"aqz", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(score_paths, no_match_zero, U"xyz", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(score_paths, no_match_ramp, U"xyz", true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
