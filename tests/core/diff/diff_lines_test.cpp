// Line hunks read back from the engine, character diffs and intra-line highlighting.
#include "core/diff/char_diff.h"
#include "core/diff/diff_lines.h"
#include "support/diff_test_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Checks line hunks, code point hunks and the joined hunks that highlight changes inside a line,
// with fixed tables and with seeded random texts. Both hunk types pass through numbers(), which
// keeps four integers, so one equality and one printer serve the expectations. The random tests do
// not predict hunks: they copy unchanged stretches from the old side and changed ones from the
// hunks, then compare the result with the new side. Hunks are expected to point into the caller's
// text, so a test that follows those pointers keeps its strings in named variables.
struct hunk_numbers {
    uint64_t old_start, old_count, new_start, new_count;
    bool operator==(const hunk_numbers&) const = default;
};

// Without this operator GoogleTest would print a failing hunk as raw bytes. It is found by
// argument-dependent lookup, so it has to stay in the same namespace as hunk_numbers.
std::ostream& operator<<(std::ostream& out, const hunk_numbers& h) {
    return out << "{" << h.old_start << "," << h.old_count << "," << h.new_start << "," << h.new_count << "}";
}

// Accepts both line and character hunks, since it reads nothing but the four fields they share.
// Order is kept, so comparing the result also checks the order of the hunks. The braces reject
// narrowing, so a hunk type with signed fields would not compile here.
template <class H>
std::vector<hunk_numbers> numbers(const std::vector<H>& hunks) {
    std::vector<hunk_numbers> out;
    for (const H& h : hunks)
        out.push_back({h.old_start, h.old_count, h.new_start, h.new_count});
    return out;
}

struct lines_case {
    const char* name;
    std::string old_text;
    std::string new_text;
    bool ignore_whitespace;
    // Starts are zero-based: deleting the third of four lines gives {2, 1, 2, 0}, because two
    // lines precede the change on both sides and the new side contributes none.
    std::vector<hunk_numbers> expected;
    std::vector<std::pair<std::string, std::string>> texts; // old and new text of each hunk
};

TEST(diff_lines, reads_hunks_and_their_text_ranges_back_from_the_engine) {
    const lines_case cases[] = {
        {"equal texts", "a\nb\n", "a\nb\n", false, {}, {}},
        {"empty old text", "", "a\n", false, {{0, 0, 0, 1}}, {{"", "a\n"}}},
        {"one line changed", "a\nb\n", "a\nc\n", false, {{1, 1, 1, 1}}, {{"b\n", "c\n"}}},
        {"third line deleted", "a\nb\nc\nd\n", "a\nb\nd\n", false, {{2, 1, 2, 0}}, {{"c\n", ""}}},
        {"last line without line feed", "a\nb", "a\nc", false, {{1, 1, 1, 1}}, {{"b", "c"}}},
        {"white space ignored", "a b\n\tc\n", "a  b\nc \n", true, {}, {}},
        {"white space counts", "a b\n", "ab\n", false, {{0, 1, 0, 1}}, {{"a b\n", "ab\n"}}},
        {"two hunks, no context",
         "1\n2\n3\n4\n5\n",
         "1\nx\n3\n4\ny\nz\n",
         false,
         {{1, 1, 1, 1}, {4, 1, 4, 2}},
         {{"2\n", "x\n"}, {"5\n", "y\nz\n"}}},
    };
    for (const lines_case& c : cases) {
        const std::vector<diff_hunk> hunks = diff_lines(c.old_text, c.new_text, c.ignore_whitespace);
        EXPECT_EQ(numbers(hunks), c.expected) << c.name;
        // Bounded by both sizes because the EXPECT above lets the test go on after a wrong hunk
        // count; indexing by one size alone could then run past the other vector.
        for (size_t i = 0; i < hunks.size() && i < c.texts.size(); ++i) {
            EXPECT_EQ(hunks[i].old_text.to_string(), c.texts[i].first) << c.name;
            EXPECT_EQ(hunks[i].new_text.to_string(), c.texts[i].second) << c.name;
            // A hunk without old lines must have a null begin, not a pointer to the place of
            // insertion. The case with an empty old text is the one that gets here.
            if (hunks[i].old_count == 0) {
                EXPECT_EQ(hunks[i].old_text.begin, nullptr) << c.name;
            }
        }
    }
}

