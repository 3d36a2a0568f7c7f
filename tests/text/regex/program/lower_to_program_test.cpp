// Direct lowering: golden code for each node kind, read back through the disassembler.
#include "text/regex/program/lower_to_program.h"

#include "text/regex/program/fast_regex.h"
#include "text/regex/support/parsed_pattern.h"
#include "text/regex/support/regex_dump.h"

#include <gtest/gtest.h>

namespace {

// The program the compile operation makes with direct lowering: the tree's code, then op_match 0.
struct lowered {
    // Filled by the lowering with both the code and the sets that the code refers to by index.
    fast_regex regex;
    std::string listing;
    // Comes from the parser; the lowering does not report it.
    uint32_t captures = 0;
};

// Results go through out because the ASSERT macros need a function that returns void. They leave
// only this function, so after a failure the caller goes on with a partly filled out.
void lower(std::string_view pattern, lowered& out) {
    const parsed_pattern parsed(pattern);
    ASSERT_NE(parsed.tree, nullptr) << pattern << ": " << parsed.error.message;
    out.captures = parsed.captures;
    std::string failure;
    ASSERT_TRUE(lower_to_program(parsed.tree, parsed.sets, out.regex, &failure))
        << pattern << ": " << failure;
    // Jumps past the last node land here: the split of "a?" goes to offset 5, which is this
    // instruction.
    out.regex.program.emit_op(op_match, 0);
    out.listing = disassemble(out.regex.program);
}

std::string listing(std::string_view pattern) {
    lowered out;
    lower(pattern, out);
    return out.listing;
}

TEST(lower_to_program, ascii_literals_take_one_byte_and_others_a_word) {
    lowered ab;
    lower("ab", ab);
    // An ASCII literal is its code shifted left by one, 0x61 to 0xC2, which leaves the low bit 0.
    // The match word, 13, has that bit set.
    EXPECT_EQ(ab.regex.program.code, (std::vector<uint8_t>{0xC2, 0xC4, 13, 0, 0, 0}));
    lowered e_acute;
    lower("\xC3\xA9", e_acute);
    // A word keeps the opcode in its low six bits and the operand above them. Here that is 0x3A4F,
    // stored low byte first as 4F 3A 00 00.
    const uint32_t word = (0xE9u << 6) | 15u;
    EXPECT_EQ(e_acute.regex.program.code,
              (std::vector<uint8_t>{static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), 0, 0, 13, 0,
                                    0, 0}));
    EXPECT_EQ(listing("\\x{10FFFF}"), "0: char \\x{10FFFF}\n4: match 0\n");
    EXPECT_EQ(listing("\\x7F"), "0: char \\x{7F}\n1: match 0\n");
}

struct lowered_code_case {
    const char* pattern;
    const char* code;
};

