// Patterns that cost a backtracking-free matcher the most, ours against Oniguruma on the same
// text: capture bookkeeping that grows with the text, look-around inside loops, long literals and
// deep look-ahead nesting. Each case compiles once and searches 100 KB (10 KB where named).
// Run one case per process under `/usr/bin/time -v` for its peak memory.
#include "core/text/substring.h"
#include "text/regex/match/match_scratch.h"
#include "text/regex/parse/regex_parser.h"
#include "text/regex/program/fast_regex.h"

#include <benchmark/benchmark.h>
#include <oniguruma.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Both engines get a pointer to the same row, so pattern and text are identical for a pair of
// benchmarks. The name becomes the part after "ours/" or "oniguruma/".
struct hostile_case {
    const char* name;
    std::string pattern;
    std::string text;
};

std::string repeat(const std::string& part, size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

// Each body consumes before it looks further ahead, so the lookaheads nest while the search runs.
std::string nested_lookaheads(size_t depth) {
    // A depth of 2 gives "(?=a(?=a))a". The inner look-ahead starts one character after the outer
    // one, so a depth of 1000 needs an 'a' at offsets 0 to 999 before the final "a" is tried at
    // offset 0.
    return repeat("(?=a", depth) + repeat(")", depth) + "a";
}

// The list is built on the first call and not changed afterwards. The registered benchmarks keep
// pointers to its elements, so nothing may be added to or removed from it later.
const std::vector<hostile_case>& cases() {
    static const std::vector<hostile_case> all = [] {
        const size_t kb100 = 100 * 1000;
        const size_t kb10 = 10 * 1000;
        std::vector<hostile_case> list;
        // The text has no 'b', so the search has to fail. At offset p the look-ahead captures the
        // 10,000 - p characters left, about 50 million characters over one pass of the loop if
        // each capture is walked afresh.
        list.push_back({"lookahead_capture_loop_10k", "(?:(?=(a+))a)*b", std::string(kb10, 'a')});
        list.push_back({"lookahead_capture_loop_100k", "(?:(?=(a+))a)*b", std::string(kb100, 'a')});
        list.push_back({"ten_thousand_groups_10k", repeat("(a)", 10000) + "b", std::string(kb10, 'a')});
        // With 10,000 characters only offset 0 leaves room for all the groups; with 100,000
        // offsets 0 to 90,000 do, and each of them fails on the final "b".
        list.push_back({"ten_thousand_groups_100k", repeat("(a)", 10000) + "b", std::string(kb100, 'a')});
        list.push_back({"lookahead_each_position", "(?=a*b)", std::string(kb100, 'a')});
        list.push_back({"negative_lookahead_loop", "(?:(?!a*b)a)*c", std::string(kb100, 'a')});
        // The pattern is as long as the text and differs from it in the last character only, so a
        // comparison at offset 0 can run through 99,999 equal characters before it fails.
        list.push_back({"long_literal", std::string(kb100 - 1, 'a') + "b", std::string(kb100, 'a')});
        // This is the one case whose pattern matches its text, at offset 0.
        list.push_back({"nested_lookaheads", nested_lookaheads(1000), std::string(kb100, 'a')});
        return list;
    }();
    return all;
}

// Compilation happens before the loop and is not timed. A refused pattern still runs the loop, but
// the short circuit on `compiled` skips the search, so its time means nothing without the label.
void bm_ours(benchmark::State& state, const hostile_case* c) {
    fast_regex regex;
    regex_parse_error error;
    const bool compiled = regex.compile(substring(c->pattern), 0, &error);
    match_scratch scratch;
    std::vector<regex_span> groups;
    for (auto _ : state) {
        const substring text(c->text);
        regex_span found{nullptr, nullptr};
        const bool matched = compiled && regex.match_captures_in(text, text, &found, &groups, scratch);
        benchmark::DoNotOptimize(matched);
    }
    const char* failure = scratch.failure();
    // Refusal is tested first, because no search has run then. A failure text from the scratch
    // comes next, which keeps a search that gave up from being read as a completed one.
    state.SetLabel(!compiled            ? "refused: " + error.message
                   : failure != nullptr ? std::string(failure)
                                        : "searched");
}

void bm_oniguruma(benchmark::State& state, const hostile_case* c) {
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF8};
    onig_initialize(encodings, 1);
    const auto* pattern = reinterpret_cast<const OnigUChar*>(c->pattern.data());
    OnigRegex regex = nullptr;
    OnigErrorInfo info;
    const int made = onig_new(&regex, pattern, pattern + c->pattern.size(), ONIG_OPTION_CAPTURE_GROUP,
                              ONIG_ENCODING_UTF8, ONIG_SYNTAX_RUBY, &info);
    OnigRegion* region = onig_region_new();
    const auto* text = reinterpret_cast<const OnigUChar*>(c->text.data());
    const auto* end = text + c->text.size();
    for (auto _ : state) {
        // The range argument equals the end of the text, so the search runs forward over all start
        // positions. A refused pattern yields -1, the value Oniguruma uses for no match, without
        // touching the null regex.
        const int at =
            made == ONIG_NORMAL ? onig_search(regex, text, end, text, end, region, ONIG_OPTION_NONE) : -1;
        benchmark::DoNotOptimize(at);
    }
    state.SetLabel(made == ONIG_NORMAL ? "compiled" : "refused");
    // The 1 frees the region structure itself as well as the arrays in it.
    onig_region_free(region, 1);
    if (regex != nullptr) {
        onig_free(regex);
    }
}

// The initialiser runs during static initialisation, so the benchmarks are registered before main
// starts. One fixed iteration makes each benchmark a single search, and the two name prefixes let
// a filter pick one engine and one case.
const bool registered = [] {
    for (const hostile_case& c : cases()) {
        benchmark::RegisterBenchmark((std::string("ours/") + c.name).c_str(), bm_ours, &c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("oniguruma/") + c.name).c_str(), bm_oniguruma, &c)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
