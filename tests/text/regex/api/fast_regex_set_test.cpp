// Pattern sets: the winner, exclusions, left-out patterns and the stored form.
#include "text/regex/api/fast_regex_set.h"

#include "core/codec/byte_stream.h"
#include "core/text/unicode.h"
#include "text/regex/graph/regex_context.h"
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
    // The scratch is new for each call, so no search in these tests can depend on what an earlier
    // one left behind.
    match_scratch scratch;
    regex_span32 found{};
    std::vector<regex_span32> groups;
    const char32_t* begin = text.data();
    // The scan starts at from, but the bounds of the text still cover all of it, so what precedes
    // the scan start stays part of the text. Positions are counted from the text's start too: a
    // match found with from = 2 never reports less than 2.
    const int32_t winner = set.search(begin + from, begin + text.size(), begin, begin + text.size(), 0,
                                      &found, &groups, scratch, excluded);
    if (winner < 0) {
        return std::to_string(winner);
    }
    std::string out = std::to_string(winner) + " " + std::to_string(found.first - begin) + "-" +
                      std::to_string(found.second - begin);
    // A group that took no part in the match has a null start and prints as "|-", which keeps the
    // later groups in their places.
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
    // Patterns 0, 1 and 3 can all match at 2, and the lowest number wins. In "12if" the digits
    // start at 0, before the letters, so pattern 2 wins although patterns 0 and 1 come earlier in
    // the list.
    EXPECT_EQ(search(set, U"  if x"), "0 2-4");
    EXPECT_EQ(search(set, U"12if"), "2 0-2");
    EXPECT_EQ(search(set, U"++"), "-1");
    EXPECT_EQ(set.largest_capture_count, 2u);
    // Each group takes two slots, its start and its end, so the two groups of "(i)(f)" make 4. The
    // other patterns have no groups and count 0.
    EXPECT_EQ(set.code.slot_count, 4u);
    EXPECT_EQ(set.slot_counts, (std::vector<int32_t>{0, 0, 0, 4}));

    fast_regex_set groups;
    // Groups are reported by their number within the winning pattern. For "abac" the only group
    // listed is pattern 2's own, 0-3, though the patterns before it have three groups between
    // them.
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
    // The back reference makes pattern 0 unsupported, which its slot count of -1 records. Its
    // place in the list stays, so "(b)(c)?" still wins as number 1 and not 0.
    set.compile(nullptr, {{"(a)\\1"}, {"(b)(c)?"}});
    EXPECT_EQ(set.slot_counts, (std::vector<int32_t>{-1, 4}));
    EXPECT_EQ(search(set, U"aab"), "1 2-3|2-3|-");
    // "(a)\\1" would match this text, so finding nothing shows that the pattern is really out of
    // the search.
    EXPECT_EQ(search(set, U"aa"), "-1");

    fast_regex_set none;
    // A lookbehind and an unclosed class are treated alike: both get -1 and neither raises an
    // error. Searching the set with its empty program must still work and find nothing.
    none.compile(nullptr, {{"(?<=a)"}, {"[b"}});
    EXPECT_TRUE(none.code.program.code.empty());
    EXPECT_EQ(none.slot_counts, (std::vector<int32_t>{-1, -1}));
    EXPECT_EQ(search(none, U"a"), "-1");
}

