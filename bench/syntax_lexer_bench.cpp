// The line lexer with the tests' C-family syntax: 1 MB of the project's own sources lexed line by
// line, against the same syntax with every pattern set on Oniguruma alone; and the token storage's
// typing loop (single characters, each followed by highlighting a 100-line window) on that syntax.
#include "core/fs/default_file_system.h"
#include "core/text/unicode.h"
#include "text/storage/model/token_storage.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/lexer/compiled_lexer.h"
#include "text/syntax/lexer/lexer_contexts.h"
#include "text/syntax/resolve/resolve_syntax.h"
#include "text/syntax/resolve/resolved_syntax.h"

#include "support/c_like_text.h"
#include "support/edit_timing.h"
#include "support/project_sources.h"
#include "support/resource_bench.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string syntax_path = "Packages/Fixtures/c_family.velvane-syntax";

// A package folder holding the fixture syntax.
std::string package_root() {
    const std::string root = std::filesystem::temp_directory_path().string() + "/corvane_syntax_lexer_bench";
    std::filesystem::create_directories(root + "/Fixtures");
    std::filesystem::copy_file(
        std::string(CORVANE_SOURCE_DIR) + "/tests/text/support/syntaxes/c_family.velvane-syntax",
        root + "/Fixtures/c_family.velvane-syntax", std::filesystem::copy_options::overwrite_existing);
    return root;
}

struct mounted_syntax {
    resource_bench::platform_session session;
    default_file_system files{px_main_queue, 2};
    resource_loader loader{files, resource_bench::plain_order, ".velvane-package"};
    const std::map<std::string, std::string> scopes{{"source.cfam", syntax_path}};

    mounted_syntax() { resource_bench::mount_packages(loader, package_root()); }

    // The compiled syntax; with oniguruma_only every context's patterns go to Oniguruma.
    std::unique_ptr<CompiledLexer> lexer(bool oniguruma_only) {
        syntax_build_context build(loader, false);
        build.set_scope_map(&scopes);
        ResolvedSyntax resolved;
        resolve_syntax(build, substring(syntax_path), resolved, false);
        lexer_spec_strings strings;
        std::vector<LexerContextSpec> specs;
        build_lexer_contexts(resolved, strings, specs, substring(syntax_path));
        auto made = std::make_unique<CompiledLexer>();
        compile_syntax(*made, specs);
        if (oniguruma_only) {
            for (const LexerContextSpec& spec : specs) {
                CompiledLexerContext& context = *made->contexts[size_t(spec.index)];
                if (context.back_references)
                    continue;
                std::vector<pattern_entry> entries;
                for (const LexerPatternSpec& rule : spec.patterns) {
                    const bool plain = rule.action == rule_match;
                    const int32_t groups = rule.captures.empty() ? 0 : int32_t(rule.captures.size()) - 1;
                    entries.push_back({rule.pattern.to_string(), plain ? 1u : 0u, plain ? groups : -1});
                }
                context.patterns.compile(entries, true, made->caches);
            }
        }
        return made;
    }
};

// One MB of the project's sources, as code points.
std::u32string one_megabyte() {
    std::string bytes = read_project_sources(1 << 20);
    bytes.resize(std::min<size_t>(bytes.size(), 1 << 20));
    std::u32string text = utf8_to_utf32(substring(bytes.data(), bytes.data() + bytes.size()));
    std::erase(text, U'\r');
    return text;
}

