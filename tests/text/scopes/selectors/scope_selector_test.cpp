// Scope selectors: scores of the tree and of the compiled program, lists and the per-scope cache.
#include "text/scopes/selectors/scope_selector.h"
#include "text/scopes/selectors/scope_selector_cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Tests scope selectors by scoring the same text through the parsed tree and through the compiled
// program and expecting equal results. Fixed cases pin scores, error messages and nesting limits,
// then generated selectors and paths compare the two forms more widely, including selectors that
// make the compiled form fall back to the tree. The last tests cover lists, which rank several
// selectors on one path, and the cache, which remembers its verdict for each interned scope until
// the selector changes.
struct score_case {
    const char* selector;
    std::string path;
    uint64_t score;
};

// Puts the separator only between pieces, so "x" three times with ", " gives "x, x, x", and zero
// times gives an empty string.
std::string repeated(const std::string& piece, int times, const std::string& between) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (i ? between : "") + piece;
    return out;
}

// Scores the same selector both ways, each against an atom table of its own.
uint64_t tree_score(const std::string& selector, const std::string& path) {
    return match_scope_selector_text(selector, path);
}

uint64_t compiled_score(const std::string& selector, const std::string& path) {
    atom_table atoms;
    const scope_selector compiled(selector, atoms);
    return compiled.match_text(path);
}

// Besides scores, the cases fix how a hyphen is read. In "a -b" it starts a term and excludes b,
// while in "a-b" and "a- b" it belongs to the name before it.
TEST(scope_selector, scores_follow_depth_length_and_operators) {
    // Must outlive the cases, because one of them keeps a pointer to its characters as the
    // selector.
    const std::string long_path = repeated("x", 129, " ");
    // Each depth shifts a score by three bits, so depth 20 has weight 1 << 60. In the last case
    // three terms of seven atoms each would add up to 21 << 60, beyond 64 bits, hence the expected
    // UINT64_MAX.
    const uint64_t depth20 = uint64_t(1) << 60;
    // A matched term scores its atom count, at most 7, shifted left by three times its depth,
    // counting from 1. "source string" at depths 1 and 3 is (1 << 3) + (1 << 9) = 520. The
    // operators & and , take the larger side, not the sum: "a & b" on "a b" is 64, not 72. A
    // selector that matches without any positive term scores 1.
    const std::vector<score_case> cases = {
        {"", "source.c", 1},
        {"   ", "", 1},
        {"source", "source.shell", 8},
        {"source.shell", "source.shell", 16},
        {"source.sh", "source.shell", 0},
        {"string.quoted.double", "string.quoted", 0},
        {"string", "source.shell string.quoted", 64},
        {"source string", "source.shell meta.function string.quoted", 520},
        {"a.b.c.d.e.f.g.h", "a.b.c.d.e.f.g.h", 7 << 3},
        {"source - comment", "source.c comment.line", 0},
        {"source - comment", "source.c", 8},
        {"-comment", "source.c", 1},
        {"-comment", "source.c comment.line", 0},
        {"a & b", "a b", 64},
        {"a && b", "b a", 64},
        {"a & b", "a", 0},
        {"a, b", "a b", 64},
        {"a | b", "b", 8},
        {"a || c", "b", 0},
        {"a -b", "a b", 0},
        {"a-b", "a-b", 8},
        {"a- b", "a- b", 72},
        {"-a & b", "b", 8},
        {"a - b - c", "a c", 0},
        {"a, b | c & d - e", "c d", 64},
        {"a, b | c & d - e", "c d e", 0},
        {"-(source, constant)", "constant.numeric", 0},
        {"-(source, constant)", "keyword", 1},
        {"text.html meta.tag & punctuation", "text.html meta.tag punctuation.x", 512},
        // Alternatives keep their partial chains apart.
        {"(c, -b.y & b) - a", "", 0},
        {"(a & b), (c & d)", "a d", 0},
        {"(a & b), (c & d)", "c d", 64},
        {"source (comment)", "source.c", 8},
        {"a ) b", "a", 8},
        {"(", "a", 0},
        {"(a", "a", 0},
        {")", "a", 0},
        {"a , , b", "a", 0},
        {"& a", "a", 0},
        {"a", "..a.", 8},
        {"a  b", "a\t\tb", 72},
        {"comment", long_path, 0},
        {"-comment", long_path, 1},
        // A term too long for the splitter matches everything with score 1.
        {long_path.c_str(), "a", 1},
        // Deep matches share depth 20's weight and saturate instead of wrapping.
        {"z", repeated("y", 25, " ") + " z", depth20},
        {"a.b.c.d.e.f.g a.b.c.d.e.f.g a.b.c.d.e.f.g",
         repeated("y", 19, " ") + " " + repeated("a.b.c.d.e.f.g", 3, " "), UINT64_MAX},
    };
    for (const score_case& c : cases) {
        EXPECT_EQ(tree_score(c.selector, c.path), c.score)
            << "tree: '" << c.selector << "' on '" << c.path << "'";
        EXPECT_EQ(compiled_score(c.selector, c.path), c.score)
            << "compiled: '" << c.selector << "' on '" << c.path << "'";
    }
}