// Offsets of the start of every line of a text, and its end.
std::vector<size_t> line_starts(const std::string& text) {
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();
         at = text.find('\n', at) == std::string::npos ? text.size() : text.find('\n', at) + 1)
        starts.push_back(at);
    // The end counts as one more start, so the line number just past the last line is a valid
    // index. "a\nb\n" gives 0, 2, 4, "a\nb" gives 0, 2, 3, and an empty text gives a single 0.
    starts.push_back(text.size());
    return starts;
}

// Property: the hunks, applied to the old text, give the new text; and they never touch.
TEST(diff_lines, hunks_rebuild_the_new_text_from_the_old_one) {
    const unsigned seed = 977;
    std::mt19937 random(seed);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines;
        // Up to 39 lines drawn from just six different ones, so repeated lines are common and the
        // diff often has several ways to align them.
        for (int i = int(random() % 40); i > 0; --i)
            lines.push_back("l" + std::to_string(random() % 6));
        const std::string old_text = diff_test::join_lines(lines, random() % 4 != 0);
        const std::string new_text = diff_test::join_lines(
            diff_test::edit_lines(lines, random, int(random() % 8), "n"), random() % 4 != 0);
        const std::vector<size_t> starts = line_starts(old_text);
        std::string rebuilt;
        // Index of the first old line not yet copied or replaced; everything before it is already
        // in rebuilt.
        uint64_t line = 0;
        const std::vector<diff_hunk> hunks = diff_lines(old_text, new_text, false);
        for (size_t i = 0; i < hunks.size(); ++i) {
            const diff_hunk& h = hunks[i];
            if (i > 0) {
                EXPECT_GT(h.old_start, line) << "touching hunks, seed " << seed << " round " << round;
            }
            rebuilt.append(old_text, starts[line], starts[h.old_start] - starts[line]);
            // Skipped for pure insertions, whose old range does not point into the old text.
            if (h.old_count) {
                EXPECT_EQ(h.old_text.begin, old_text.data() + starts[h.old_start]);
            }
            rebuilt.append(h.new_text.begin, h.new_text.length());
            line = h.old_start + h.old_count;
        }
        // Appends the unchanged tail. If the last hunk reached the end of the old text,
        // starts[line] equals its size and nothing is added.
        rebuilt.append(old_text, starts[line]);
        EXPECT_EQ(rebuilt, new_text) << "seed " << seed << " round " << round;
    }
}

std::u32string u32(const char32_t* text) {
    return text;
}

// The result borrows the string's storage. A temporary made from a literal lasts until the end of
// the full expression, which is enough when just the numbers are read; following a hunk's pointers
// later needs a string that is still alive.
code_point_range range(const std::u32string& text) {
    return {text.data(), text.data() + text.size()};
}

TEST(diff_characters, compares_code_points_one_by_one) {
    const std::u32string old_text = u32(U"ab\ncd"), new_text = u32(U"ab\nce");
    const std::vector<char_diff_hunk> hunks = diff_characters(range(old_text), range(new_text), false);
    // The newline counts as one code point, so the changed letter has index 4. An ASSERT is used
    // because the next lines read hunks[0].
    ASSERT_EQ(numbers(hunks), (std::vector<hunk_numbers>{{4, 1, 4, 1}}));
    EXPECT_EQ(hunks[0].old_text.begin, old_text.data() + 4);
    EXPECT_EQ(*hunks[0].new_text.begin, U'e');

    // A newline matches only a newline, never the code point whose encoding it borrows.
    const std::u32string with_newline = u32(U"x\ny"), with_other = {U'x', char32_t(0x10400), U'y'};
    EXPECT_EQ(numbers(diff_characters(range(with_newline), range(with_other), false)),
              (std::vector<hunk_numbers>{{1, 1, 1, 1}}));

    // Invalid code points do not fail and compare equal to one another.
    const std::u32string invalid_a = {U'a', char32_t(0xD800), U'b'},
                         invalid_b = {U'a', char32_t(0x110000), U'b'};
    // A lone surrogate and a value one past U+10FFFF are two different kinds of invalid code
    // point; an empty result means they were matched with each other.
    EXPECT_TRUE(diff_characters(range(invalid_a), range(invalid_b), false).empty());

    // An empty side gives an empty range at the start index.
    const std::u32string empty, full = u32(U"xyz");
    const std::vector<char_diff_hunk> inserted = diff_characters(range(empty), range(full), false);
    ASSERT_EQ(numbers(inserted), (std::vector<hunk_numbers>{{0, 0, 0, 3}}));
    EXPECT_EQ(inserted[0].new_text.size(), 3u);
    EXPECT_EQ(inserted[0].old_text.size(), 0u);
}

