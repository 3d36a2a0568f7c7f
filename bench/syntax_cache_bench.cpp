// The syntax caches over a generated package tree (under /tmp, made once): a syntax of 400
// contexts and 4,000 rules with one embed, built from source, read from its parsed-syntax cache
// and from its compiled-lexer cache (when a cache form is installed); and the syntax finder over
// 300 generated syntax files, reloaded cold (no summary cache) and warm.
#include "core/fs/default_file_system.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/definition/parsed_syntax.h"
#include "text/syntax/discovery/syntax_finder.h"

#include "support/resource_bench.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int context_count = 400;
constexpr int rules_per_context = 10;
constexpr int finder_syntax_count = 300;

// A loader path, not a disk path: mounted_tree maps "Packages/" to the tree's packages folder, so
// this is packages/Big/Big.velvane-syntax under tree_root().
const std::string big_path = "Packages/Big/Big.velvane-syntax";

// The contexts form a chain. main includes c0, and the first rule of each context pushes the next,
// so c0 leads to c1 and on to c399; the second rule pops back.
std::string big_syntax() {
    std::string out = "%YAML 1.2\n---\nname: Big\nscope: source.big\nfile_extensions: [big]\ncontexts:\n";
    out += "  main:\n    - match: '<<'\n      embed: scope:source.small\n      escape: '>>'\n";
    out += "    - include: c0\n";
    for (int c = 0; c < context_count; ++c) {
        const std::string name = "c" + std::to_string(c);
        out += "  " + name + ":\n    - meta_scope: meta." + name + ".big\n";
        for (int r = 0; r < rules_per_context; ++r) {
            const std::string word = "w" + std::to_string(c) + "_" + std::to_string(r);
            // For c = 3 and r = 2 the pattern is \bw3_2(\d+)?\b, and capture 1 is the optional run
            // of digits after the word.
            out += "    - match: '\\b" + word + "(\\d+)?\\b'\n      scope: keyword." + word + ".big\n";
            out += "      captures:\n        1: constant.numeric.big\n";
            // The last context, c399, gets no push, since c400 would name a context that does not
            // exist.
            if (r == 0 && c + 1 < context_count)
                out += "      push: c" + std::to_string(c + 1) + "\n";
            if (r == 1)
                out += "      pop: true\n";
        }
    }
    return out;
}

// Makes the tree on the first call in a process and returns the same path afterwards. A tree whose
// marker exists is reused by later runs, so a change to the generated text or the counts shows
// only once the marker is deleted.
const std::string& tree_root() {
    static const std::string root = [] {
        const std::string path = "/tmp/corvane-bench-syntax-tree";
        // The marker lies beside the tree, not in it, so remove_all(path) leaves it alone. A run
        // stopped halfway leaves no marker, and the next one clears the tree, cache folders
        // included, and starts again.
        const std::string done = path + ".complete";
        if (!std::filesystem::exists(done)) {
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path + "/packages/Big");
            std::filesystem::create_directories(path + "/packages/Small");
            std::ofstream(path + "/packages/Big/Big.velvane-syntax") << big_syntax();
            std::ofstream(path + "/packages/Small/Small.velvane-syntax")
                << "%YAML 1.2\n---\nname: Small\nscope: source.small\ncontexts:\n  main:\n    - match: s\n";
            for (int i = 0; i < finder_syntax_count; ++i) {
                // Integer division puts ten syntaxes in a package: S0 to S9 go to P0, and S299
                // goes to P29.
                const std::string package = path + "/finder/P" + std::to_string(i / 10);
                std::filesystem::create_directories(package);
                std::ofstream(package + "/S" + std::to_string(i) + ".velvane-syntax")
                    << "%YAML 1.2\n---\nname: S" << i << "\nscope: source.s" << i << "\nfile_extensions: [s"
                    << i << "]\nfirst_line_match: '^#!s" << i << "\\b'\ncontexts:\n  main:\n    - match: x\n";
            }
            // Written last: the streams above are temporaries, closed at the end of their
            // statements, so the marker follows the files it vouches for.
            std::ofstream(done) << "";
        }
        return path;
    }();
    return root;
}

using resource_bench::plain_order;
using resource_bench::platform_session;

// A loader over packages and a cache folder of its own, listed now: files written earlier are
// seen, files written later are not.
struct mounted_tree {
    // Returns only once the scan has set the flag, which also keeps the pointer to the local
    // `done` valid for as long as it is needed. The benchmarks declare their platform_session
    // before the tree, so it is destroyed after it.
    mounted_tree(const std::string& packages, const std::string& cache) {
        // The cached benchmarks delete their cache folder first, so it has to be made again before
        // it is mounted.
        std::filesystem::create_directories(cache);
        bool done = false;
        loader.setup_volumes({{"Packages/", packages, {}}, {"Cache/", cache, {}}},
                             std::make_unique<resource_bench::scanned_flag>(&done));
        while (!done)
            px_pump_message_loop(1);
    }
    // Declared before the loader, which is constructed from it and is destroyed first.
    default_file_system files{px_main_queue, 2};
    resource_loader loader{files, plain_order, ".velvane-package"};
};

