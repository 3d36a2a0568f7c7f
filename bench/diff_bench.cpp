// Line-diff engine on 100,000-line inputs: scattered edits, one repeated line, long runs of
// duplicates and two unrelated texts (where the cost limits decide).
#include "core/diff/diff_lines.h"
#include "core/diff/line_diff.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int line_count = 100000;

// Ends every line in a newline, the last one too, so neither text of a pair lacks its final
// newline.
std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Works on its own copy, so the caller's list stays the old text. Each position is drawn from the
// current size, since erasing and inserting change it; the list must not run empty, or the modulo
// would divide by zero, so keep edits well below the line count.
std::vector<std::string> scatter_edits(std::vector<std::string> lines, std::mt19937& random, int edits) {
    for (int e = 0; e < edits; ++e) {
        const size_t at = random() % lines.size();
        switch (random() % 3) {
        case 0:
            lines.erase(lines.begin() + long(at));
            break;
        case 1:
            lines.insert(lines.begin() + long(at), "inserted " + std::to_string(e));
            break;
        default:
            lines[at] = "changed " + std::to_string(e);
        }
    }
    return lines;
}

struct text_pair {
    std::string old_text;
    std::string new_text;
};

// Draws 100,000 lines from 50,000 possible numbers, so a line turns up about twice on average. The
// fixed seed gives the same texts in every run.
text_pair scattered() {
    std::mt19937 random(1);
    std::vector<std::string> lines;
    for (int i = 0; i < line_count; ++i)
        lines.push_back("line " + std::to_string(random() % 50000) + " of a large file");
    return {join(lines), join(scatter_edits(lines, random, 500))};
}

text_pair all_lines_equal() {
    std::mt19937 random(2);
    std::vector<std::string> lines(line_count, "same");
    std::vector<std::string> edited = lines;
    // Even steps insert "other" and odd ones "same", 250 of each, so the new text has 100,500
    // lines.
    for (int e = 0; e < 500; ++e)
        edited.insert(edited.begin() + long(random() % edited.size()), e % 2 ? "same" : "other");
    return {join(lines), join(edited)};
}

text_pair duplicate_runs() {
    std::mt19937 random(3);
    std::vector<std::string> lines;
    while (lines.size() < line_count) {
        // Each round adds 501 lines, so the size goes 0, 501, 1002 and so on: a multiple of 1002
        // on every other round, which gives blank lines, with "}" on the rounds between. The 200th
        // round ends the loop at 100,200 lines.
        lines.insert(lines.end(), 500, lines.size() % 1002 ? "}" : "");
        lines.push_back("unique " + std::to_string(lines.size()));
    }
    return {join(lines), join(scatter_edits(lines, random, 500))};
}

text_pair unrelated() {
    std::mt19937 random(4);
    std::vector<std::string> a, b;
    // With only 20 distinct lines, each one has some 5,000 equals on the other side, so matches
    // abound although the two orders are unrelated.
    for (int i = 0; i < line_count; ++i) {
        a.push_back("token " + std::to_string(random() % 20));
        b.push_back("token " + std::to_string(random() % 20));
    }
    return {join(a), join(b)};
}

// Adds up the span sizes and keeps none of the text, so storing the patch doesn't weigh on the
// timing.
int count_bytes(void* data, const text_span* buffers, int count) {
    for (int i = 0; i < count; ++i)
        *static_cast<int64_t*>(data) += buffers[i].size;
    return 0;
}

// The program's patch-text settings: 3 lines of context and 3 of inter-hunk context.
void run_patch_diff(benchmark::State& state, const text_pair& texts) {
    line_diff_emit_config config;
    config.context_lines = 3;
    config.inter_hunk_context = 3;
    for (auto _ : state) {
        int64_t bytes = 0;
        const int status = compute_line_diff({texts.old_text.data(), int64_t(texts.old_text.size())},
                                             {texts.new_text.data(), int64_t(texts.new_text.size())}, 0,
                                             config, {&bytes, count_bytes});
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_scattered_edits(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles on an
    // iteration count; the texts are built once, outside the timed loop.
    static const text_pair texts = scattered();
    run_patch_diff(state, texts);
}
void BM_all_lines_equal(benchmark::State& state) {
    static const text_pair texts = all_lines_equal();
    run_patch_diff(state, texts);
}
void BM_long_duplicate_runs(benchmark::State& state) {
    static const text_pair texts = duplicate_runs();
    run_patch_diff(state, texts);
}
void BM_unrelated_texts(benchmark::State& state) {
    static const text_pair texts = unrelated();
    run_patch_diff(state, texts);
}
// The line hunks the diff views and blame use, on the hardest of the inputs.
void BM_diff_lines_unrelated_texts(benchmark::State& state) {
    static const text_pair texts = unrelated();
    for (auto _ : state)
        benchmark::DoNotOptimize(diff_lines(texts.old_text, texts.new_text, false).size());
}

BENCHMARK(BM_scattered_edits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_all_lines_equal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_long_duplicate_runs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_unrelated_texts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_diff_lines_unrelated_texts)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