TEST(diff_characters, agrees_with_a_line_diff_of_random_unicode) {
    const unsigned seed = 4242;
    std::mt19937 random(seed);
    // The valid characters take one, two, three or four bytes in UTF-8. Keep to a single invalid
    // value: invalid code points compare equal, so with two of them a hunk list could be right and
    // the rebuilt string still differ from b.
    const char32_t alphabet[] = {U'a', U'b', U'\n', U' ', U'é', U'字', char32_t(0x1F600), char32_t(0xDC00)};
    for (int round = 0; round < 100; ++round) {
        std::u32string a, b;
        for (int i = int(random() % 30); i > 0; --i)
            a.push_back(alphabet[random() % 8]);
        b = a;
        for (int e = int(random() % 5); e > 0; --e) {
            // The extra position allows insertion at the end and keeps the modulus above zero when
            // b is empty. Nothing can be erased there, so that draw falls through to the
            // insertion.
            const size_t at = random() % (b.size() + 1);
            if (random() % 2 && at < b.size())
                b.erase(at, 1);
            else
                b.insert(b.begin() + long(at), alphabet[random() % 8]);
        }
        // Rebuild b from a through the hunks.
        const std::vector<char_diff_hunk> hunks = diff_characters(range(a), range(b), false);
        std::u32string rebuilt;
        uint64_t position = 0;
        for (const char_diff_hunk& h : hunks) {
            // Starts are indices into a, so no table of offsets is needed, unlike in the line
            // test.
            rebuilt.append(a, position, h.old_start - position);
            rebuilt.append(h.new_text.begin, h.new_text.end);
            position = h.old_start + h.old_count;
        }
        rebuilt.append(a, position);
        EXPECT_TRUE(rebuilt == b) << "seed " << seed << " round " << round;
    }
}

TEST(intra_line_diff, joins_close_hunks_and_falls_back_to_the_whole_line) {
    const std::u32string ten = U"abcdefghij";
    EXPECT_EQ(numbers(intra_line_diff(range(ten), range(U"abcdeXghij"), false, 0)),
              (std::vector<hunk_numbers>{{5, 1, 5, 1}}));
    EXPECT_EQ(numbers(intra_line_diff(range(ten), range(U"0123456789"), false, 0)),
              (std::vector<hunk_numbers>{{0, 10, 0, 10}}));
    // Equal lines must give no hunk at all, not a highlight of the whole line.
    EXPECT_TRUE(intra_line_diff(range(ten), range(ten), false, 0).empty());

    // Changes at characters 2 and 9 (6 unchanged between) join; at 2 and 10 (7 between) they do not.
    const std::u32string base = U"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH";
    std::u32string six = base, seven = base;
    six[2] = U'#', six[9] = U'#';
    seven[2] = U'#', seven[10] = U'#';
    // The joined hunk runs from character 2 through 9, which makes 8. That is a small part of the
    // 44 characters, so the whole-line fallback stays out of the way.
    EXPECT_EQ(numbers(intra_line_diff(range(base), range(six), false, 2)),
              (std::vector<hunk_numbers>{{2, 8, 2, 8}}));
    EXPECT_EQ(numbers(intra_line_diff(range(base), range(seven), false, 2)),
              (std::vector<hunk_numbers>{{2, 1, 2, 1}, {10, 1, 10, 1}}));
}

TEST(intra_line_diff, whole_line_threshold_depends_on_the_layout) {
    // Two joined hunks covering half of a 20-character line: r = 0.5.
    const std::u32string removed = U"aaaaabbbbbbbbbbccccc";
    const std::u32string added = U"XXXXXbbbbbbbbbbYYYYY";
    const std::vector<hunk_numbers> two = {{0, 5, 0, 5}, {15, 5, 15, 5}};
    const std::vector<hunk_numbers> whole = {{0, 20, 0, 20}};
    // A share of 0.5 lies between the two-hunk thresholds of 0.45 inline and 0.8 side by side, so
    // the same pair keeps its hunks under layout 0 and collapses under layout 1. Layout 7 gives
    // the same result as 0.
    EXPECT_EQ(numbers(intra_line_diff(range(removed), range(added), false, 0)), two);
    EXPECT_EQ(numbers(intra_line_diff(range(removed), range(added), false, 1)), whole);
    EXPECT_EQ(numbers(intra_line_diff(range(removed), range(added), false, 7)), two);
}

// Lines with `hunks` changed runs of `width` characters, kept apart by `gap` unchanged ones
// (7 or more, so that they never join), with the rest of the unchanged characters at the end.
// Every character is distinct, so the diff finds exactly those runs.
struct spaced_change {
    std::u32string removed, added;
};

