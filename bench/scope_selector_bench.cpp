// Scope selectors as a colour scheme uses them: about 200 rule selectors written from a fixed
// vocabulary, scored against scope paths of 2 to 12 scopes, with the compiled program against the
// expression tree, per list query and per single match.
#include "core/memory/memory_arena.h"
#include "text/scopes/selectors/scope_selector.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Rules and paths both draw from this vocabulary, so rules do meet scopes they match. Entries are
// picked by remainder of the array's size; adding or removing one changes nearly all generated
// rules and paths, and timings from before and after are no longer comparable.
const char* const scopes[] = {
    "source.c",
    "source.python",
    "text.html.basic",
    "meta.function.c",
    "meta.block.c",
    "meta.tag.block",
    "meta.class.python",
    "entity.name.function",
    "entity.name.tag",
    "entity.other.attribute-name",
    "string.quoted.double",
    "string.quoted.single",
    "comment.line.double-slash",
    "comment.block.documentation",
    "constant.numeric.integer",
    "constant.language",
    "keyword.control.flow",
    "keyword.operator.assignment",
    "storage.type.c",
    "storage.modifier",
    "support.function.builtin",
    "variable.parameter",
    "variable.other.readwrite",
    "punctuation.definition.string.begin",
    "punctuation.section.block.end",
    "markup.heading",
    "markup.bold",
    "invalid.illegal",
    "meta.preprocessor.include",
};

// Returns the first `atoms` atoms of a random scope, or the whole scope if it has no more than
// that. For "meta.function.c" and 2 the cut moves to the dot at 4, then to the one at 13, which
// leaves "meta.function".
std::string pick(std::mt19937& random, int atoms) {
    std::string scope = scopes[random() % std::size(scopes)];
    // Rules name the first one to three atoms of a scope.
    size_t cut = 0;
    // The npos test has to stop the loop, because npos + 1 wraps to 0. With "source.c" and 3 atoms
    // a third round would find the first dot again and return "source" in place of the whole
    // scope.
    for (int i = 0; i < atoms && cut != std::string::npos; ++i)
        cut = scope.find('.', cut + 1);
    return cut == std::string::npos ? scope : scope.substr(0, cut);
}

// Plain scopes, descendant pairs, alternatives and exclusions, in the mix a scheme has.
std::vector<std::string> scheme_selectors() {
    // The fixed seed gives each benchmark in a run the same 200 rules, which the comparison
    // between programs and trees depends on.
    std::mt19937 random(2026);
    std::vector<std::string> out;
    for (int i = 0; i < 200; ++i) {
        const int atoms = 1 + int(random() % 3);
        // Remainders 0 and 1 share the plain form, so 68 of the 200 rules are plain scopes and
        // each of the other four forms gets 33.
        switch (i % 6) {
        case 0:
        case 1:
            out.push_back(pick(random, atoms));
            break;
        case 2:
            out.push_back(pick(random, 1) + " " + pick(random, atoms));
            break;
        case 3:
            out.push_back(pick(random, atoms) + ", " + pick(random, atoms) + ", " + pick(random, 2));
            break;
        case 4:
            out.push_back(pick(random, atoms) + " - " + pick(random, 2));
            break;
        default:
            // Combines a group, an intersection with a negated scope and an alternative in one
            // rule, for example "(source string.quoted) & -comment | meta.tag".
            out.push_back("(" + pick(random, 1) + " " + pick(random, atoms) + ") & -" + pick(random, 1) +
                          " | " + pick(random, 2));
            break;
        }
    }
    return out;
}

std::vector<std::string> scope_paths() {
    std::mt19937 random(1215);
    std::vector<std::string> out;
    for (int i = 0; i < 256; ++i) {
        // The remainder is 0 to 10, which gives 2 to 12 scopes per path. The same scope may occur
        // more than once in a path.
        const int n = 2 + int(random() % 11);
        std::string path;
        for (int k = 0; k < n; ++k)
            path += std::string(k ? " " : "") + scopes[random() % std::size(scopes)];
        out.push_back(path);
    }
    return out;
}

