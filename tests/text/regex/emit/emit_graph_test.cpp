// Emission from graphs: golden code read back through the disassembler.
#include "text/regex/emit/emit_graph.h"

#include "text/regex/api/fast_regex_set.h"
#include "text/regex/graph/regex_context.h"
#include "text/regex/program/fast_regex.h"
#include "text/regex/support/parsed_pattern.h"
#include "text/regex/support/regex_dump.h"

#include <gtest/gtest.h>

namespace {

std::string emitted(std::string_view pattern) {
    parsed_pattern parsed(pattern);
    if (parsed.tree == nullptr) {
        return "parse error: " + parsed.error.message;
    }
    fast_regex regex;
    std::string failure;
    if (!compile_graph(parsed.tree, parsed.sets, parsed.arena, regex, &failure)) {
        return "error: " + failure;
    }
    return disassemble(regex.program);
}

std::string set_code(regex_context& context, const std::vector<pattern_spec>& patterns) {
    fast_regex_set set;
    set.compile(&context, patterns);
    return disassemble(set.code.program);
}

struct emitted_code_case {
    const char* pattern;
    const char* code;
};

TEST(emit_graph, golden_code) {
    const emitted_code_case cases[] = {
        // After "ab" the paths "c" and "d" share a dispatch table; the merged ends share one match.
        {"abc|abd",
         "0: char a\n1: char b\n2: peek_table 0x63 0x2\n6: jump 14\n10: jump 19\n14: any\n15: match 0\n"
         "19: any\n20: jump 15\n"},
        // Two paths 25 apart are too sparse for a table.
        {"a|z", "0: split 9\n4: char a\n5: match 0\n9: char z\n10: jump 5\n"},
        // A trailing lookahead marks the end and runs its body inline.
        {"x(?=y)", "0: char x\n1: mark_end\n2: char y\n3: match 0\n"},
        // Otherwise the lookahead is a nested search, and the continuation follows its target.
        {"x(?=y)z",
         "0: char x\n1: peek_char z\n5: lookahead 14\n9: char y\n10: match 0\n14: any\n15: match 0\n"},
        {"[a-z]+", "0: set 1\n4: split 16\n8: set 1\n12: jump 4\n16: match 0\n"},
        {"a*", "0: split 9\n4: char a\n5: jump 0\n9: match 0\n"},
        // Saves and assertions run behind the table's test, before the consuming any.
        {"(a)|b",
         "0: peek_table 0x61 0x2\n4: jump 12\n8: jump 25\n12: save 0\n16: any\n17: save 1\n21: match 0\n"
         "25: any\n26: jump 21\n"},
        {"a?\\bb",
         "0: peek_table 0x61 0x2\n4: jump 12\n8: jump 22\n12: any\n13: assert 0x10 0x10\n17: char b\n"
         "18: match 0\n22: assert 0x10 0x10\n26: any\n27: jump 18\n"},
        {"(?!a)b", "0: peek_char b\n4: negative_lookahead 13\n8: char a\n9: match 0\n13: any\n14: match 0\n"},
        {"\\w|é", "0: split 12\n4: set 0\n8: match 0\n12: char \\x{E9}\n16: jump 8\n"},
    };
    for (const emitted_code_case& c : cases) {
        EXPECT_EQ(emitted(c.pattern), c.code) << "pattern: " << c.pattern;
    }
}

std::string first_line(const std::string& listing) {
    return listing.substr(0, listing.find('\n'));
}

TEST(emit_graph, many_literals_get_a_table_even_when_sparse) {
    const std::string eight = emitted("!|0|A|Z|a|m|z|~");
    EXPECT_EQ(first_line(eight), "0: peek_table 0x21 0x5E");
    size_t jumps = 0;
    for (size_t at = eight.find(": jump"); at != std::string::npos; at = eight.find(": jump", at + 1)) {
        ++jumps;
    }
    // One entry per literal, and each but the first reaches the shared match by a jump.
    EXPECT_EQ(jumps, 8u + 7u);
    EXPECT_EQ(first_line(emitted("!|0|A|Z|a|m|z")), "0: split 9");
    // Literals mixed with a set: the table's entries take the set where it accepts the code
    // point, and the set's other members go on after the table.
    EXPECT_EQ(first_line(emitted("a|b|[b-y]")), "0: peek_table_or_next 0x61 0x2");
}

TEST(emit_graph, depth_limit_sits_between_1023_and_1024_literals) {
    const std::string ok = emitted(std::string(1023, 'a'));
    EXPECT_EQ(ok.substr(ok.size() - 14), "1023: match 0\n");
    EXPECT_EQ(emitted(std::string(1024, 'a')), "error: Pattern nested too deeply");
}

TEST(emit_graph, sets_try_patterns_in_list_order_and_reuse_cached_graphs) {
    regex_context context;
    EXPECT_EQ(
        set_code(context, {{"if"}, {"[a-z]+"}}),
        "0: split 10\n4: char i\n5: char f\n6: match 1\n10: set 1\n14: split 26\n18: set 1\n22: jump 14\n"
        "26: match 2\n");
    const size_t graphs = context.graphs.size();
    // The same patterns at other positions, from the same cached graphs.
    EXPECT_EQ(
        set_code(context, {{"[a-z]+"}, {"x"}, {"if"}}),
        "0: split 24\n4: set 1\n8: split 20\n12: set 1\n16: jump 8\n20: match 1\n24: split 33\n28: char x\n"
        "29: match 2\n33: char i\n34: char f\n35: match 3\n");
    EXPECT_EQ(context.graphs.size(), graphs + 1);
    EXPECT_EQ(
        set_code(context, {{"if"}, {"[a-z]+"}}),
        "0: split 10\n4: char i\n5: char f\n6: match 1\n10: set 1\n14: split 26\n18: set 1\n22: jump 14\n"
        "26: match 2\n");
}

} // namespace
