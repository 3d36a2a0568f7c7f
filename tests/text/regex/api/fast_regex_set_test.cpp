// Pattern sets: the winner, exclusions, left-out patterns and the stored form.
#include "text/regex/api/fast_regex_set.h"

#include "core/codec/byte_stream.h"
#include "core/text/unicode.h"
#include "text/regex/api/regex_context.h"
#include "text/regex/match/match_scratch.h"
#include "text/regex/program/program_code.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// "winner start-end" in code points, then "|start-end" or "|-" per group; "-1" without a match.
std::string search(const fast_regex_set& set, const std::u32string& text,
                   const std::vector<uint32_t>& excluded = {}, size_t from = 0) {
    match_scratch scratch;
    regex_span32 found{};
    std::vector<regex_span32> groups;
    const char32_t* begin = text.data();
    const int32_t winner = set.search(begin + from, begin + text.size(), begin, begin + text.size(), 0,
                                      &found, &groups, scratch, excluded);
    if (winner < 0) {
        return std::to_string(winner);
    }
    std::string out = std::to_string(winner) + " " + std::to_string(found.first - begin) + "-" +
                      std::to_string(found.second - begin);
    for (const regex_span32& g : groups) {
        out += g.first == nullptr
                   ? "|-"
                   : "|" + std::to_string(g.first - begin) + "-" + std::to_string(g.second - begin);
    }
    return out;
}

TEST(fast_regex_set, the_leftmost_match_wins_then_the_earlier_pattern) {
    fast_regex_set set;
    set.compile(nullptr, {{"[a-z]+"}, {"if"}, {"\\d+"}, {"(i)(f)"}});
    EXPECT_EQ(search(set, U"  if x"), "0 2-4");
    EXPECT_EQ(search(set, U"12if"), "2 0-2");
    EXPECT_EQ(search(set, U"++"), "-1");
    EXPECT_EQ(set.largest_capture_count, 2u);
    EXPECT_EQ(set.code.slot_count, 4u);
    EXPECT_EQ(set.slot_counts, (std::vector<int32_t>{0, 0, 0, 4}));

    fast_regex_set groups;
    groups.compile(nullptr, {{"(x)"}, {"(i)(f)"}, {"((?:a|b)+)c"}});
    EXPECT_EQ(search(groups, U"if"), "1 0-2|0-1|1-2");
    EXPECT_EQ(search(groups, U"abac"), "2 0-4|0-3");
    EXPECT_EQ(search(groups, U"yx"), "0 1-2|1-2");
}

