// Patterns from any package must neither crash nor exhaust memory: each cap fails the compile with
// its message, and what stays under the caps still compiles.
#include "text/regex/graph/build_graph.h"
#include "text/regex/program/fast_regex.h"
#include "text/regex/program/lower_to_program.h"
#include "text/regex/support/parsed_pattern.h"

#include <gtest/gtest.h>

namespace {

std::string repeated(std::string_view piece, size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i) {
        out += piece;
    }
    return out;
}

// What each stage makes of a pattern: "ok" or its message.
struct outcome {
    std::string parse = "ok";
    uint32_t column = 0;
    std::string lower = "ok";
    size_t program_size = 0;
    std::string graph = "ok";
    size_t states = 0;
};

outcome compile_all(const std::string& pattern) {
    outcome out;
    parsed_pattern parsed(pattern);
    if (parsed.tree == nullptr) {
        out.parse = parsed.error.message;
        out.column = parsed.error.column;
        out.lower = out.graph = "-";
        return out;
    }
    label_pattern_id(parsed.tree, 3);
    fast_regex regex;
    std::string failure;
    if (!lower_to_program(parsed.tree, parsed.sets, regex, &failure)) {
        out.lower = failure;
    }
    out.program_size = regex.program.size();
    regex_graph graph;
    failure.clear();
    if (!compile_graph(parsed.tree, parsed.arena, graph, &failure)) {
        out.graph = failure;
    }
    out.states = graph.states.size();
    return out;
}

constexpr size_t deep = 100000;

TEST(pattern_caps, nesting_past_1024_levels_fails_where_the_level_opens) {
    const outcome groups = compile_all(repeated("(", deep) + "a" + repeated(")", deep));
    EXPECT_EQ(groups.parse, "Pattern nested too deeply");
    EXPECT_EQ(groups.column, 1024u);
    const outcome classes = compile_all(repeated("[", deep) + "a" + repeated("]", deep));
    EXPECT_EQ(classes.parse, "Pattern nested too deeply");
    EXPECT_EQ(classes.column, 1024u);
    const outcome intersections = compile_all("[" + repeated("a&&", deep) + "a]");
    EXPECT_EQ(intersections.parse, "Pattern nested too deeply");
    EXPECT_EQ(intersections.column, 2u + 3u * 1023u);
    const outcome lookaheads = compile_all(repeated("(?=", deep) + repeated(")", deep));
    EXPECT_EQ(lookaheads.parse, "Pattern nested too deeply");

    // 1024 levels are still fine for the parser and the lowering.
    const outcome limit = compile_all(repeated("(?:", 1024) + "a" + repeated(")", 1024));
    EXPECT_EQ(limit.parse, "ok");
    EXPECT_EQ(limit.lower, "ok");
}

TEST(pattern_caps, long_sequences_and_alternations_lower_without_deep_recursion) {
    const outcome literals = compile_all(std::string(deep, 'a'));
    EXPECT_EQ(literals.parse, "ok");
    EXPECT_EQ(literals.lower, "ok");
    EXPECT_EQ(literals.program_size, deep);
    EXPECT_EQ(literals.graph, "Pattern nested too deeply");

    const outcome alternatives = compile_all("a" + repeated("|a", deep - 1));
    EXPECT_EQ(alternatives.lower, "ok");
    EXPECT_EQ(alternatives.program_size, 9 * deep - 8);
    EXPECT_EQ(alternatives.graph, "Pattern nested too deeply");

    EXPECT_EQ(compile_all(repeated("(?#)", deep) + "a").program_size, 1u);
}

TEST(pattern_caps, nested_repeats_fail_as_too_large) {
    const outcome nested = compile_all("(?:(?:a{999}){999}){999}");
    EXPECT_EQ(nested.parse, "ok");
    EXPECT_EQ(nested.lower, "Pattern too large");
    EXPECT_LE(nested.program_size, max_program_size + 16);
    EXPECT_EQ(nested.graph, "Pattern too large");
    EXPECT_EQ(nested.states, 0u);

    const outcome wide = compile_all("(?:[a-z]{999}|b{1,999}){999}");
    EXPECT_EQ(wide.lower, "Pattern too large");
    EXPECT_EQ(wide.graph, "Pattern too large");

    // Bodies without code multiply nothing in the program; the graph still makes an exit state
    // per repeat, a million of them.
    const outcome empty = compile_all("(?:(?:(?:){999}){999}){999}");
    EXPECT_EQ(empty.lower, "ok");
    EXPECT_EQ(empty.program_size, 0u);
    EXPECT_EQ(empty.graph, "Pattern too large");

    // A body that emits little and visits much runs out of its work budget, not of time.
    const outcome busy = compile_all("(?:(?:" + repeated("(?:)", 500) + "a){999}){999}");
    EXPECT_EQ(busy.lower, "Pattern too large");
    EXPECT_EQ(busy.graph, "Pattern too large");
}

TEST(pattern_caps, repeats_under_the_caps_compile) {
    const outcome fits = compile_all("(?:a{999}){999}");
    EXPECT_EQ(fits.lower, "ok");
    EXPECT_EQ(fits.program_size, 999u * 999u);
    EXPECT_EQ(fits.graph, "Pattern too large"); // a million states is past the graph's cap
    const outcome small = compile_all("(?:ab{1,99}){99}");
    EXPECT_EQ(small.graph, "ok");
    EXPECT_LE(small.states, max_graph_states);
}

TEST(pattern_caps, case_insensitive_class_over_the_whole_code_space) {
    const outcome all = compile_all("(?i)[\\x{0}-\\x{10FFFF}]");
    EXPECT_EQ(all.parse, "ok");
    EXPECT_EQ(all.graph, "ok");
    // Each wide class visits only the code points that have case variants, not the whole range.
    const outcome many = compile_all("(?i)" + repeated("[\\x{0}-\\x{10FFFF}]", 200));
    EXPECT_EQ(many.parse, "ok");
    EXPECT_EQ(many.lower, "ok");
}

} // namespace