// A failed parse still returns a node, of kind none, so callers may read the root's kind without a
// null check.
TEST(scope_selector, parse_errors_give_a_none_node_and_a_message) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"(", "Expected close bracket"}, {"(a", "Expected close bracket"},
        {")", "Invalid token"},          {"a , , b", "Invalid token"},
        {"& a", "Invalid token"},        {"a & (b", "Expected close bracket"},
    };
    for (const auto& [text, message] : cases) {
        atom_table atoms;
        memory_arena nodes(4096, 4096);
        const char* error = nullptr;
        const scope_selector_node* root = parse_scope_selector(text, nodes, atoms, &error);
        EXPECT_EQ(root->kind, selector_node_kind::none) << text;
        // Stops the test here, since building a std::string from a null pointer on the next line
        // would be undefined.
        ASSERT_NE(error, nullptr) << text;
        EXPECT_EQ(std::string(error), message) << text;
    }
}

TEST(scope_selector, hostile_nesting_is_an_error_not_a_stack_overflow) {
    // Each input drives the parser deep in a different way: nested groups, a long list of
    // alternatives and a run of negations.
    const std::vector<std::string> cases = {
        std::string(100000, '(') + "a" + std::string(100000, ')'),
        repeated("a", 100000, ", "),
        repeated("-", 100000, " ") + " a",
    };
    for (const std::string& text : cases) {
        atom_table atoms;
        memory_arena nodes(4096, 4096);
        const char* error = nullptr;
        EXPECT_EQ(parse_scope_selector(text, nodes, atoms, &error)->kind, selector_node_kind::none);
        EXPECT_NE(error, nullptr);
        // A selector that fails to parse scores 0 everywhere, so it matches nothing.
        EXPECT_EQ(scope_selector(text, atoms).match_text("a"), 0u);
    }
    // Just under the bound still parses and matches.
    const std::string deep = std::string(300, '(') + "a" + std::string(300, ')');
    EXPECT_EQ(compiled_score(deep, "a"), 8u);
}

// Scoring a path with unknown names must leave the atom table as it was. The expected 16 is two
// atoms at depth 1, 2 << 3.
TEST(scope_selector, matching_never_grows_the_table) {
    atom_table atoms;
    const scope_selector selector("source.c - comment", atoms);
    const uint32_t before = atoms.size();
    EXPECT_EQ(selector.match_text("source.c never.seen.before"), 16u);
    EXPECT_EQ(selector.match_text("unknown"), 0u);
    EXPECT_EQ(atoms.size(), before);
}

// Random selectors over a small vocabulary, scored both ways on random paths.
std::string random_selector(std::mt19937& rng, int depth) {
    static const char* names[] = {"a", "b", "c", "a.x", "b.y", "c.x.z", "d", "a b", "b c.x"};
    std::uniform_int_distribution<int> pick(0, 9);
    // Beyond depth 4 only names are produced, which bounds the recursion. Otherwise 0 to 3 give a
    // name, 4 a group, 5 a negation and 6 to 9 a binary operator.
    const int choice = depth > 4 ? 0 : pick(rng);
    if (choice <= 3)
        return names[std::uniform_int_distribution<int>(0, 8)(rng)];
    if (choice == 4)
        return "(" + random_selector(rng, depth + 1) + ")";
    if (choice == 5)
        return "-" + random_selector(rng, depth + 1);
    static const char* ops[] = {", ", " | ", " & ", " - "};
    return random_selector(rng, depth + 1) + ops[pick(rng) % 4] + random_selector(rng, depth + 1);
}

// Builds paths of 0 to 6 scopes, so the empty path is covered too. Some scopes extend a selector
// name, such as b.y.w for b.y, to exercise prefix matches, and e occurs in no selector name.
std::string random_path(std::mt19937& rng) {
    static const char* scopes[] = {"a", "b", "c", "a.x", "b.y.w", "c.x.z", "d", "e", "a.x.q"};
    std::string path;
    const int n = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int i = 0; i < n; ++i)
        path += std::string(i ? " " : "") + scopes[std::uniform_int_distribution<int>(0, 8)(rng)];
    return path;
}

// Without the environment variable each run draws a new seed. It is printed in decimal, the base
// in which the variable is read back, so a failing run can be repeated.
uint32_t seed_for(const char* name) {
    const char* fixed = std::getenv("CORVANE_TEST_SEED");
    const uint32_t seed = fixed ? uint32_t(std::strtoul(fixed, nullptr, 10)) : std::random_device{}();
    std::printf("%s seed %u (CORVANE_TEST_SEED repeats it)\n", name, seed);
    return seed;
}

