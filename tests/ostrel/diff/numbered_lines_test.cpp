// Diffs of numbered texts against the engine's plain line diff: the numbers stand in for the
// lines' classes, so the hunks must be the same for every pair of texts.
#include "ostrel/diff/diff_lines.h"
#include "ostrel/diff/numbered_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace ostrel;

using hunk_fields = std::vector<uint64_t>; // old start, old count, new start, new count per hunk

hunk_fields plain_hunks(const std::string& a, const std::string& b) {
    hunk_fields out;
    for (const diff_hunk& h : diff_lines(substring(a), substring(b), false))
        out.insert(out.end(), {h.old_start, h.old_count, h.new_start, h.new_count});
    return out;
}

hunk_fields numbered_hunks(line_numbering& numbering, const std::string& a, const std::string& b) {
    const numbered_text old_text = numbering.number(substring(a));
    const numbered_text new_text = numbering.number(substring(b));
    hunk_fields out;
    for (const line_range_change& h : diff_numbered_texts(numbering, old_text, new_text))
        out.insert(out.end(), {h.old_start, h.old_count, h.new_start, h.new_count});
    return out;
}

TEST(numbered_lines, equal_lines_share_a_number_and_outlive_their_text) {
    line_numbering numbering;
    numbered_text first;
    {
        const std::string text = "a\nb\na\nb"; // the last line lacks its line feed
        first = numbering.number(substring(text));
    }
    const numbered_text second = numbering.number(substring("b\na\n"));
    ASSERT_EQ(first.lines.size(), 4u);
    EXPECT_EQ(first.lines[0].number, first.lines[2].number);
    EXPECT_NE(first.lines[1].number, first.lines[3].number); // "b\n" is not "b"
    EXPECT_EQ(second.lines[0].number, first.lines[1].number);
    EXPECT_EQ(std::string(first.lines[3].text, size_t(first.lines[3].size)), "b");
    EXPECT_EQ(numbering.count(), 3u);
    EXPECT_TRUE(numbering.number(substring("")).lines.empty());
}

TEST(numbered_lines, hunks_match_the_plain_line_diff) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"", "a\n"},
        {"a\nb\nc\n", "a\nc\n"},
        {"a\nb\nc", "a\nb\nc\n"},
        {"x\nx\nx\ny\nx\nx\n", "x\ny\nx\nx\nx\nx\n"},
        {"a\nb\nc\nd\n", "d\nc\nb\na\n"},
        // Line ends and spacing count as bytes: blame compares without ignoring any of them.
        {"a\r\nb\r\nc\r\n", "a\nb\r\nc\r\n"},
        {"a\r\nb", "a\r\nb\r"},
        {"a \nb\n\tc\n", "a\nb \n\tc\n"},
        {"no final line feed", ""},
        {"x\n", "x"},
        {"\n\n\n", "\n\n"},
        {std::string("\0bin\0\n\x01\xff\n", 10), std::string("\0bin\0\n\xfe\n", 9)},
    };
    line_numbering numbering;
    for (const auto& [a, b] : cases)
        EXPECT_EQ(numbered_hunks(numbering, a, b), plain_hunks(a, b)) << a << "|" << b;

    // Versions of one file edited step by step, with few distinct lines so that frequent lines
    // and the discard rules come into play, and one numbering across the whole run.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i)
        lines.push_back(std::to_string(random() % 40) + "\n");
    auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts)
            text += part;
        return text;
    };
    std::string previous = join(lines);
    for (int step = 0; step < 60; ++step) {
        for (int edit = 0; edit < 1 + int(random() % 6); ++edit) {
            const size_t at = random() % (lines.size() + 1);
            if (random() % 3 == 0 && at < lines.size())
                lines.erase(lines.begin() + long(at));
            else
                lines.insert(lines.begin() + long(at), std::to_string(random() % 60) + "\n");
        }
        std::string next = join(lines);
        if (step % 7 == 0)
            next.pop_back();
        ASSERT_EQ(numbered_hunks(numbering, previous, next), plain_hunks(previous, next))
            << "seed " << seed << ", step " << step;
        previous = next;
    }
}

} // namespace

namespace {

std::string text_of(const numbered_text& text) {
    std::string out;
    for (const numbered_line& line : text.lines)
        out.append(line.text, size_t(line.size));
    return out;
}

} // namespace

TEST(numbered_lines, renumbering_keeps_only_the_given_texts_and_they_still_compare) {
    line_numbering numbering;
    numbered_text kept = numbering.number(substring("a\nb\r\nc"));
    {
        const std::string other = "one\ntwo\nthree\nb\r\n";
        numbering.number(substring(other));
    }
    EXPECT_EQ(numbering.held_bytes(), 6u + 14u);
    numbering.renumber({&kept});
    EXPECT_EQ(numbering.held_bytes(), 6u);
    EXPECT_EQ(numbering.count(), 3u);
    EXPECT_EQ(text_of(kept), "a\nb\r\nc");
    const numbered_text next = numbering.number(substring("b\r\nc\nc"));
    EXPECT_EQ(next.lines[0].number, kept.lines[1].number);
    EXPECT_EQ(next.lines[2].number, kept.lines[2].number);
    hunk_fields got;
    for (const line_range_change& h : diff_numbered_texts(numbering, kept, next))
        got.insert(got.end(), {h.old_start, h.old_count, h.new_start, h.new_count});
    EXPECT_EQ(got, plain_hunks("a\nb\r\nc", "b\r\nc\nc"));
}
