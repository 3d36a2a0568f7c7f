// Diffs of numbered texts against the engine's plain line diff: the numbers stand in for the
// lines' classes, so the hunks must be the same for every pair of texts once the common end that a
// comparison without context leaves out is taken off; and against git's own diff without context.
#include "core/diff/diff_lines.h"
#include "core/diff/numbered_lines.h"
#include "support/diff_test_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using hunk_fields = std::vector<uint64_t>; // old start, old count, new start, new count per hunk

// The bytes git's comparison without context keeps of each text: it drops their common end in
// whole blocks of 1024 bytes, then gives back the bytes up to the first line feed in them.
size_t bytes_kept_without_context(const std::string& a, const std::string& b) {
    const size_t block = 1024;
    const size_t smaller = std::min(a.size(), b.size());
    size_t trimmed = 0;
    while (block + trimmed <= smaller &&
           a.compare(a.size() - trimmed - block, block, b, b.size() - trimmed - block, block) == 0)
        trimmed += block;
    size_t recovered = 0;
    while (recovered < trimmed)
        if (a[a.size() - trimmed + recovered++] == '\n')
            break;
    return trimmed - recovered;
}

hunk_fields plain_hunks(const std::string& a, const std::string& b) {
    const size_t dropped = bytes_kept_without_context(a, b);
    const std::string old_text = a.substr(0, a.size() - dropped), new_text = b.substr(0, b.size() - dropped);
    hunk_fields out;
    for (const diff_hunk& h : diff_lines(substring(old_text), substring(new_text), false))
        out.insert(out.end(), {h.old_start, h.old_count, h.new_start, h.new_count});
    return out;
}

// git diff -U0's hunk headers as hunk fields (0-based starts; an empty side's start is the number
// of lines above it).
hunk_fields git_hunks(const std::string& a, const std::string& b) {
    hunk_fields out;
    const std::string hunks = diff_test::git_unified(a, b, {"-U0"});
    for (size_t at = hunks.find("@@ -"); at != std::string::npos; at = hunks.find("\n@@ -", at + 1)) {
        unsigned long long numbers[4] = {0, 1, 0, 1};
        const char* p = hunks.c_str() + hunks.find("@@ -", at) + 4;
        char* end = nullptr;
        numbers[0] = std::strtoull(p, &end, 10);
        if (*end == ',')
            numbers[1] = std::strtoull(end + 1, &end, 10);
        numbers[2] = std::strtoull(end + 2, &end, 10);
        if (*end == ',')
            numbers[3] = std::strtoull(end + 1, &end, 10);
        out.insert(out.end(), {numbers[1] ? numbers[0] - 1 : numbers[0], numbers[1],
                               numbers[3] ? numbers[2] - 1 : numbers[2], numbers[3]});
    }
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

// Two copies of a block inserted after it, where the common end reaches into the copies: in the
// whole texts the insertion slides down to the last copy, in the shorter ones it stops higher. The common end
// may also begin inside the last lines that differ.
TEST(numbered_lines, the_common_end_is_left_out_as_git_leaves_it_out) {
    std::string block;
    for (int i = 0; i < 16; ++i)
        block += "    line " + std::to_string(i + 10) + " of a block that is repeated in the file\n";
    std::string tail;
    for (int i = 0; i < 70; ++i)
        tail += "the unchanged end of the file, line " + std::to_string(i) + "\n";
    std::string filler;
    for (int i = 0; i < 30; ++i)
        filler += "filler " + std::to_string(i) + "\n";
    const std::string end_of_line = "-0123456789012345678901234567890123456789\n";
    std::string short_tail;
    for (int i = 0; i < 24; ++i)
        short_tail += "line " + std::to_string(i) + " of a tail just short of one block\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"head\n" + block + tail.substr(0, 300), "head\n" + block + block + block + tail.substr(0, 300)},
        {block + tail.substr(0, 200), block + block + block + tail.substr(0, 200)},
        {"a" + end_of_line + short_tail, "b" + end_of_line + short_tail},
        {"a" + end_of_line + short_tail + block, "b" + end_of_line + short_tail + block + block},
        {filler + tail, tail},
        {tail, tail + "x\n"},
        {tail + "no final line feed", tail + "no final line feed either"},
    };
    line_numbering numbering;
    for (const auto& [a, b] : cases) {
        const hunk_fields got = numbered_hunks(numbering, a, b);
        EXPECT_EQ(got, git_hunks(a, b)) << a << "|" << b;
        EXPECT_EQ(got, plain_hunks(a, b)) << a << "|" << b;
    }
    // The first case needs the shorter texts: the whole ones place the insertion lower.
    const std::vector<diff_hunk> whole =
        diff_lines(substring(cases[0].first), substring(cases[0].second), false);
    const hunk_fields shorter = numbered_hunks(numbering, cases[0].first, cases[0].second);
    ASSERT_FALSE(whole.empty());
    EXPECT_GT(whole.back().new_start, shorter[shorter.size() - 2]);
}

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