TEST(fast_regex_set, equal_patterns_keep_their_own_numbers) {
    regex_context context;
    fast_regex_set set;
    set.compile(&context, {{"a+"}, {"b"}, {"a+"}});
    EXPECT_EQ(set.slot_counts, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(search(set, U"xaa"), "0 1-3");
    // Exclusion refuses only empty matches at the scan start.
    EXPECT_EQ(search(set, U"aa", {0}), "0 0-2");
    // Two occurrences parse separately in the context's cache.
    EXPECT_EQ(context.parses.size(), 3u);
}

TEST(fast_regex_set, unsupported_patterns_are_left_out) {
    fast_regex_set set;
    set.compile(nullptr, {{"(a)\\1"}, {"(b)(c)?"}});
    EXPECT_EQ(set.slot_counts, (std::vector<int32_t>{-1, 4}));
    EXPECT_EQ(search(set, U"aab"), "1 2-3|2-3|-");
    EXPECT_EQ(search(set, U"aa"), "-1");

    fast_regex_set none;
    none.compile(nullptr, {{"(?<=a)"}, {"[b"}});
    EXPECT_TRUE(none.code.program.code.empty());
    EXPECT_EQ(none.slot_counts, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(search(none, U"a"), "-1");
}

TEST(fast_regex_set, capture_limit_zero_reports_no_groups) {
    fast_regex_set set;
    pattern_spec limited{"(a)(b)"};
    limited.capture_limit = 0;
    set.compile(nullptr, {limited, {"(c)"}});
    EXPECT_EQ(set.slot_counts, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(search(set, U"ab"), "0 0-2");
    EXPECT_EQ(search(set, U"c"), "1 0-1|0-1");
}

TEST(fast_regex_set, excluded_patterns_cannot_win_empty_at_the_scan_start) {
    fast_regex_set set;
    set.compile(nullptr, {{"x*"}, {"y"}});
    EXPECT_EQ(search(set, U"ya"), "0 0-0");
    // Excluded, pattern 0 gives way at the start, and still matches empty further on.
    EXPECT_EQ(search(set, U"ya", {0}), "1 0-1");
    EXPECT_EQ(search(set, U"ay", {0}), "0 1-1");
    EXPECT_EQ(search(set, U"xxy", {0}), "0 0-2");
    EXPECT_EQ(search(set, U"ab", {0}, 2), "-1");
    EXPECT_EQ(search(set, U"", {0}), "-1");

    fast_regex_set lookahead;
    lookahead.compile(nullptr, {{"(?=a)"}, {"\\w(?=b)"}});
    // The exclusion refuses pattern 0's empty match, not the empty bodies of lookaheads.
    EXPECT_EQ(search(lookahead, U"ab", {0}), "1 0-1");
    EXPECT_EQ(search(lookahead, U"ba", {0}), "0 1-1");
}

TEST(fast_regex_set, a_failed_join_leaves_nothing_to_run) {
    fast_regex_set set;
    // Each graph builds, but the joined program would be nested too deeply.
    set.compile(nullptr, {{"b"}, {std::string(1024, 'a')}});
    EXPECT_TRUE(set.code.program.code.empty());
    EXPECT_EQ(set.slot_counts, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(search(set, U"b"), "-1");
}

TEST(fast_regex_set, stored_sets_read_back_equal_and_cut_records_read_as_zeros) {
    fast_regex_set set;
    set.compile(nullptr, {{"\\bif\\b"}, {"(\\p{Lu})(\\w*)"}, {"[[:digit:]é-ü]+"}, {"(?<!x)"}});
    binary_output_stream out;
    set.write(out);
    const uint32_t program = static_cast<uint32_t>(set.code.program.size());
    ASSERT_GT(program, 0u);
    size_t sets = 0;
    for (const char_set& one : set.code.sets) {
        sets += 24 + 8 * one.ranges.size();
    }
    // Program, sets, slot count, then the four patterns' slot counts and the largest count.
    EXPECT_EQ(out.size(), 4 + program + 4 + sets + 4 + 4 + 4 * 4 + 4);

    fast_regex_set copy;
    binary_input_stream in(out.data(), out.data() + out.size());
    copy.read(in);
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(copy.code.program.code, set.code.program.code);
    ASSERT_EQ(copy.code.sets.size(), set.code.sets.size());
    for (size_t i = 0; i < set.code.sets.size(); ++i) {
        EXPECT_TRUE(char_set::equals(copy.code.sets[i], set.code.sets[i])) << i;
        EXPECT_EQ(copy.code.sets[i].ranges, set.code.sets[i].ranges) << i;
    }
    EXPECT_EQ(copy.code.slot_count, set.code.slot_count);
    EXPECT_EQ(copy.slot_counts, set.slot_counts);
    EXPECT_EQ(copy.largest_capture_count, set.largest_capture_count);
    EXPECT_EQ(search(copy, U"x Ünder 5é"), search(set, U"x Ünder 5é"));
    EXPECT_EQ(search(copy, U"x Ünder 5é"), "1 2-7|2-3|3-7");

    fast_regex_set cut;
    binary_input_stream short_in(out.data(), out.data() + 4 + program);
    cut.read(short_in);
    EXPECT_EQ(cut.code.program.code, set.code.program.code);
    EXPECT_TRUE(cut.code.sets.empty());
    EXPECT_EQ(cut.code.slot_count, 0u);
    EXPECT_TRUE(cut.slot_counts.empty());
    EXPECT_EQ(cut.largest_capture_count, 0u);

    fast_regex_set inside;
    binary_input_stream inside_in(out.data(), out.data() + 4 + program / 2);
    inside.read(inside_in);
    EXPECT_TRUE(inside.code.program.code.empty());
    EXPECT_EQ(search(inside, U"if"), "-1");
}

// Little-endian program words for hand-made (damaged) stored programs.
void put_word(std::vector<uint8_t>& code, uint32_t opcode, uint32_t operand) {
    const uint32_t word = operand << 6 | opcode;
    for (int shift = 0; shift < 32; shift += 8) {
        code.push_back(static_cast<uint8_t>(word >> shift));
    }
}

TEST(fast_regex_set, damaged_stored_programs_end_without_a_fault) {
    // A lookahead whose body jumps back to the lookahead itself nests without end.
    fast_regex_set looping;
    put_word(looping.code.program.code, op_lookahead, 8);
    put_word(looping.code.program.code, op_jump, 0);
    put_word(looping.code.program.code, op_match, 1);
    looping.slot_counts = {0};
    EXPECT_EQ(search(looping, U"ab"), "-1");

    // A match reporting a pattern the list does not have is no winner.
    fast_regex_set stray;
    put_word(stray.code.program.code, op_match, 7);
    stray.slot_counts = {0};
    EXPECT_EQ(search(stray, U"ab"), "-1");
}

TEST(fast_regex_set, corrupted_program_bytes_search_within_bounds) {
    fast_regex_set set;
    set.compile(nullptr, {{"\\b(?:if|else|for)\\b"}, {"(\\w+)(?=\\()"}, {"[0-9]+(x)?"}, {"\"(?!\")"}});
    binary_output_stream out;
    set.write(out);
    const uint32_t program = static_cast<uint32_t>(set.code.program.size());
    const std::u32string text = U"if f(x) 12x \"a\" else";
    std::mt19937 random(5);
    for (int round = 0; round < 1500; ++round) {
        std::vector<char> bytes(out.data(), out.data() + out.size());
        // Damage the program only: its words name jump targets, sets, tables and slots.
        for (int flips = 1 + round % 4; flips > 0; --flips) {
            bytes[4 + random() % program] = static_cast<char>(random());
        }
        fast_regex_set damaged;
        binary_input_stream in(bytes.data(), bytes.data() + bytes.size());
        damaged.read(in);
        const std::string found = search(damaged, text, {0, 3}, round % 5);
        ASSERT_FALSE(found.empty()) << round;
    }
}

} // namespace
