// Character sets: membership over the whole code space against definitions from the category table.
#include "text/regex/sets/char_set.h"

#include "core/codec/byte_stream.h"
#include "core/text/unicode_properties.h"
#include "text/regex/program/fast_regex.h"
#include "text/regex/sets/named_sets.h"
#include "text/regex/support/parsed_pattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The set a one-class pattern such as "[a-z]" or "\p{Lu}" parses to.
char_set set_of(std::string_view pattern) {
    const parsed_pattern parsed(pattern);
    if (parsed.tree == nullptr || parsed.tree->kind != regex_node_kind::set) {
        // This records a failure without leaving the calling test, which then goes on with an
        // empty set.
        ADD_FAILURE() << pattern << " is not one set: " << parsed.error.message;
        return {};
    }
    // Returned by value, because the table that holds the set goes away with parsed.
    return parsed.sets.find(parsed.tree->a.set_hash);
}

// One byte per code point, computed on first use and then shared, so that the full scans below
// cost an array read per lookup.
const std::vector<uint8_t>& categories() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> out(code_point_end);
        for (uint32_t c = 0; c < code_point_end; ++c) {
            out[c] = static_cast<uint8_t>(unicode_category(c));
        }
        return out;
    }();
    return table;
}

// Bit n of the mask stands for category value n, so 0x1FF accepts the values 0 to 8. The shift
// needs category values below 32.
bool in_mask(uint32_t c, uint32_t mask) {
    return (mask >> categories()[c]) & 1u;
}
// Tab to carriage return are control characters in Unicode, not separators, so the mask alone
// would miss them.
bool is_space(uint32_t c) {
    return (c >= 9 && c <= 13) || in_mask(c, category_mask_separator);
}
// ASCII only: full-width digits and letters do not count as hex digits.
bool is_hex(uint32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool controls(uint32_t c) {
    return in_mask(c, category_mask_controls_surrogates_unassigned);
}

// True when some member of c's case cycle lies in [first, last].
bool case_cycle_in(uint32_t c, uint32_t first, uint32_t last) {
    // The variants form a closed ring, so the walk comes back to c, and a code point without
    // variants is tested just once. U+212A shares its ring with k and is therefore found in a to
    // z.
    uint32_t v = c;
    do {
        if (v >= first && v <= last) {
            return true;
        }
        v = next_case_variant(v);
    } while (v != c);
    return false;
}

// member states the expected answer for one code point without going through char_set, so the set
// code is not compared with itself.
struct brute_case {
    const char* pattern;
    std::function<bool(uint32_t)> member;
};

const std::vector<brute_case>& brute_cases() {
    // Static, so that the lambdas below can use these masks without capturing them and still find
    // them after the function returns.
    static const uint32_t lu = 1u << category_lu;
    static const uint32_t ll = 1u << category_ll;
    static const uint32_t nd = 1u << category_nd;
    // With (?i), a class or category named for one letter case widens to the whole letter mask,
    // while explicit ranges follow the case ring of each character. Negation applies after the
    // intersection: [^a-z&&b] first reduces to b and then takes all the rest. In the same way
    // [^[^\d]&&[^\s]] comes out as digits or space.
    static const std::vector<brute_case> cases = {
        {"\\w", [](uint32_t c) { return in_mask(c, category_mask_word); }},
        {"\\W", [](uint32_t c) { return !in_mask(c, category_mask_word); }},
        {"\\s", is_space},
        {"\\S", [](uint32_t c) { return !is_space(c); }},
        {"\\d", [](uint32_t c) { return in_mask(c, nd); }},
        {"\\D", [](uint32_t c) { return !in_mask(c, nd); }},
        {"\\h", is_hex},
        {"\\H", [](uint32_t c) { return !is_hex(c); }},
        {"[[:alnum:]]", [](uint32_t c) { return in_mask(c, 0x1FF); }},
        {"[[:alpha:]]", [](uint32_t c) { return in_mask(c, 0xFF); }},
        {"[[:ascii:]]", [](uint32_t c) { return c < 128; }},
        {"[[:blank:]]", [](uint32_t c) { return c == 9 || categories()[c] == category_zs; }},
        {"[[:cntrl:]]", [](uint32_t c) { return categories()[c] == category_cc; }},
        {"[[:graph:]]", [](uint32_t c) { return !controls(c) && !is_space(c); }},
        {"[[:print:]]", [](uint32_t c) { return !controls(c) || is_space(c); }},
        {"[[:lower:]]", [](uint32_t c) { return in_mask(c, ll); }},
        {"(?i)[[:lower:]]", [](uint32_t c) { return in_mask(c, category_mask_letter); }},
        {"[[:other:]]", [](uint32_t c) { return in_mask(c, category_mask_other); }},
        {"[[:punct:]]", [](uint32_t c) { return in_mask(c, category_mask_punctuation); }},
        {"[[:space:]]", is_space},
        {"[[:xdigit:]]", is_hex},
        {"\\p{Lu}", [](uint32_t c) { return in_mask(c, lu); }},
        {"(?i)\\p{Lowercase_Letter}", [](uint32_t c) { return in_mask(c, category_mask_letter); }},
        {"\\p{L&}", [](uint32_t c) { return in_mask(c, 0x7); }},
        {"\\p{Cn}", [](uint32_t c) { return categories()[c] == category_cn; }},
        {"\\P{Lu}", [](uint32_t c) { return !in_mask(c, lu); }},
        {"\\p{^Symbol}", [](uint32_t c) { return !in_mask(c, category_mask_symbol); }},
        {"[^a]", [](uint32_t c) { return c != 'a'; }},
        {"[^\\x{100}]", [](uint32_t c) { return c != 0x100; }},
        {"[^\\x{10FFFF}]", [](uint32_t c) { return c != 0x10FFFF; }},
        {"(?i)[a-z]", [](uint32_t c) { return case_cycle_in(c, 'a', 'z'); }},
        {"(?i)[\\x{100}-\\x{17F}\\x{3A3}]",
         [](uint32_t c) { return case_cycle_in(c, 0x100, 0x17F) || case_cycle_in(c, 0x3A3, 0x3A3); }},
        {"(?i)[\\x{1000}-\\x{2FFF}\\x{10000}-\\x{1FFFF}]",
         [](uint32_t c) { return case_cycle_in(c, 0x1000, 0x2FFF) || case_cycle_in(c, 0x10000, 0x1FFFF); }},
        {"[a-z&&[^aeiou]]",
         [](uint32_t c) { return c >= 'a' && c <= 'z' && !std::strchr("aeiou", static_cast<int>(c)); }},
        {"[^a-z&&b]", [](uint32_t c) { return c != 'b'; }},
        {"[\\w&&\\D]", [](uint32_t c) { return in_mask(c, category_mask_word) && !in_mask(c, nd); }},
        {"[\\p{L}\\x{1F600}-\\x{1F64F}]",
         [](uint32_t c) { return in_mask(c, category_mask_letter) || (c >= 0x1F600 && c <= 0x1F64F); }},
        {"[\\p{L}&&[\\x{100}-\\x{2FF}]]",
         [](uint32_t c) { return in_mask(c, category_mask_letter) && c >= 0x100 && c <= 0x2FF; }},
        {"[^\\p{L}\\x{2000}-\\x{2FFF}]",
         [](uint32_t c) { return !in_mask(c, category_mask_letter) && !(c >= 0x2000 && c <= 0x2FFF); }},
        {"[^[^\\d]&&[^\\s]]", [](uint32_t c) { return in_mask(c, nd) || is_space(c); }},
        {"[\\d[:upper:]&&\\p{Nd}\\p{Lu}\\x{80}-\\x{FFFF}]", [](uint32_t c) { return in_mask(c, nd | lu); }},
    };
    return cases;
}

// Four shards, so that the suite spreads the sets over the test runners.
constexpr size_t membership_shards = 4;
// The parameter is the index of the first case a shard runs.
class char_set_membership : public testing::TestWithParam<size_t> {};

TEST_P(char_set_membership, equals_the_definition_for_every_code_point) {
    // Shard 1 takes cases 1, 5, 9 and so on. The four shards together run each case once, and a
    // new row in the table joins one of them by itself.
    for (size_t i = GetParam(); i < brute_cases().size(); i += membership_shards) {
        const brute_case& test = brute_cases()[i];
        const char_set set = set_of(test.pattern);
        uint32_t wrong = 0;
        uint32_t first_wrong = 0;
        for (uint32_t c = 0; c < code_point_end; ++c) {
            // wrong goes up on each mismatch, since the increment is evaluated whenever the
            // comparison fails. Only the first one finds it at 0 and is kept for the message.
            if (set.contains(c) != test.member(c) && wrong++ == 0) {
                first_wrong = c;
            }
        }
        // One expectation per pattern keeps a broken set from printing a line for each wrong code
        // point.
        EXPECT_EQ(wrong, 0u) << test.pattern << ": first wrong member U+" << std::hex << first_wrong;
    }
}

// Range leaves out its end, so the parameters are 0 to 3. The end must equal the step of the loop
// above, or cases would be left out or run twice.
INSTANTIATE_TEST_SUITE_P(sets, char_set_membership, testing::Range(size_t{0}, membership_shards));

TEST(char_set, named_edge_cases) {
    // A CJK ideograph is a letter without case, so it must stay out of the uppercase category.
    EXPECT_FALSE(set_of("\\p{Lu}").contains(0x4E00));
    // U+0378 is unassigned, which makes it a member of Cn.
    EXPECT_TRUE(set_of("\\p{Cn}").contains(0x378));
    const char_set nocase = set_of("(?i)[a-z]");
    // The Kelvin sign folds to k and U+017F, the long s, folds to s, so both belong to the folded
    // range although they lie outside ASCII.
    for (uint32_t c : {uint32_t{'K'}, uint32_t{0x212A}, uint32_t{0x17F}}) {
        EXPECT_TRUE(nocase.contains(c)) << std::hex << c;
    }
    // Tab and newline count as print because they are space, but not as graph. NUL is a control
    // character and no space, so print leaves it out.
    const char_set print = set_of("[[:print:]]");
    EXPECT_TRUE(print.contains('\t'));
    EXPECT_TRUE(print.contains('\n'));
    EXPECT_FALSE(print.contains(0));
    EXPECT_FALSE(set_of("[[:graph:]]").contains('\t'));
    EXPECT_FALSE(set_of("[[:graph:]]").contains('\n'));
    EXPECT_TRUE(set_of("[[:space:]]").contains(0x2028));
    // \d covers decimal digits of other scripts, such as this Arabic-Indic one, whereas \h below
    // does not.
    EXPECT_TRUE(set_of("\\d").contains(0x661));
    EXPECT_FALSE(set_of("\\h").contains(0xFF10)); // full-width digit zero
    EXPECT_FALSE(set_of("[[:xdigit:]]").contains(0xFF21));
}

TEST(char_set, equal_members_in_two_forms_are_equal_but_interned_apart) {
    char_set as_categories;
    as_categories.add_category(category_nd);
    // Starts as a copy, so that the two sets can differ only in form. The range added next
    // excludes its end and covers just U+0660.
    char_set as_ranges = as_categories;
    as_ranges.add_range(0x660, 0x661); // already a member: forces the range form
    ASSERT_TRUE(as_categories.ranges.empty());
    ASSERT_FALSE(as_ranges.ranges.empty());
    EXPECT_TRUE(char_set::equals(as_categories, as_ranges));
    // The hash depends on how the members are stored and equals on the members alone. Different
    // hashes therefore do not prove that two sets differ.
    EXPECT_NE(as_categories.hash(), as_ranges.hash());

    char_set_table table;
    const uint64_t first = table.intern(as_categories);
    const uint64_t second = table.intern(as_ranges);
    // Interning the same form again gives the same key and adds no entry.
    EXPECT_EQ(table.intern(as_categories), first);
    EXPECT_EQ(table.size(), 2u);
    EXPECT_TRUE(char_set::equals(table.find(first), as_categories));
    // The table hands back the form that was interned and does not convert it to the equal one.
    EXPECT_TRUE(table.find(second).ranges == as_ranges.ranges);

    // One program keeps one copy of equal sets, whatever their form.
    std::vector<char_set> program_sets;
    // set_index looks for equal members among the program's sets, so the second key, for the other
    // form, also gets index 0.
    EXPECT_EQ(fast_regex::set_index(table, first, program_sets), 0u);
    EXPECT_EQ(fast_regex::set_index(table, second, program_sets), 0u);
    EXPECT_EQ(program_sets.size(), 1u);
    // An unknown hash names the empty set.
    EXPECT_EQ(fast_regex::set_index(table, 12345, program_sets), 1u);
    // A hash of 0 belongs to the empty set, which was appended for the unknown key.
    EXPECT_EQ(program_sets[1].hash(), 0u);

    char_set different = as_categories;
    // The end is excluded, so only x is added, and one extra member must be enough to make the
    // sets unequal.
    different.add_range('x', 'y');
    EXPECT_FALSE(char_set::equals(as_categories, different));
}

TEST(char_set, empty_set_hashes_to_zero_and_the_table_grows) {
    EXPECT_EQ(char_set().hash(), 0u);
    char_set_table table;
    EXPECT_EQ(table.find(0).hash(), 0u);
    std::vector<uint64_t> hashes;
    // 200 sets of one code point each, all different, so that the table has to grow while keys are
    // already in use.
    for (uint32_t c = 0x100; c < 0x100 + 200; ++c) {
        char_set s;
        s.add_range(c, c + 1);
        hashes.push_back(table.intern(s));
    }
    EXPECT_EQ(table.size(), 200u);
    EXPECT_GE(4 * table.capacity(), 3 * table.size());
    // Keys handed out before the table grew must still lead to their own sets.
    for (uint32_t i = 0; i < hashes.size(); ++i) {
        EXPECT_TRUE(table.find(hashes[i]).contains(0x100 + i));
    }
}

TEST(char_set, range_insertion_merges_overlapping_and_touching_ranges) {
    std::vector<char_range> ranges;
    insert_char_range(ranges, 200, 210);
    insert_char_range(ranges, 300, 310);
    insert_char_range(ranges, 210, 220); // touches the first
    insert_char_range(ranges, 150, 160);
    insert_char_range(ranges, 5, 5); // empty
    // Ends are excluded, so 200 to 210 and 210 to 220 share no member, yet they become one range.
    // The list stays sorted whatever the order of insertion.
    EXPECT_EQ(ranges, (std::vector<char_range>{{150, 160}, {200, 220}, {300, 310}}));
    // The new range reaches into the first and last entries, so the merged one keeps the lowest
    // start, 150, and the highest end, 310.
    insert_char_range(ranges, 155, 305); // swallows all but the ends
    EXPECT_EQ(ranges, (std::vector<char_range>{{150, 310}}));
}

TEST(char_set, write_then_read_round_trips_and_truncation_reads_zeros) {
    const char_set original = set_of("[a-f\\x{100}-\\x{200}\\x{3000}]");
    binary_output_stream out;
    original.write(out);
    // The layout is four ASCII words, the category mask, the range count and then two words per
    // range. Two ranges make ten words, or 40 bytes.
    ASSERT_EQ(out.size(), 4u * (6 + 2 * original.ranges.size()));
    {
        binary_input_stream in(out.data(), out.data() + out.size());
        char_set back;
        EXPECT_TRUE(back.read(in));
        EXPECT_TRUE(char_set::equals(back, original));
        EXPECT_EQ(back.hash(), original.hash());
        EXPECT_EQ(in.remaining(), 0u);
    }
    // Cuts fall on whole words, so each one drops complete fields or halves of a range.
    for (size_t cut = 0; cut < out.size(); cut += 4) {
        binary_input_stream in(out.data(), out.data() + cut);
        char_set back;
        // A value that is not zero shows whether read overwrites the field even when the input
        // ends before it.
        back.categories = 77;
        EXPECT_FALSE(back.read(in)) << "cut " << cut;
        const size_t words = cut / 4;
        for (size_t w = 0; w < 4; ++w) {
            EXPECT_EQ(back.ascii[w], w < words ? original.ascii[w] : 0u) << "cut " << cut;
        }
        // The pattern names no category, so 0 is right both when the word was read and when it was
        // cut off.
        EXPECT_EQ(back.categories, 0u);
        // A failed read has still used up the input that was there.
        EXPECT_EQ(in.remaining(), 0u);
        EXPECT_LE(back.ranges.size(), original.ranges.size());
    }
}

TEST(char_set, read_of_a_huge_range_count_stops_at_the_input_end) {
    binary_output_stream out;
    // Four ASCII words and the category mask, all zero, bring the stream to the range count.
    for (int i = 0; i < 5; ++i) {
        out.write_u32(0);
    }
    // The count promises far more ranges than the single one that follows. The loop in read has to
    // end with the input, keep that one range and report failure.
    out.write_u32(0xFFFFFFFF);
    out.write_u32(0x100);
    out.write_u32(0x200);
    binary_input_stream in(out.data(), out.data() + out.size());
    char_set back;
    EXPECT_FALSE(back.read(in));
    EXPECT_EQ(back.ranges, (std::vector<char_range>{{0x100, 0x200}}));
}

// The escapes and the named classes must agree on their members; the comparison does not ask for
// the same stored form.
TEST(char_set, escape_sets_match_their_class_names) {
    EXPECT_TRUE(char_set::equals(escape_class_set(class_escape::digit), set_of("[[:digit:]]")));
    char_set word;
    ASSERT_TRUE(lookup_posix_class(substring("word"), false, word));
    EXPECT_TRUE(char_set::equals(escape_class_set(class_escape::word), word));
    char_set unknown;
    // Names are matched exactly: another letter case or one extra letter makes the lookup fail.
    EXPECT_FALSE(lookup_posix_class(substring("Word"), false, unknown));
    EXPECT_FALSE(lookup_category_name(substring("lu"), false, unknown));
    EXPECT_FALSE(lookup_category_name(substring("Other_Letters"), false, unknown));
    // The same set went through all three failed lookups, so it also shows that a failure adds no
    // members.
    EXPECT_EQ(unknown.hash(), 0u);
}

} // namespace
