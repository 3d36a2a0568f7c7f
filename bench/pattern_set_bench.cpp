// Pattern sets in the lexer's loop over 1 MB of the project's own C++: the contexts of a small
// C-family syntax, each compiled as a pattern set, searched line by line (search from the
// position, take the winner, push or pop its context, move past it). Normal sets (our engine
// first, Oniguruma for what it refuses) run against Oniguruma-only sets; both must yield the same
// winners. The summary gives MB/s, the ratio of the times (goal: at most 1.0), the cold compile
// time and a second compile that finds every program in the process-wide cache.
#include "core/text/unicode.h"
#include "text/regex/match/match_scratch.h"
#include "text/syntax/lexer/pattern_set.h"

#include "support/project_sources.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A rule of the fixture syntax: its pattern, and the context it pushes (or -1 to pop, -2 for none).
struct fixture_rule {
    const char* pattern;
    int target;
};

constexpr int none = -2;
constexpr int pop = -1;

// Contexts: 0 main, 1 block comment, 2 string, 3 raw string, 4 preprocessor line. The comment's
// repeated-word rule needs a back-reference, which only Oniguruma takes.
const std::vector<std::vector<fixture_rule>> fixture_syntax = {
    {
        {R"(//.*$)", none},
        {R"(/\*)", 1},
        {R"re(R"([^(\s\\]*)\()re", 3},
        {R"(")", 2},
        {R"('(?:\\.|[^'\\\n])+')", none},
        {R"(^\s*#\s*(?:include|define|undef|ifdef|ifndef|if|elif|else|endif|pragma)\b)", 4},
        {R"(\b(?:if|else|for|while|do|switch|case|default|break|continue|return|goto)\b)", none},
        {R"(\b(?:class|struct|union|enum|namespace|template|typename|using|typedef)\b)", none},
        {R"(\b(?:public|private|protected|virtual|override|final|friend|explicit|inline|static)\b)", none},
        {R"(\b(?:const|constexpr|mutable|volatile|thread_local)\b)", none},
        {R"(\b(?:void|bool|char|char32_t|short|int|long|float|double|signed|unsigned|auto)\b)", none},
        {R"(\b(?:u?int(?:8|16|32|64)_t|size_t|ptrdiff_t|uintptr_t)\b)", none},
        {R"(\b(?:true|false|nullptr|this)\b)", none},
        {R"(\b(?:static_cast|reinterpret_cast|const_cast|dynamic_cast)\b)", none},
        {R"(\b0[xX][0-9a-fA-F']+[uUlL]*\b)", none},
        {R"(\b\d[\d']*(?:\.\d*)?(?:[eE][+-]?\d+)?[uUlLfF]*\b)", none},
        {R"(\b[A-Za-z_]\w*(?=\s*\())", none},
        {R"(::|->|[-+*/%=<>!&|^~?:]=?)", none},
        {R"([{}()\[\];,.])", none},
    },
    {
        {R"(\*/)", pop},
        {R"(\b(?:TODO|FIXME|NOTE)\b)", none},
        {R"(\b(\w+)\s+\1\b)", none},
    },
    {
        {R"(")", pop},
        {R"(\\(?:[abfnrtv\\'"?]|x[0-9a-fA-F]+|[0-7]{1,3}|u[0-9a-fA-F]{4}))", none},
        {R"(%[-+ #0]*\d*(?:\.\d+)?[diouxXeEfgGcsp])", none},
    },
    {
        {R"re(\)([^(\s\\]*)")re", pop},
    },
    {
        {R"($)", pop},
        {R"(<[^>\n]*>)", none},
        {R"("[^"\n]*")", none},
        {R"(\\$)", none},
    },
};

std::vector<pattern_entry> context_entries(const std::vector<fixture_rule>& rules) {
    std::vector<pattern_entry> out;
    for (const fixture_rule& rule : rules)
        out.push_back({rule.pattern, rule.target == none ? 1u : 0u, -1});
    return out;
}

struct compiled_syntax {
    pattern_caches caches;
    std::vector<pattern_set> sets;
};

void compile_fixture(compiled_syntax& out, bool oniguruma_only) {
    out.sets.resize(fixture_syntax.size());
    for (size_t i = 0; i < fixture_syntax.size(); ++i)
        out.sets[i].compile(context_entries(fixture_syntax[i]), oniguruma_only, out.caches);
}

const std::u32string& subject() {
    static const std::u32string text = [] {
        std::string source = read_project_sources(1 << 20);
        source.resize(std::min<size_t>(source.size(), 1 << 20));
        return utf8_to_utf32(source);
    }();
    return text;
}

// The lexer's loop; returns a digest of the winners (context, pattern, start) so runs compare.
uint64_t lex(compiled_syntax& syntax, const std::u32string& text) {
    match_scratch scratch;
    std::vector<int> stack = {0};
    std::vector<regex_span32> groups;
    const std::vector<uint32_t> no_exclusions;
    uint64_t digest = 1469598103934665603ull;
    uint32_t generation = 0;
    const char32_t* begin = text.data();
    const char32_t* end = begin + text.size();
    for (const char32_t* line = begin; line < end;) {
        const char32_t* line_end = std::find(line, end, U'\n');
        const char32_t* next_line = line_end < end ? line_end + 1 : end;
        ++generation;
        const char32_t* at = line;
        while (at <= line_end) {
            const int context = stack.back();
            regex_span32 match{};
            const int32_t winner = syntax.sets[size_t(context)].search(
                scratch, generation, at, line_end, line, line_end, &match, &groups, no_exclusions, at);
            if (winner < 0)
                break;
            digest = (digest ^
                      (uint64_t(context) << 40 ^ uint64_t(winner) << 32 ^ uint64_t(match.first - begin))) *
                     1099511628211ull;
            const int target = fixture_syntax[size_t(context)][size_t(winner)].target;
            if (target == pop && stack.size() > 1)
                stack.pop_back();
            else if (target >= 0)
                stack.push_back(target);
            at = match.second > at ? match.second : at + 1;
        }
        line = next_line;
    }
    return digest;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void pattern_sets_in_the_lexer_loop(benchmark::State& state, bool oniguruma_only) {
    compiled_syntax syntax;
    compile_fixture(syntax, oniguruma_only);
    const std::u32string& text = subject();
    for (auto _ : state)
        benchmark::DoNotOptimize(lex(syntax, text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void normal_sets(benchmark::State& state) {
    pattern_sets_in_the_lexer_loop(state, false);
}
void oniguruma_only_sets(benchmark::State& state) {
    pattern_sets_in_the_lexer_loop(state, true);
}
BENCHMARK(normal_sets)->Unit(benchmark::kMillisecond);
BENCHMARK(oniguruma_only_sets)->Unit(benchmark::kMillisecond);

// The best of a few runs, since the machine may be shared.
double best_time(compiled_syntax& syntax, const std::u32string& text, uint64_t& digest) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        digest = lex(syntax, text);
        best = std::min(best, seconds_since(start));
    }
    return best;
}

void print_summary() {
    const auto cold_start = std::chrono::steady_clock::now();
    compiled_syntax normal;
    compile_fixture(normal, false);
    const double cold = seconds_since(cold_start);
    const auto warm_start = std::chrono::steady_clock::now();
    compiled_syntax again;
    compile_fixture(again, false);
    const double warm = seconds_since(warm_start);
    compiled_syntax oniguruma;
    compile_fixture(oniguruma, true);

    const std::u32string& text = subject();
    uint64_t normal_digest = 0;
    uint64_t oniguruma_digest = 0;
    const double normal_time = best_time(normal, text, normal_digest);
    const double oniguruma_time = best_time(oniguruma, text, oniguruma_digest);
    const double megabytes = double(text.size()) / double(1 << 20);
    std::printf("pattern sets over %.2f MB of the project's C++ (%zu contexts)\n", megabytes,
                fixture_syntax.size());
    std::printf("  normal sets:        %8.2f MB/s\n", megabytes / normal_time);
    std::printf("  Oniguruma-only:     %8.2f MB/s\n", megabytes / oniguruma_time);
    std::printf("  ratio (normal / Oniguruma-only time): %.3f (goal: at most 1.0)\n",
                normal_time / oniguruma_time);
    std::printf("  winners agree:      %s\n", normal_digest == oniguruma_digest ? "yes" : "NO");
    std::printf("  cold compile:       %.3f ms\n", cold * 1e3);
    std::printf("  second compile:     %.3f ms (programs from the process-wide cache)\n", warm * 1e3);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    print_summary();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