// Targets are byte offsets, with four bytes to a word and one to an ASCII literal. A split tries
// the next instruction first and its target second, so greedy forms place the body right after it
// and lazy forms place the way out there.
TEST(lower_to_program, each_node_kind_lowers_to_its_golden_code) {
    // Counted repeats are written out: a{2,4} is two plain copies and two optional ones, each with
    // its own split. The operands of assert are a mask and the value wanted under it, so \b and \B
    // differ only in the second.
    const lowered_code_case cases[] = {
        {"a|b", "0: split 9\n4: char a\n5: jump 10\n9: char b\n10: match 0\n"},
        {"a|b|c", "0: split 18\n4: split 13\n8: char a\n9: jump 14\n13: char b\n14: jump 19\n18: char c\n19: "
                  "match 0\n"},
        {"a?", "0: split 5\n4: char a\n5: match 0\n"},
        {"a??b", "0: split 8\n4: jump 9\n8: char a\n9: char b\n10: match 0\n"},
        {"a*", "0: split 9\n4: char a\n5: jump 0\n9: match 0\n"},
        {"a*?b", "0: jump 5\n4: char a\n5: split 4\n9: char b\n10: match 0\n"},
        {"a+", "0: char a\n1: split 9\n5: jump 0\n9: match 0\n"},
        {"a+?", "0: char a\n1: split 0\n5: match 0\n"},
        {"a{2,4}", "0: char a\n1: char a\n2: split 7\n6: char a\n7: split 12\n11: char a\n12: match 0\n"},
        {"a{2,}", "0: char a\n1: char a\n2: split 11\n6: char a\n7: jump 2\n11: match 0\n"},
        {"a{1,2}?", "0: char a\n1: split 9\n5: jump 10\n9: char a\n10: match 0\n"},
        {"a{1,}?", "0: char a\n1: jump 6\n5: char a\n6: split 5\n10: match 0\n"},
        {"(a)(b)", "0: save 0\n4: char a\n5: save 1\n9: save 2\n13: char b\n14: save 3\n18: match 0\n"},
        {"(a|)b", "0: save 0\n4: split 13\n8: char a\n9: jump 13\n13: save 1\n17: char b\n18: match 0\n"},
        {"(a*)b", "0: save 0\n4: split 13\n8: char a\n9: jump 4\n13: save 1\n17: char b\n18: match 0\n"},
        {"(?=a)b", "0: lookahead 9\n4: char a\n5: match 0\n9: char b\n10: match 0\n"},
        {"(?!a)", "0: negative_lookahead 9\n4: char a\n5: match 0\n9: match 0\n"},
        {"^$\\b\\B",
         "0: assert 0x4 0x4\n4: assert 0x8 0x8\n8: assert 0x10 0x10\n12: assert 0x10 0x0\n16: match 0\n"},
        {".(?m).", "0: any_but_newline\n1: any\n2: match 0\n"},
        {"a{0}b", "0: char b\n1: match 0\n"},
        // The word set is set 0 of every program, so \w needs no copy.
        {"\\w[a-c]\\d[a-c]", "0: set 0\n4: set 1\n8: set 2\n12: set 1\n16: match 0\n"},
    };
    for (const lowered_code_case& c : cases) {
        EXPECT_EQ(listing(c.pattern), c.code) << "pattern: " << c.pattern;
    }
}

// [a-c] takes index 1 after the built-in word set, and [abc] has the same members and reuses it.
// The folded [A-C] also holds the small letters and needs index 2.
TEST(lower_to_program, program_sets_hold_each_distinct_set_once) {
    lowered out;
    lower("[a-c]\\w[abc](?i:[A-C])", out);
    ASSERT_EQ(out.regex.sets.size(), 3u);
    EXPECT_TRUE(out.regex.sets[1].contains('b'));
    EXPECT_FALSE(out.regex.sets[1].contains('B'));
    EXPECT_TRUE(out.regex.sets[2].contains('B'));
    EXPECT_EQ(out.listing, "0: set 1\n4: set 0\n8: set 1\n12: set 2\n16: match 0\n");
}

// Group n saves its start in slot 2n and its end in slot 2n+1, so three groups use slots 0 to 5.
TEST(lower_to_program, captures_save_two_slots_per_group) {
    lowered out;
    lower("(a)((b)|c)", out);
    EXPECT_EQ(out.captures, 3u);
    EXPECT_NE(out.listing.find("save 5"), std::string::npos);
    EXPECT_EQ(out.listing.find("save 6"), std::string::npos);
}

// The literal fills byte 0 and the jump needs bytes 1 to 4. With the last one gone, the listing
// has to end at offset 1 instead of reading beyond the code.
TEST(lower_to_program, disassembler_reports_a_cut_instruction) {
    regex_program program;
    program.emit_op(op_char, 'a');
    program.emit_op(op_jump, 0);
    program.code.pop_back();
    EXPECT_EQ(disassemble(program), "0: char a\n1: bad\n");
}

TEST(lower_to_program, patch_keeps_the_opcode) {
    regex_program program;
    const size_t at = program.emit_placeholder(op_split);
    // The largest operand sets every bit above the opcode, so a patch that spilled into the low
    // six bits would show.
    program.patch(at, max_operand);
    EXPECT_EQ(program.word_at(at), (max_operand << 6) | op_split);
    program.emit_op2(op_table, 0x1FFF, 0x1FFF);
    // The split fills bytes 0 to 3, so this word starts at 4. Two operands of 13 bits each fill
    // the 26 bits above the opcode.
    EXPECT_EQ(program.word_at(4), 0xFFFFFFC0u | op_table);
}

} // namespace