// Seconds to lex the text line by line from the initial state.
double lex_seconds(Lexer& lexer, const std::u32string& text) {
    branch_record branches;
    lexer_scratch scratch;
    state_capture capture;
    std::vector<token_run> runs;
    std::u32string line;
    const lexer_state* state = lexer.initial_state();
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(U'\n', at);
        end = end == std::u32string::npos ? text.size() : end + 1;
        line.assign(text, at, end - at);
        line.push_back(0);
        runs.clear();
        branches.reset_transient();
        state = lex_line(lexer, scratch, state, line.data(), end - at, runs, int64_t(at), branches, capture);
        at = end;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void syntax_lexing(benchmark::State& state) {
    mounted_syntax mounted;
    const std::u32string text = one_megabyte();
    const double megabytes =
        double(utf32_to_utf8(u32_range(text.data(), text.data() + text.size())).size()) / 1e6;
    for (auto _ : state) {
        std::unique_ptr<CompiledLexer> own = mounted.lexer(false);
        std::unique_ptr<CompiledLexer> oniguruma = mounted.lexer(true);
        // The first pass makes the frames and path caches; the second is what highlighting costs.
        lex_seconds(*own, text);
        lex_seconds(*oniguruma, text);
        const double own_s = lex_seconds(*own, text);
        const double oniguruma_s = lex_seconds(*oniguruma, text);
        state.counters["own_mb_s"] = megabytes / own_s;
        state.counters["oniguruma_mb_s"] = megabytes / oniguruma_s;
        state.counters["time_ratio"] = own_s / oniguruma_s;
        std::printf("lexing %.2f MB: %.2f MB/s; Oniguruma-only pattern sets %.2f MB/s; time ratio %.2f "
                    "(goal: at most 1.0)\n",
                    megabytes, megabytes / own_s, megabytes / oniguruma_s, own_s / oniguruma_s);
    }
}

BENCHMARK(syntax_lexing)->Iterations(1)->Unit(benchmark::kMillisecond);

class prepared_loader final : public SyntaxLoader {
public:
    explicit prepared_loader(mounted_syntax& mounted) : mounted_(mounted) {}
    void realiseSyntax(const SP<Syntax>& syntax) override { syntax->set_lexer(mounted_.lexer(false)); }

private:
    mounted_syntax& mounted_;
};

// The token storage bench's typing loop on the C-family syntax. Brackets and braces nest contexts
// in this syntax, so a typed one changes the state of every later line; the second run types none
// of them. A keystroke is timed as the user waits for it: the edit and the lexing of the 100 lines
// a view would show from the edited one (tokenise_lines), from the states stored there. The lines
// below are lexed as the view does it between input events, in slices (lex_slice), each timed: the
// longest slice is the longest an input event waits for one. After every 25th keystroke the slices
// run to the end of the text, and the sum is reported: the time until all of it is highlighted.
void syntax_typing(benchmark::State& state, const char32_t* typed) {
    mounted_syntax mounted;
    const std::u32string text = project_text();
    // A smoke run types two runs of 25 keystrokes.
    const int edits = int(smoke_or(50, 500));
    constexpr int64_t slice = 4 * 1024;
    const std::u32string typed_text(typed);
    for (auto _ : state) {
        prepared_loader loader(mounted);
        SP<Syntax> syntax = make_sp<Syntax>(&loader);
        TokenStorage storage(syntax);
        lexer_scratch scratch;
        const auto load_start = std::chrono::steady_clock::now();
        constexpr size_t block = 64 * 1024;
        for (size_t at = 0; at < text.size(); at += block) {
            const size_t n = std::min(block, text.size() - at);
            storage.insert(storage.size(), u32_range(text.data() + at, text.data() + at + n), scratch);
        }
        storage.tokenise_to(storage.size());
        const double load_ms = microseconds(std::chrono::steady_clock::now() - load_start) / 1000.0;

        std::vector<int64_t> line_feeds;
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == U'\n')
                line_feeds.push_back(int64_t(i));
        int64_t size = int64_t(text.size());
        std::mt19937 random(20261214);
        std::vector<double> times;
        std::vector<double> cpu_times;
        std::vector<double> background_times;
        std::vector<double> slice_times;
        std::vector<double> slice_cpu_times;
        for (int i = 0; i < edits; ++i) {
            const int64_t at = int64_t(random() % uint64_t(size + 1));
            const char32_t c = typed_text[random() % typed_text.size()];
            const auto first = std::lower_bound(line_feeds.begin(), line_feeds.end(), at);
            for (auto it = first; it != line_feeds.end(); ++it)
                ++*it;
            ++size;
            const size_t line = size_t(first - line_feeds.begin());
            const int64_t window_start = line == 0 ? 0 : line_feeds[line - 1] + 1;
            const size_t last = line + 99;
            const int64_t window_end = last < line_feeds.size() ? line_feeds[last] + 1 : size;
            const double cpu_start = thread_cpu_microseconds();
            const auto start = std::chrono::steady_clock::now();
            storage.insert(at, u32_range(&c, &c + 1), scratch);
            storage.tokenise_lines(window_start, window_end);
            times.push_back(microseconds(std::chrono::steady_clock::now() - start));
            cpu_times.push_back(thread_cpu_microseconds() - cpu_start);
            // Between keystrokes the view gets at least one slice; after every 25th keystroke the
            // slices run until the whole text is highlighted, and that time is reported.
            const bool to_the_end = i % 25 == 24;
            double background = 0;
            while (storage.lexing_pending()) {
                const double slice_cpu_start = thread_cpu_microseconds();
                const auto slice_start = std::chrono::steady_clock::now();
                storage.lex_slice(slice);
                const double spent = microseconds(std::chrono::steady_clock::now() - slice_start);
                slice_times.push_back(spent);
                slice_cpu_times.push_back(thread_cpu_microseconds() - slice_cpu_start);
                background += spent;
                if (!to_the_end)
                    break;
            }
            if (to_the_end)
                background_times.push_back(background);
        }
        const spread wall = spread_of(times);
        const spread cpu = spread_of(cpu_times);
        const spread background = spread_of(background_times);
        const spread slices = spread_of(slice_times);
        const spread slices_cpu = spread_of(slice_cpu_times);
        state.counters["load_ms"] = load_ms;
        state.counters["edit_mean_us"] = wall.mean;
        state.counters["edit_p99_us"] = wall.p99;
        state.counters["edit_cpu_mean_us"] = cpu.mean;
        state.counters["edit_cpu_p99_us"] = cpu.p99;
        state.counters["background_mean_ms"] = background.mean / 1000;
        state.counters["background_p99_ms"] = background.p99 / 1000;
        state.counters["slice_max_us"] = slices.max;
        state.counters["slice_cpu_max_us"] = slices_cpu.max;
        std::printf("text %zu code points; load %.1f ms\n", text.size(), load_ms);
        std::printf("%d keystrokes to the shown lines lexed, wall: mean %.1f us, p99 %.1f us, max %.1f us "
                    "(goal: p99 under 16 ms, mean under 1 ms)\n",
                    edits, wall.mean, wall.p99, wall.max);
        std::printf("%d keystrokes, thread CPU: mean %.1f us, p99 %.1f us, max %.1f us\n", edits, cpu.mean,
                    cpu.p99, cpu.max);
        std::printf(
            "background lexing to the end of the text (every 25th keystroke): mean %.1f ms, p99 %.1f ms, "
            "max %.1f ms; %zu slices of %lld code points, p99 %.1f us, max %.1f us\n",
            background.mean / 1000, background.p99 / 1000, background.max / 1000, slice_times.size(),
            static_cast<long long>(slice), slices.p99, slices.max);
        std::printf("slices, thread CPU: mean %.1f us, p99 %.1f us, max %.1f us\n", slices_cpu.mean,
                    slices_cpu.p99, slices_cpu.max);
    }
}

BENCHMARK_CAPTURE(syntax_typing, token_storage_characters, U"abcxyz_(){};= 0129")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(syntax_typing, without_brackets, U"abcxyz_;= 0129")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