// Splits every path once against the list's table, as a caller that caches paths does.
std::vector<std::vector<uint64_t>> split_paths(const std::vector<std::string>& paths,
                                               const atom_table& atoms) {
    std::vector<std::vector<uint64_t>> out;
    for (const std::string& path : paths) {
        // The buffer is reused for each path and ends with the loop body, so the entries are
        // copied out into a vector of their own.
        uint64_t entries[scope_atom_capacity];
        const scope_atoms split = intern_scope_atoms(path, entries, scope_atom_capacity, atoms);
        out.emplace_back(split.entries, split.entries + split.count);
    }
    return out;
}

// Copies no entries: the result points into the vector, which must stay alive and unchanged while
// the view is used.
scope_atoms view(const std::vector<uint64_t>& entries) {
    return {entries.data(), entries.size()};
}

void selector_list_all_matches(benchmark::State& state) {
    const scope_selector_list list(scheme_selectors());
    // The paths are split against the list's own table, since entries are comparable only with
    // selectors that were built on the same table. The other benchmarks likewise parse their
    // selectors first and then split against that table.
    const auto paths = split_paths(scope_paths(), list.atoms());
    std::vector<size_t> matches;
    size_t i = 0;
    for (auto _ : state) {
        list.all_matches(view(paths[i++ % paths.size()]), matches);
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["ns_per_query"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Programs and trees are both built from the same texts and on one table whichever is measured, so
// the two variants differ only in the call inside the loop.
void selector_single_match(benchmark::State& state, bool compiled) {
    const std::vector<std::string> texts = scheme_selectors();
    atom_table atoms;
    // `trees` holds plain pointers that nothing here frees; the arena handed to the parser has to
    // outlive their use.
    memory_arena nodes(4096, 4096);
    std::vector<scope_selector> programs;
    std::vector<const scope_selector_node*> trees;
    for (const std::string& text : texts) {
        programs.emplace_back(text, atoms);
        trees.push_back(parse_scope_selector(text, nodes, atoms));
    }
    const auto paths = split_paths(scope_paths(), atoms);
    size_t i = 0;
    uint64_t sink = 0;
    for (auto _ : state) {
        const size_t k = i++;
        // Paths and rules advance together, by k % 256 and k % 200. The pairs repeat after 6,400
        // iterations, the least common multiple, and both variants walk the same sequence of
        // pairs.
        const scope_atoms path = view(paths[k % paths.size()]);
        // Summing the scores gives every call a used result, so the compiler can't drop the match;
        // one DoNotOptimize after the loop is then enough.
        sink += compiled ? programs[k % programs.size()].match(path) : trees[k % trees.size()]->match(path);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_match"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void selector_match_compiled(benchmark::State& state) {
    selector_single_match(state, true);
}

void selector_match_tree(benchmark::State& state) {
    selector_single_match(state, false);
}

// The whole list through the tree, for the list query's comparison.
void selector_list_all_matches_tree(benchmark::State& state) {
    const std::vector<std::string> texts = scheme_selectors();
    atom_table atoms;
    memory_arena nodes(4096, 4096);
    std::vector<const scope_selector_node*> trees;
    for (const std::string& text : texts)
        trees.push_back(parse_scope_selector(text, nodes, atoms));
    const auto paths = split_paths(scope_paths(), atoms);
    std::vector<std::pair<uint64_t, size_t>> scored;
    size_t i = 0;
    for (auto _ : state) {
        const scope_atoms path = view(paths[i++ % paths.size()]);
        // Clearing keeps the capacity, so once the vector has held its largest result the loop
        // stops allocating for it.
        scored.clear();
        // A score of zero means no match and is left out. The index is kept with the score because
        // sorting loses the rule order.
        for (size_t k = 0; k < trees.size(); ++k)
            if (const uint64_t score = trees[k]->match(path))
                scored.emplace_back(score, k);
        // Sorts by rising score and, for equal scores, by rising rule index. If rules 3 and 7
        // score 5 and rule 1 scores 9, the order is 3, 7, 1, with the strongest match last.
        std::sort(scored.begin(), scored.end());
        benchmark::DoNotOptimize(scored.data());
    }
    state.counters["ns_per_query"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// No iteration count is set for these four, so the library repeats each loop until its time is
// long enough to measure.
BENCHMARK(selector_list_all_matches);
BENCHMARK(selector_list_all_matches_tree);
BENCHMARK(selector_match_compiled);
BENCHMARK(selector_match_tree);

} // namespace

BENCHMARK_MAIN();
