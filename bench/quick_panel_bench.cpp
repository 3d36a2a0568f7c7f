// A quick panel over 50,000 paths: "src/ma" typed a character at a time (each keystroke refines the
// previous ranking) against ranking every entry for each keystroke, on one worker, two and all of
// them; and the ranking's radix sort against std::stable_sort on the same scores. The counter
// ms_per_key is the time of one keystroke; the iteration times include the panel's other work.
#include "core/concurrency/task_scheduler.h"
#include "core/memory/memory_arena.h"
#include "core/text/fuzzy_match.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/controls/match/filter_ranking.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t path_count = 50000;
const char* const typed = "src/ma";
// Does not extend "src/ma": the whole list is ranked again.
const char* const other_text = "main";

struct entry_set {
    memory_arena arena{1 << 20, 1 << 24};
    std::vector<filter_entry> entries;
};

const entry_set& entries() {
    static entry_set* set = [] {
        static const char* const tops[] = {"src", "lib", "tests", "docs", "tools", "third_party", "bench"};
        static const char* const syllables[] = {"ma",  "in",  "core", "ui",  "net", "sto", "re", "view",
                                                "con", "tro", "ler",  "Git", "Map", "pa",  "th", "ex"};
        static const char* const extensions[] = {".cpp", ".h", ".md", ".txt", ".json", ".py"};
        auto* s = new entry_set;
        std::mt19937 random(50000);
        const auto word = [&] {
            std::string w;
            for (int i = 0, n = 1 + int(random() % 3); i < n; ++i)
                w += syllables[random() % std::size(syllables)];
            return w;
        };
        for (size_t i = 0; i < path_count; ++i) {
            std::string path = tops[random() % std::size(tops)];
            for (int d = 0, depth = int(random() % 4); d < depth; ++d)
                path += "/" + word();
            path += "/" + word() + extensions[random() % std::size(extensions)];
            filter_entry e;
            make_filter_entry(e, path, s->arena, true);
            s->entries.push_back(e);
        }
        return s;
    }();
    return *set;
}

// Schedulers live as long as the process.
task_scheduler* scheduler_for(int64_t workers) {
    static task_scheduler* two = new task_scheduler(2);
    if (workers == 1)
        return nullptr;
    if (workers == 2)
        return two;
    return &global_task_scheduler();
}

void set_workers_label(benchmark::State& state) {
    const int64_t workers = state.range(0);
    state.SetLabel(workers == 1   ? "1 worker"
                   : workers == 2 ? "2 workers"
                                  : std::to_string(global_task_scheduler().worker_count()) + " workers");
}

double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Each iteration types "src/ma" from an empty field, one refinement per character, then a text
// that is no extension of it (ranked from scratch). ms_per_key is the mean of the six typed keys,
// ms_other_text the last one.
void BM_type_refining(benchmark::State& state) {
    filter_ranking ranking(entries().entries);
    ranking.scheduler = scheduler_for(state.range(0));
    const std::string text = typed;
    double typed_ms = 0, other_ms = 0;
    for (auto _ : state) {
        ranking.refine("");
        for (size_t n = 1; n <= text.size(); ++n) {
            const auto start = std::chrono::steady_clock::now();
            ranking.refine(text.substr(0, n));
            typed_ms += elapsed_ms(start);
        }
        const auto start = std::chrono::steady_clock::now();
        ranking.refine(other_text);
        other_ms += elapsed_ms(start);
        benchmark::DoNotOptimize(ranking.ranked_count());
    }
    state.counters["ms_per_key"] =
        benchmark::Counter(typed_ms / double(text.size()), benchmark::Counter::kAvgIterations);
    state.counters["ms_other_text"] = benchmark::Counter(other_ms, benchmark::Counter::kAvgIterations);
    set_workers_label(state);
}

// The same keystrokes, each ranking the whole list.
void BM_type_recalculating(benchmark::State& state) {
    filter_ranking ranking(entries().entries);
    ranking.scheduler = scheduler_for(state.range(0));
    const std::string text = typed;
    double typed_ms = 0;
    for (auto _ : state) {
        for (size_t n = 1; n <= text.size(); ++n) {
            ranking.refine(text.substr(0, n));
            const auto start = std::chrono::steady_clock::now();
            ranking.recalculate();
            typed_ms += elapsed_ms(start);
        }
        benchmark::DoNotOptimize(ranking.ranked_count());
    }
    state.counters["ms_per_key"] =
        benchmark::Counter(typed_ms / double(text.size()), benchmark::Counter::kAvgIterations);
    set_workers_label(state);
}

// The scores of "s" (most paths match, with many equal scores) and "src/ma" (few match) over the
// whole list, in entry order, as a full ranking sorts them.
std::vector<ranked_entry> scores_for(const char* text) {
    filter_ranking ranking(entries().entries);
    ranking.refine(text);
    const filter_query& query = ranking.query();
    std::vector<ranked_entry> slots;
    for (size_t i = 0; i < path_count; ++i)
        slots.push_back({query.score_entry(entries().entries[i], 0), int32_t(i)});
    return slots;
}

const char* const sort_texts[] = {"s", "src/ma"};

void BM_radix_sort(benchmark::State& state) {
    const std::vector<ranked_entry> scores = scores_for(sort_texts[state.range(0)]);
    std::vector<ranked_entry> slots(scores.size()), scratch(scores.size());
    for (auto _ : state) {
        state.PauseTiming();
        slots = scores;
        state.ResumeTiming();
        radix_sort_ranked(slots.data(), scratch.data(), slots.size(), true);
        benchmark::DoNotOptimize(slots.data());
    }
    state.SetLabel(sort_texts[state.range(0)]);
}

void BM_stable_sort(benchmark::State& state) {
    const std::vector<ranked_entry> scores = scores_for(sort_texts[state.range(0)]);
    std::vector<ranked_entry> slots(scores.size());
    for (auto _ : state) {
        state.PauseTiming();
        slots = scores;
        state.ResumeTiming();
        std::stable_sort(slots.begin(), slots.end(),
                         [](const ranked_entry& a, const ranked_entry& b) { return a.score < b.score; });
        benchmark::DoNotOptimize(slots.data());
    }
    state.SetLabel(sort_texts[state.range(0)]);
}

BENCHMARK(BM_type_refining)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_type_recalculating)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_radix_sort)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stable_sort)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