TEST(scope_selector, compiled_program_scores_as_the_tree) {
    std::mt19937 rng(seed_for("compiled_program_scores_as_the_tree"));
    int fallbacks = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text = random_selector(rng, 0);
        // Long disjunctions of conjunctions exceed the register file and fall back to the tree.
        if (i % 50 == 0)
            text = repeated("(" + random_selector(rng, 3) + " & " + random_selector(rng, 3) + ")", 70, ", ");
        // Tree and compiled form share one atom table, and the tree is given that same table again
        // when it matches a path.
        atom_table atoms;
        memory_arena nodes(4096, 4096);
        const scope_selector_node* tree = parse_scope_selector(text, nodes, atoms);
        const scope_selector compiled(text, atoms);
        fallbacks += compiled.uses_tree() ? 1 : 0;
        for (int j = 0; j < 8; ++j) {
            const std::string path = random_path(rng);
            ASSERT_EQ(compiled.match_text(path), tree->match_text(path, atoms)) << text << " on " << path;
        }
    }
    // Guards the test itself: without a fallback, the random run would never have covered that
    // route. The wide selectors built on every 50th pass, 60 of the 3000, are there to cause it.
    EXPECT_GT(fallbacks, 0) << "no selector needed the tree fallback";
    std::printf("tree fallbacks: %d\n", fallbacks);
}

// Seventy conjunctions overflow the registers and forty do not, so the limit for this shape lies
// between. The fallback must be invisible in the scores: both selectors give 64 on "x y".
TEST(scope_selector, register_overflow_falls_back_to_the_tree) {
    atom_table atoms;
    const scope_selector wide(repeated("x & y", 70, ", "), atoms);
    const scope_selector fits(repeated("x & y", 40, ", "), atoms);
    EXPECT_FALSE(fits.uses_tree());
    EXPECT_EQ(fits.match_text("x y"), 64u);
    EXPECT_TRUE(wide.uses_tree());
    EXPECT_EQ(wide.match_text("x y"), 64u);
    EXPECT_EQ(wide.match_text("x"), 0u);
    const scope_selector ordinary("source - comment, string & -constant", atoms);
    EXPECT_FALSE(ordinary.uses_tree());
}

TEST(scope_selector_list, queries_order_by_score_then_index) {
    const scope_selector_list list({"source", "string", "source string", "comment", "string"});
    const std::string path = "source.c meta.x string.quoted";
    EXPECT_TRUE(list.matches(path));
    EXPECT_FALSE(list.matches("keyword"));
    // The scores on this path are 8, 512, 520, 0 and 512, so index 2 wins. A result of -1 means
    // that no selector matched.
    EXPECT_EQ(list.best_match(path), 2);
    EXPECT_EQ(list.best_match("comment.line"), 3);
    EXPECT_EQ(list.best_match("keyword"), -1);
    std::vector<size_t> all;
    list.all_matches(path, all);
    // Matches come in ascending score, with ties in index order: 8 at index 0, 512 at 1 and 4,
    // then 520 at 2. The best match is therefore last.
    EXPECT_EQ(all, (std::vector<size_t>{0, 1, 4, 2}));
    // The vector still holds four results here, so this also checks that the call clears it.
    list.all_matches("keyword", all);
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(scope_selector_list().best_match("a"), -1);
}

// The arena is declared before the table because members are initialised in declaration order and
// the table takes the arena in its initialiser.
struct cache_scopes {
    memory_arena arena{4096, 4096};
    scope_name_table table{arena};
};

TEST(scope_selector_cache, evaluates_each_scope_once_until_the_selector_changes) {
    cache_scopes scopes;
    const scope_name* code = scopes.table.intern("source.c meta.block ");
    const scope_name* comment = scopes.table.intern("source.c comment.line ");
    scope_selector_cache cache("source - comment");
    EXPECT_TRUE(cache.matches(code));
    EXPECT_EQ(cache.evaluations(), 1u);
    EXPECT_TRUE(cache.matches(code));
    EXPECT_EQ(cache.evaluations(), 1u);
    EXPECT_FALSE(cache.matches(comment));
    EXPECT_FALSE(cache.matches(comment));
    // Two scopes cost two evaluations, so a negative verdict is remembered just like a positive
    // one.
    EXPECT_EQ(cache.evaluations(), 2u);
    cache.set_selector("comment");
    EXPECT_FALSE(cache.matches(code));
    EXPECT_TRUE(cache.matches(comment));
    // Changing the selector discards both verdicts but not the counter, so two more evaluations
    // bring it to 4.
    EXPECT_EQ(cache.evaluations(), 4u);
}

// A path of 201 scopes is too long to split and is judged as if empty. "source" therefore fails
// although the path begins with source.c, while "-comment" matches because nothing is there to
// exclude.
TEST(scope_selector_cache, path_beyond_the_splitter_is_judged_empty) {
    cache_scopes scopes;
    std::string long_path = "source.c " + repeated("meta.x", 200, " ");
    const scope_name* scope = scopes.table.intern(long_path);
    scope_selector_cache source("source");
    scope_selector_cache not_comment("-comment");
    EXPECT_FALSE(source.matches(scope));
    EXPECT_TRUE(not_comment.matches(scope));
}

// Uses matches_text, which takes the path as plain text, so no interned scope name is needed here.
TEST(scope_selector_cache, process_selectors) {
    EXPECT_TRUE(source_code_selector().matches_text("source.c meta.block"));
    EXPECT_FALSE(source_code_selector().matches_text("source.c comment.line"));
    EXPECT_TRUE(meta_tag_selector().matches_text("text.html meta.tag.block"));
}

} // namespace
