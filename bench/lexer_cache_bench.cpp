// A compiled lexer from its cache form against compiling it: a synthetic syntax of 300 contexts
// with 12 rules each (pushes, pops, captures, a branch with its fail, and one pattern per context
// that only Oniguruma takes) is compiled with every program built anew, written, and read back
// whole. The summary gives the three times, the cache size and the ratio read / compile (goal:
// well below 1, since reading only compiles the Oniguruma patterns again).
#include "core/codec/byte_stream.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "text/syntax/lexer/lexer_encoding.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr size_t context_count = 300;
constexpr size_t rules_per_context = 12;

// Owns the texts the descriptions point at. salt makes every pattern new, so that no program is
// found in the process-wide cache.
struct synthetic_syntax {
    // A deque, so that kept texts never move.
    std::deque<std::string> texts;
    std::vector<LexerContextSpec> specs;

    explicit synthetic_syntax(uint64_t salt) {
        const auto keep = [&](std::string text) {
            texts.push_back(std::move(text));
            return substring(texts.back());
        };
        specs.resize(context_count);
        for (size_t c = 0; c < context_count; ++c) {
            LexerContextSpec& spec = specs[c];
            spec.name = keep(c == 0 ? "main" : "context_" + std::to_string(c));
            spec.meta_scope = keep("meta.c" + std::to_string(c % 17));
            spec.source = keep("Packages/Bench/bench.velvane-syntax");
            spec.position = static_cast<int32_t>(c);
            if (c == 0)
                spec.scope = keep("source.bench");
            for (size_t r = 0; r < rules_per_context; ++r) {
                const std::string tag =
                    "t" + std::to_string(salt) + "x" + std::to_string(c) + "y" + std::to_string(r);
                LexerPatternSpec rule;
                rule.scope = keep("entity.r" + std::to_string(r) + ".bench");
                switch (r % 6) {
                case 0:
                    rule.action = rule_push;
                    rule.pattern = keep("\\b" + tag + "\\(");
                    rule.targets = {&specs[(c + r + 1) % context_count]};
                    break;
                case 1:
                    rule.action = rule_pop;
                    rule.pattern = keep("\\)" + tag);
                    rule.pop_count = 1;
                    break;
                case 2:
                    rule.pattern = keep("(" + tag + ")\\s*(=)\\s*([0-9]+)");
                    rule.captures = {keep(""), keep("variable.bench"), keep("keyword.operator"),
                                     keep("constant.numeric")};
                    break;
                case 3:
                    rule.pattern = keep("(\\w)\\1" + tag);
                    break;
                case 4:
                    rule.action = r < 6 ? rule_branch : rule_fail;
                    rule.pattern = keep("(?=\\[" + tag + ")");
                    rule.branch_point = 1;
                    if (r < 6)
                        rule.targets = {&specs[(c + 1) % context_count], &specs[(c + 2) % context_count]};
                    break;
                default:
                    rule.pattern = keep("[a-z_][a-z0-9_]*" + tag + "|\"[^\"]*\"");
                    break;
                }
                spec.patterns.push_back(std::move(rule));
            }
        }
    }
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

uint64_t next_salt() {
    static uint64_t salt = 1;
    return salt++;
}

void BM_compile(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        synthetic_syntax syntax(next_salt());
        CompiledLexer lexer;
        state.ResumeTiming();
        compile_syntax(lexer, syntax.specs);
        benchmark::DoNotOptimize(lexer.contexts.data());
    }
}
BENCHMARK(BM_compile)->Unit(benchmark::kMillisecond);

void BM_write(benchmark::State& state) {
    synthetic_syntax syntax(next_salt());
    CompiledLexer lexer;
    compile_syntax(lexer, syntax.specs);
    for (auto _ : state) {
        binary_output_stream out;
        write_lexer(out, lexer);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_write)->Unit(benchmark::kMillisecond);

void BM_read(benchmark::State& state) {
    synthetic_syntax syntax(next_salt());
    CompiledLexer lexer;
    compile_syntax(lexer, syntax.specs);
    binary_output_stream out;
    write_lexer(out, lexer);
    const std::string bytes = out.view().to_string();
    for (auto _ : state) {
        CompiledLexer read;
        if (!read_lexer({substring(bytes), ""}, read).ok())
            state.SkipWithError("the cache did not read back");
        benchmark::DoNotOptimize(read.contexts.data());
    }
    state.counters["cache_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_read)->Unit(benchmark::kMillisecond);

// One pass of each with fresh programs, and the ratio.
void summary() {
    synthetic_syntax syntax(next_salt());
    CompiledLexer lexer;
    auto start = std::chrono::steady_clock::now();
    compile_syntax(lexer, syntax.specs);
    const double compile = seconds_since(start);
    binary_output_stream out;
    start = std::chrono::steady_clock::now();
    write_lexer(out, lexer);
    const double write = seconds_since(start);
    const std::string bytes = out.view().to_string();
    CompiledLexer read;
    start = std::chrono::steady_clock::now();
    const bool ok = read_lexer({substring(bytes), ""}, read).ok();
    const double reading = seconds_since(start);
    std::printf("lexer cache: %zu contexts, %zu bytes; compile %.2f ms, write %.2f ms, read %.2f ms%s; "
                "read / compile %.3f\n",
                context_count, bytes.size(), compile * 1e3, write * 1e3, reading * 1e3, ok ? "" : " (FAILED)",
                reading / compile);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    summary();
    benchmark::Shutdown();
    return 0;
}
