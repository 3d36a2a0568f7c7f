// Graph construction: edge lists after epsilon removal, depth limits and merging.
#include "text/regex/graph/build_graph.h"

#include "text/regex/support/parsed_pattern.h"
#include "text/regex/support/regex_dump.h"

#include <gtest/gtest.h>

namespace {

// Turns a pattern into one comparable string. The prefixes "parse error: " and "error: " tell a
// rejected pattern from a graph that could not be built, so a table row that fails shows which
// stage stopped it.
std::string graph_of(std::string_view pattern) {
    parsed_pattern parsed(pattern);
    if (parsed.tree == nullptr) {
        return "parse error: " + parsed.error.message;
    }
    regex_graph graph;
    std::string failure;
    if (!compile_graph(parsed.tree, parsed.arena, graph, &failure)) {
        // A failed build must not leave a half-built graph behind for the caller to use.
        EXPECT_TRUE(graph.states.empty());
        return "error: " + failure;
    }
    return dump_graph(graph);
}

struct graph_case {
    const char* pattern;
    const char* dump;
};

TEST(build_graph, dumps) {
    const graph_case cases[] = {
        {"", "s0: accept>s1\ns1!: accept>s1\n"},
        {"abc|abd",
         "s0: 'a'>s1\ns1: 'b'>s2\ns2: 'c'>s3 'd'>s4\ns3: accept>s5\ns4: accept>s5\ns5!: accept>s5\n"},
        {"a?", "s0: 'a'>s1 accept>s2\ns1: accept>s2\ns2!: accept>s2\n"},
        {"a??", "s0: accept>s1 'a'>s2\ns1!: accept>s1\ns2: accept>s1\n"},
        {"a*", "s0: 'a'>s1 accept>s2\ns1: 'a'>s1 accept>s2\ns2!: accept>s2\n"},
        {"a*?", "s0: accept>s1 'a'>s2\ns1!: accept>s1\ns2: accept>s1 'a'>s2\n"},
        {"(a)", "s0: save0>s1\ns1: 'a'>s2\ns2: save1>s3\ns3: accept>s4\ns4!: accept>s4\n"},
        {"a|a", "s0: 'a'>s1\ns1: accept>s2\ns2!: accept>s2\n"},
        {"ab|a|abc", "s0: 'a'>s1\ns1: 'b'>s2 accept>s3 'b'>s4\ns2: accept>s3\ns3!: accept>s3\ns4: "
                     "'c'>s5\ns5: accept>s3\n"},
        {"a+", "s0: 'a'>s1\ns1: 'a'>s1 accept>s2\ns2!: accept>s2\n"},
        {"a+?", "s0: 'a'>s1\ns1: accept>s2 'a'>s1\ns2!: accept>s2\n"},
        {"a{2,3}", "s0: 'a'>s1\ns1: 'a'>s2\ns2: 'a'>s3 accept>s4\ns3: accept>s4\ns4!: accept>s4\n"},
        {"a{1,2}?", "s0: 'a'>s1\ns1: accept>s2 'a'>s3\ns2!: accept>s2\ns3: accept>s2\n"},
        {"(?=a)b", "s0: look(s1)>s2\ns1: 'a'>s3\ns2: 'b'>s4\ns3: accept>s5\ns4: accept>s6\ns5!: "
                   "accept>s5\ns6!: accept>s6\n"},
        {"(?!a)",
         "s0: not(s1)>s2\ns1: 'a'>s3\ns2: accept>s4\ns3: accept>s5\ns4!: accept>s4\ns5!: accept>s5\n"},
        {"^.\\w", "s0: assert:0x40004>s1\ns1: .>s2\ns2: set>s3\ns3: accept>s4\ns4!: accept>s4\n"},
    };
    for (const graph_case& c : cases) {
        EXPECT_EQ(graph_of(c.pattern), c.dump) << "pattern: " << c.pattern;
    }
}

std::string literals(size_t n) {
    return std::string(n, 'a');
}

TEST(build_graph, depth_limits_sit_at_1023_and_1024) {
    // A sequence of n items reaches depth n - 1.
    EXPECT_EQ(graph_of(literals(1024)).substr(0, 9), "s0: 'a'>s");
    // One literal more reaches depth 1024, and the build fails.
    EXPECT_EQ(graph_of(literals(1025)), "error: Pattern nested too deeply");
    // Each optional empty group and each repeat's exit adds one epsilon step to the chain from the
    // start, and one more leads to the accepting state: 999 + 21 + 2 + 1 = 1023 steps.
    EXPECT_EQ(graph_of("(?:(?:)?){999}(?:(?:)?){21}"), "s0: accept>s1\ns1!: accept>s1\n");
    // The 22nd optional group makes the chain 999 + 22 + 2 + 1 = 1024 steps, one past the longest
    // that builds.
    EXPECT_EQ(graph_of("(?:(?:)?){999}(?:(?:)?){22}"), "error: Pattern nested too deeply");
}

// The tree's graph with every node labelled id, and its state ids after merging.
struct labelled_graph {
    explicit labelled_graph(std::string_view pattern) : parsed(pattern) {}
    parsed_pattern parsed;
    pattern_graph entry;
};

// Returns false both for a pattern that does not parse and for a failed build, but only the first
// records a test failure. A caller that expects the build to fail can therefore test for false and
// still notice a bad pattern.
bool build_labelled(uint32_t id, labelled_graph& out) {
    if (out.parsed.tree == nullptr) {
        ADD_FAILURE() << out.parsed.error.message;
        return false;
    }
    // Labelling has to come before the build, since the accept edges take their pattern id from
    // the tree.
    label_pattern_id(out.parsed.tree, id);
    return build_pattern_graph(out.entry, out.parsed.tree, out.parsed.arena, nullptr);
}

TEST(build_graph, equal_neighbours_share_an_id) {
    labelled_graph g("(?:a|b)c");
    ASSERT_TRUE(build_labelled(0, g));
    std::string ids;
    // Ids are joined in state order. The states after the shared ones keep 4 and 5, so merging
    // does not renumber the rest.
    for (const regex_state* s : g.entry.graph.states) {
        ids += std::to_string(s->id) + " ";
    }
    // The join and both branch ends have the single edge 'c' and share the join's id.
    EXPECT_EQ(ids, "0 1 1 1 4 5 ");
}

TEST(build_graph, pattern_graph_records_its_accept_edges_with_the_pattern_id) {
    labelled_graph g("ab?|c");
    ASSERT_TRUE(build_labelled(7, g));
    ASSERT_FALSE(g.entry.accept_edges.empty());
    size_t accepts = 0;
    for (const regex_state* s : g.entry.graph.states) {
        for (const regex_edge& e : s->edges) {
            if (e.kind == regex_edge_kind::accept) {
                ++accepts;
                // The accepting state's own closure starts with no pattern id.
                EXPECT_EQ(e.value, s == g.entry.graph.accepting ? 0u : 7u);
                EXPECT_EQ(e.target, g.entry.graph.accepting);
            }
        }
    }
    // The accepting state's own loop is counted on both sides, so it must be recorded too.
    EXPECT_EQ(g.entry.accept_edges.size(), accepts);
    // An entry names its edge by state and position in that state's edge list, so reordering or
    // erasing edges after recording would leave it pointing at the wrong one.
    for (const auto& [state, index] : g.entry.accept_edges) {
        EXPECT_EQ(state->edges[index].kind, regex_edge_kind::accept);
    }

    // With 1025 literals the pattern parses but is one past the depth limit, so the build itself
    // fails and must leave the states, the start and the recorded edges empty.
    labelled_graph deep(literals(1025));
    EXPECT_FALSE(build_labelled(1, deep));
    EXPECT_TRUE(deep.entry.graph.states.empty());
    EXPECT_EQ(deep.entry.graph.start, nullptr);
    EXPECT_TRUE(deep.entry.accept_edges.empty());
}

} // namespace