// Both lines get hunks * width + unchanged characters. The argument unchanged must be at least 7 *
// (hunks - 1), or the gaps alone exceed it and the share computed in the table no longer holds.
spaced_change spaced_runs(int hunks, int width, int unchanged) {
    const int gap = 7;
    spaced_change lines;
    // Three separate ranges keep the characters distinct; the largest case uses 84 changed
    // characters per side, far fewer than the distance between the ranges.
    char32_t same = 0x100, old_letter = 0x1000, new_letter = 0x2000;
    int left = unchanged - gap * (hunks - 1);
    for (int h = 0; h < hunks; ++h) {
        if (h > 0)
            for (int i = 0; i < gap; ++i, ++same)
                lines.removed += same, lines.added += same;
        for (int i = 0; i < width; ++i)
            lines.removed += old_letter++, lines.added += new_letter++;
    }
    for (; left > 0; --left, ++same)
        lines.removed += same, lines.added += same;
    return lines;
}

// The whole-line share for three joined hunks (0.75 side by side, 0.4 inline) and for four or
// more (0.7 and 0.3), each compared strictly: a share equal to the threshold keeps the hunks.
TEST(intra_line_diff, whole_line_thresholds_for_three_and_for_four_or_more_hunks) {
    struct threshold_case {
        int hunks, width, unchanged, layout;
        bool whole;
    };
    // Rows at a threshold are paired with rows just above it, one character wider or with one
    // unchanged character fewer, so a change from a strict to a non-strict comparison shows up.
    const threshold_case cases[] = {
        {3, 14, 14, 0, false},                        // r = 42/56 = 0.75
        {3, 15, 14, 0, true},                         // r = 45/59, above 0.75 (two hunks would need 0.8)
        {3, 4, 18, 1, false},                         // r = 12/30 = 0.4
        {3, 4, 17, 1, true},                          // r = 12/29, above 0.4 (two hunks would need 0.45)
        {3, 4, 17, 0, false},                         // the same share side by side
        {4, 14, 24, 0, false},                        // r = 56/80 = 0.7
        {4, 14, 23, 0, true},                         // r = 56/79, above 0.7 (three hunks would need 0.75)
        {4, 3, 28, 1, false},                         // r = 12/40 = 0.3
        {4, 3, 27, 1, true},                          // r = 12/39, above 0.3 (three hunks would need 0.4)
        {6, 3, 42, 1, false},                         // r = 18/60 = 0.3: six hunks use the same threshold
        {6, 3, 41, 1, true},   {6, 14, 36, 0, false}, // r = 84/120 = 0.7
        {6, 14, 35, 0, true},
    };
    for (const threshold_case& c : cases) {
        const spaced_change lines = spaced_runs(c.hunks, c.width, c.unchanged);
        const std::vector<char_diff_hunk> found =
            intra_line_diff(range(lines.removed), range(lines.added), false, c.layout);
        const std::string name = std::to_string(c.hunks) + " hunks of " + std::to_string(c.width) + ", " +
                                 std::to_string(c.unchanged) + " unchanged, layout " +
                                 std::to_string(c.layout);
        if (c.whole) {
            EXPECT_EQ(numbers(found),
                      (std::vector<hunk_numbers>{{0, lines.removed.size(), 0, lines.added.size()}}))
                << name;
            continue;
        }
        ASSERT_EQ(found.size(), size_t(c.hunks)) << name;
        for (int h = 0; h < c.hunks; ++h) {
            // Each run is followed by a gap of 7, the same number as in spaced_runs. For width 14
            // the runs start at 0, 21 and 42, on both sides alike.
            const uint64_t start = uint64_t(h) * uint64_t(c.width + 7);
            EXPECT_EQ(numbers(found)[size_t(h)],
                      (hunk_numbers{start, uint64_t(c.width), start, uint64_t(c.width)}))
                << name << ", hunk " << h;
        }
    }
}

TEST(intra_line_diff, very_long_lines_get_the_whole_line_without_a_diff) {
    const std::u32string long_line(70000, U'a');
    const std::u32string other = U"a";
    const std::vector<char_diff_hunk> hunks = intra_line_diff(range(long_line), range(other), false, 0);
    ASSERT_EQ(numbers(hunks), (std::vector<hunk_numbers>{{0, 70000, 0, 1}}));
    // Even the whole-line hunk must refer to the caller's own characters, from the first to one
    // past the last.
    EXPECT_EQ(hunks[0].old_text.begin, long_line.data());
    EXPECT_EQ(hunks[0].new_text.end, other.data() + 1);
}

} // namespace