TEST(fast_regex_set, capture_limit_zero_reports_no_groups) {
    fast_regex_set set;
    pattern_spec limited{"(a)(b)"};
    // With the limit at 0 the pattern matches as before but takes no slots, although it is written
    // with two groups. The limit belongs to this one pattern: "(c)" keeps its 2 slots and reports
    // its group.
    limited.capture_limit = 0;
    set.compile(nullptr, {limited, {"(c)"}});
    EXPECT_EQ(set.slot_counts, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(search(set, U"ab"), "0 0-2");
    EXPECT_EQ(search(set, U"c"), "1 0-1|0-1");
}

TEST(fast_regex_set, excluded_patterns_cannot_win_empty_at_the_scan_start) {
    fast_regex_set set;
    set.compile(nullptr, {{"x*"}, {"y"}});
    // "x*" matches empty at 0 and beats "y", which would match a whole character there, because
    // the order of the patterns decides and not the length.
    EXPECT_EQ(search(set, U"ya"), "0 0-0");
    // Excluded, pattern 0 gives way at the start, and still matches empty further on.
    EXPECT_EQ(search(set, U"ya", {0}), "1 0-1");
    // At 0 the empty match of pattern 0 is refused and "y" does not match "a". At 1 both patterns
    // can match, the exclusion no longer applies, and pattern 0 wins with an empty match.
    EXPECT_EQ(search(set, U"ay", {0}), "0 1-1");
    // The match 0-2 starts at the scan start but is not empty, so the exclusion leaves it alone.
    EXPECT_EQ(search(set, U"xxy", {0}), "0 0-2");
    // The scan starts at the end of the text, where only an empty match is possible, and that is
    // the one refused. The empty text in the next check is the same case at 0.
    EXPECT_EQ(search(set, U"ab", {0}, 2), "-1");
    EXPECT_EQ(search(set, U"", {0}), "-1");

    fast_regex_set lookahead;
    lookahead.compile(nullptr, {{"(?=a)"}, {"\\w(?=b)"}});
    // The exclusion refuses pattern 0's empty match, not the empty bodies of lookaheads.
    EXPECT_EQ(search(lookahead, U"ab", {0}), "1 0-1");
    // Pattern 0 cannot match at 0, where "b" stands, and "\\w(?=b)" needs a following "b". At 1,
    // past the scan start, the empty match of pattern 0 is allowed again.
    EXPECT_EQ(search(lookahead, U"ba", {0}), "0 1-1");
}

TEST(fast_regex_set, a_pattern_too_long_for_a_program_is_left_out_and_the_rest_stay) {
    // Each graph builds, but a chain of 1024 steps is deeper than any program may nest: that
    // pattern alone is left out, the others still match through the program.
    const std::string longest(1023, 'a');
    const std::string too_long(1024, 'a');
    fast_regex_set set;
    // The long pattern stands between and after the good ones to show that leaving it out shifts
    // no numbers: "(c)d" still wins as 2 and keeps its 2 slots.
    set.compile(nullptr, {{"b"}, {too_long}, {"(c)d"}, {too_long}});
    EXPECT_EQ(set.slot_counts, (std::vector<int32_t>{0, -1, 2, -1}));
    EXPECT_EQ(set.largest_capture_count, 1u);
    EXPECT_EQ(search(set, U"xb"), "0 1-2");
    EXPECT_EQ(search(set, U"cd"), "2 0-2|0-1");
    // The text is exactly what the long pattern would match, and no other pattern contains an "a".
    EXPECT_EQ(search(set, std::u32string(1024, U'a')), "-1");

    // One step fewer fits.
    fast_regex_set fits;
    fits.compile(nullptr, {{"b"}, {longest}});
    EXPECT_EQ(fits.slot_counts, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(search(fits, std::u32string(1023, U'a')), "1 0-1023");

    // With nothing left the set holds no program.
    fast_regex_set alone;
    alone.compile(nullptr, {{too_long}});
    EXPECT_TRUE(alone.code.program.code.empty());
    EXPECT_EQ(alone.slot_counts, (std::vector<int32_t>{-1}));
    EXPECT_EQ(search(alone, U"b"), "-1");
}

TEST(fast_regex_set, stored_sets_read_back_equal_and_cut_records_are_refused) {
    fast_regex_set set;
    // The last pattern, a lookbehind, is left out: it could match empty at 0 in the text searched
    // below, yet pattern 1 wins at 2. Its slot count is still stored, so the record lists four
    // patterns.
    set.compile(nullptr, {{"\\bif\\b"}, {"(\\p{Lu})(\\w*)"}, {"[[:digit:]é-ü]+"}, {"(?<!x)"}});
    binary_output_stream out;
    set.write(out);
    const uint32_t program = static_cast<uint32_t>(set.code.program.size());
    // An empty program would let the comparisons below pass without testing much.
    ASSERT_GT(program, 0u);
    size_t sets = 0;
    for (const char_set& one : set.code.sets) {
        // A stored set takes 24 fixed bytes and 8 for each range, so one with three ranges takes
        // 48.
        sets += 24 + 8 * one.ranges.size();
    }
    // Program, sets, slot count, then the four patterns' slot counts and the largest count.
    EXPECT_EQ(out.size(), 4 + program + 4 + sets + 4 + 4 + 4 * 4 + 4);

    fast_regex_set copy;
    binary_input_stream in(out.data(), out.data() + out.size());
    ASSERT_TRUE(copy.read(in).ok());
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

    // Cut anywhere, the record is refused and the set matches nothing.
    for (size_t end = 0; end < out.size(); ++end) {
        fast_regex_set cut;
        binary_input_stream short_in(out.data(), out.data() + end);
        const result<void> read = cut.read(short_in);
        ASSERT_FALSE(read.ok()) << end;
        // rfind with position 0 can only find the text at the very start, so this checks how the
        // message begins.
        EXPECT_EQ(read.error().message.rfind("The stored pattern", 0), 0u) << read.error().message;
        EXPECT_TRUE(cut.code.program.code.empty()) << end;
        EXPECT_TRUE(cut.slot_counts.empty()) << end;
        EXPECT_EQ(search(cut, U"if"), "-1");
    }
}

// The counts of a record, each set far beyond what the record holds: refused before anything is
// allocated for them, naming what is wrong.
TEST(fast_regex_set, stored_counts_larger_than_the_record_are_refused) {
    fast_regex_set set;
    set.compile(nullptr, {{"(a)(b)"}, {"c"}});
    binary_output_stream out;
    set.write(out);
    const size_t program = set.code.program.size();
    size_t sets = 0;
    for (const char_set& one : set.code.sets) {
        sets += 24 + 8 * one.ranges.size();
    }
    // From here on each field is four bytes: the slot count at +0, the number of patterns at +4,
    // the slot counts of the two patterns at +8 and +12, and the largest capture count at +16.
    const size_t slots_at = 4 + program + 4 + sets;
    struct damage {
        size_t offset;
        uint32_t value;
        const char* message;
    };
    // The offset 4 + program is the number of sets, and 4 + program + 4 + 20 is the last four
    // bytes of the first set's 24 fixed ones, its number of ranges. Small values are refused as
    // well: no sets, 3 slots where the patterns use 4, and a largest capture count of 7 where it
    // is 2.
    const std::vector<damage> cases = {
        {0, 0xFFFFFF00u, "its program of 4294967040 bytes runs past the record's end"},
        {4 + program, 0x10000000u, "it names 268435456 sets"},
        {4 + program, 0, "it names 0 sets"},
        {4 + program + 4 + 20, 0x20000000u, "a set's ranges run past the record's end"},
        {slots_at, 0xFFFFFFF0u, "it names 4294967280 capture slots"},
        {slots_at, 3, "it names 3 capture slots"},
        {slots_at + 4, 0x40000000u, "it lists 1073741824 patterns"},
        {slots_at + 8, 0x7FFFFFF0u, "a pattern names 2147483632 capture slots"},
        {slots_at + 16, 7, "its largest capture count 7 does not match the program's"},
    };
    for (const damage& entry : cases) {
        std::vector<char> bytes(out.data(), out.data() + out.size());
        for (int i = 0; i < 4; ++i) {
            // Counts are stored with the low byte first, so 0xFFFFFF00 is written as 00 FF FF FF.
            bytes[entry.offset + static_cast<size_t>(i)] = static_cast<char>(entry.value >> (8 * i));
        }
        fast_regex_set damaged;
        binary_input_stream in(bytes.data(), bytes.data() + bytes.size());
        const result<void> read = damaged.read(in);
        ASSERT_FALSE(read.ok()) << entry.message;
        EXPECT_NE(read.error().message.find(entry.message), std::string::npos) << read.error().message;
        // The undamaged set would match "ab" here, so "-1" shows that nothing of the refused
        // record is left in use.
        EXPECT_EQ(search(damaged, U"abc"), "-1");
    }
}

// Random damage anywhere in a record: it is refused, or it reads with counts the record can
// hold and searches within bounds.
TEST(fast_regex_set, damaged_records_are_refused_or_read_within_bounds) {
    fast_regex_set set;
    set.compile(nullptr, {{"\\b(?:if|else)\\b"}, {"(\\w+)(?=\\()"}, {"[0-9é]+(x)?"}});
    binary_output_stream out;
    set.write(out);
    const std::u32string text = U"if f(x) 12x é else";
    // The fixed seed gives the same sequence on each run, so a failing round number can be
    // reproduced.
    std::mt19937 random(11);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<char> bytes(out.data(), out.data() + out.size());
        for (int flips = 1 + round % 3; flips > 0; --flips) {
            // About a third of the writes put 0xFF, which makes a count or an operand very large
            // when it lands in a high byte.
            bytes[random() % bytes.size()] = static_cast<char>(random() % 3 == 0 ? 0xFF : random());
        }
        // Every seventh round also cuts the record short. The remainder is at most size - 1, so at
        // least one byte is left.
        bytes.resize(bytes.size() - (round % 7 == 0 ? random() % bytes.size() : 0));
        fast_regex_set damaged;
        binary_input_stream in(bytes.data(), bytes.data() + bytes.size());
        if (!damaged.read(in).ok()) {
            ++refused;
            EXPECT_TRUE(damaged.code.program.code.empty());
            continue;
        }
        ASSERT_LE(damaged.code.slot_count, fast_regex::max_stored_slots(damaged.code.program.size()))
            << round;
        // The helper returns at least "-1", so the string itself proves little; the point is that
        // the search over damaged data comes back. The start varies from 0 to 4, which is within
        // the text.
        ASSERT_FALSE(search(damaged, text, {0}, round % 5).empty()) << round;
    }
    // If no record were refused, the branch above would never have been tested.
    EXPECT_GT(refused, 0);
}

// Little-endian program words for hand-made (damaged) stored programs.
void put_word(std::vector<uint8_t>& code, uint32_t opcode, uint32_t operand) {
    // The low 6 bits hold the opcode and the rest the operand, so an operand of 7 adds 7 * 64 =
    // 448 to the opcode.
    const uint32_t word = operand << 6 | opcode;
    for (int shift = 0; shift < 32; shift += 8) {
        code.push_back(static_cast<uint8_t>(word >> shift));
    }
}

TEST(fast_regex_set, damaged_stored_programs_end_without_a_fault) {
    // A lookahead whose body jumps back to the lookahead itself nests without end.
    fast_regex_set looping;
    // Each word takes four bytes, so offset 8 is the third word, the match, and the jump's 0 is
    // the lookahead's own place. The search has to give up on this by itself and report no match.
    put_word(looping.code.program.code, op_lookahead, 8);
    put_word(looping.code.program.code, op_jump, 0);
    put_word(looping.code.program.code, op_match, 1);
    looping.slot_counts = {0};
    EXPECT_EQ(search(looping, U"ab"), "-1");

    // A match reporting a pattern the list does not have is no winner.
    fast_regex_set stray;
    put_word(stray.code.program.code, op_match, 7);
    // One entry means the list holds pattern 0 alone, so the 7 in the match word lies outside it.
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
            // The 4 skips the stored length and the remainder stays inside the program, so the
            // counts around it remain intact.
            bytes[4 + random() % program] = static_cast<char>(random());
        }
        fast_regex_set damaged;
        binary_input_stream in(bytes.data(), bytes.data() + bytes.size());
        // Reading must succeed in each round: damaged words inside the program do not make a
        // record unreadable. Keeping within bounds is therefore up to the search, which meets bad
        // operands only while it runs.
        ASSERT_TRUE(damaged.read(in).ok()) << round;
        const std::string found = search(damaged, text, {0, 3}, round % 5);
        ASSERT_FALSE(found.empty()) << round;
    }
}

} // namespace