// Holds source.small as well because main in the big syntax embeds that scope. The builds are
// given its address, so it lives at namespace scope and outlasts them.
const std::map<std::string, std::string> big_scopes = {
    {"source.big", big_path}, {"source.small", "Packages/Small/Small.velvane-syntax"}};

void lexer_built_from_source(benchmark::State& state) {
    platform_session session;
    mounted_tree tree(tree_root() + "/packages", tree_root() + "/cache-off");
    for (auto _ : state) {
        // A new build context in each iteration, so nothing one context holds carries over to the
        // next; false keeps the cache out of the measurement.
        syntax_build_context build(tree.loader, false);
        build.set_scope_map(&big_scopes);
        benchmark::DoNotOptimize(build.load_lexer(big_path));
    }
}
BENCHMARK(lexer_built_from_source)->Unit(benchmark::kMillisecond);

void parsed_syntax_from_source(benchmark::State& state) {
    platform_session session;
    mounted_tree tree(tree_root() + "/packages", tree_root() + "/cache-off");
    for (auto _ : state) {
        syntax_build_context build(tree.loader, false);
        ParsedSyntax out;
        std::string path = big_path;
        build.load_parsed_syntax(path, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(parsed_syntax_from_source)->Unit(benchmark::kMillisecond);

// Fills the cache through one loader, then times reads through a second.
void parsed_syntax_from_cache(benchmark::State& state) {
    platform_session session;
    const std::string cache = tree_root() + "/cache-parsed";
    std::filesystem::remove_all(cache);
    {
        mounted_tree writer(tree_root() + "/packages", cache);
        syntax_build_context build(writer.loader, true);
        ParsedSyntax out;
        std::string path = big_path;
        build.load_parsed_syntax(path, out);
    }
    // Mounted after the writer has finished, because a loader lists its files once, at mounting;
    // the writer's own listing was taken while the cache was empty.
    mounted_tree tree(tree_root() + "/packages", cache);
    // Read after the writer's parse, so the check below compares with this figure and not with
    // zero.
    const uint64_t parses = build_counters().parses.load();
    for (auto _ : state) {
        syntax_build_context build(tree.loader, true);
        ParsedSyntax out;
        std::string path = big_path;
        build.load_parsed_syntax(path, out);
        benchmark::DoNotOptimize(out);
    }
    // A rise means that some iteration parsed the source, and its time would not be that of a
    // cache read.
    if (build_counters().parses.load() != parses)
        state.SkipWithError("the parsed-syntax cache was not used");
}
BENCHMARK(parsed_syntax_from_cache)->Unit(benchmark::kMillisecond);

void lexer_from_cache(benchmark::State& state) {
    if (!installed_lexer_cache_form().available()) {
        state.SkipWithError("no compiled-lexer cache form is installed");
        return;
    }
    platform_session session;
    const std::string cache = tree_root() + "/cache-lexer";
    std::filesystem::remove_all(cache);
    {
        mounted_tree writer(tree_root() + "/packages", cache);
        syntax_build_context build(writer.loader, true);
        build.set_scope_map(&big_scopes);
        // The returned lexer is dropped at once; the call is made for the cache file it leaves.
        build.load_lexer(big_path);
    }
    mounted_tree tree(tree_root() + "/packages", cache);
    for (auto _ : state) {
        syntax_build_context build(tree.loader, true);
        build.set_scope_map(&big_scopes);
        // The lexer is destroyed at the end of each iteration, so its release is part of the
        // measured time.
        const std::unique_ptr<CompiledLexer> lexer = build.load_lexer(big_path);
        // The lexer itself tells where it came from, so each iteration is checked, and the first
        // one built from source ends the run.
        if (!lexer->loaded_from_cache) {
            state.SkipWithError("the compiled-lexer cache was not used");
            break;
        }
    }
}
BENCHMARK(lexer_from_cache)->Unit(benchmark::kMillisecond);

void finder_cold_reload(benchmark::State& state) {
    platform_session session;
    const std::string cache = tree_root() + "/cache-finder-cold";
    std::filesystem::remove_all(cache);
    // The summary cache written by each reload stays unlisted, so every reload regenerates.
    mounted_tree tree(tree_root() + "/finder", cache);
    SyntaxFinder finder(tree.loader, nullptr, nullptr);
    for (auto _ : state)
        finder.reload();
}
BENCHMARK(finder_cold_reload)->Unit(benchmark::kMillisecond);

void finder_warm_reload(benchmark::State& state) {
    platform_session session;
    const std::string cache = tree_root() + "/cache-finder-warm";
    std::filesystem::remove_all(cache);
    {
        mounted_tree writer(tree_root() + "/finder", cache);
        // Constructing this finder is the only step that fills the cache. Were no summary left by
        // it, the reloads below would parse and the final check would report that.
        SyntaxFinder finder(writer.loader, nullptr, nullptr);
    }
    mounted_tree tree(tree_root() + "/finder", cache);
    SyntaxFinder finder(tree.loader, nullptr, nullptr);
    // Taken after the second finder is constructed, so only parses made by the timed reloads count
    // against the check.
    const uint64_t parses = build_counters().parses.load();
    for (auto _ : state)
        finder.reload();
    if (build_counters().parses.load() != parses)
        state.SkipWithError("the summary cache was not used");
}
BENCHMARK(finder_warm_reload)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
