// Lexed diffs and their display blocks: golden dumps of the inline and side-by-side boxes (line
// numbers, kinds, scopes) for joined and separate hunks, fillers, the closing line numbers, a line
// range, the entire file, mixed encodings and line ends; hunk ranges, row lookups, the white-space
// toggle and binary files.
#include "corvane/lexed/display/diff_display_edits.h"
#include "corvane/lexed/display/diff_lines.h"
#include "corvane/lexed/support/lexed_dump.h"

#include "support/process_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

using lexed_test::dump_blocks;
using lexed_test::expect_golden;
using lexed_test::plain_environment;
using test_support::heap_in_use;

std::string numbered_text(int count, const std::map<int, std::string>& changes = {},
                          bool final_newline = true) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        auto changed = changes.find(i);
        text += changed != changes.end() ? changed->second : "line " + std::to_string(i);
        // With final_newline false only the last line goes without its line feed. A replacement
        // may hold line feeds of its own, which turns one numbered line into several.
        if (i < count || final_newline)
            text += "\n";
    }
    return text;
}

// The cases of every_box_shows_the_lines_its_rows_name fill this struct by position, so moving or
// inserting a field changes what their values mean.
struct diff_options {
    character_encoding old_encoding = encoding_utf8;
    character_encoding new_encoding = encoding_utf8;
    ostrel::newline_normalisation newline = ostrel::newline_normalisation::none;
    bool ignore_whitespace = false;
    // A half-open range of lines counted from 0; 0 and 0 ask for no range. From 10 to 20 covers
    // the lines that numbered_text calls 11 to 20.
    uint64_t first_line = 0, end_line = 0;
    bool entire_file = false;
};

// Lexes and diffs with no size limit. Callers hand in temporary strings and read the diff
// afterwards, so the diff has to keep its own text instead of pointing into the arguments.
lexed_diff diff_of(plain_environment& environment, const std::string& old_text, const std::string& new_text,
                   const diff_options& options = {}) {
    lexed_diff diff;
    build_file_diff(diff, old_text, options.old_encoding, new_text, options.new_encoding, environment.syntax,
                    options.newline, options.ignore_whitespace, options.first_line, options.end_line,
                    options.entire_file, diff_limit_none);
    return diff;
}

TEST(diff_display_lines, golden_blocks) {
    plain_environment environment;
    const std::string base = numbered_text(30);
    diff_options range;
    range.first_line = 10;
    range.end_line = 20;
    diff_options entire;
    entire.entire_file = true;
    diff_options mixed_encodings;
    mixed_encodings.new_encoding = encoding_windows_1252;
    diff_options crlf;
    crlf.newline = ostrel::newline_normalisation::text_auto;
    std::string crlf_new;
    for (char c : numbered_text(12, {{6, "six changed"}}))
        crlf_new += c == '\n' ? std::string("\r\n") : std::string(1, c);
    struct golden_case {
        const char* file;
        std::string old_text, new_text;
        diff_options options;
        size_t boxes;
    } const cases[] = {
        {"eight_lines_apart.txt",
         base,
         numbered_text(30, {{5, "five changed"}, {14, "fourteen changed"}}),
         {},
         1},
        {"nine_lines_apart.txt",
         base,
         numbered_text(30, {{5, "five changed"}, {15, "fifteen changed"}}),
         {},
         2},
        {"fillers.txt", numbered_text(8), numbered_text(8, {{4, "four a\nfour b\nfour c"}}), {}, 1},
        {"no_final_newline.txt", numbered_text(6), numbered_text(6, {{6, "six changed"}}, false), {}, 1},
        {"both_without_final_newline.txt",
         numbered_text(6, {}, false),
         numbered_text(6, {{5, "five changed"}}, false),
         {},
         1},
        {"range_10_20.txt", numbered_text(40),
         numbered_text(40, {{13, "13 changed"}, {14, "14 changed"}, {31, "x"}}), range, 1},
        {"entire_file.txt", numbered_text(12), numbered_text(12, {{3, "three"}, {10, "ten"}}), entire, 1},
        {"utf8_against_1252.txt", "caf\xC3\xA9\nsame\nold line\n", "caf\xE9\nsame\nnew line\n",
         mixed_encodings, 1},
        {"crlf_against_lf.txt", numbered_text(12), crlf_new, crlf, 1},
    };
    for (const golden_case& c : cases) {
        const lexed_diff diff = diff_of(environment, c.old_text, c.new_text, c.options);
        // These checks do not stop the loop, so one failing case still lets the later ones report,
        // each under its file name.
        EXPECT_TRUE(diff.has_changes) << c.file;
        EXPECT_EQ(diff.inline_blocks.size(), c.boxes) << c.file;
        EXPECT_EQ(diff.side_by_side_blocks.size(), c.boxes) << c.file;
        expect_golden(c.file, dump_blocks(diff));
    }
}

TEST(diff_display_lines, joined_boxes_fillers_and_closing_numbers) {
    plain_environment environment;
    const lexed_diff joined = diff_of(environment, numbered_text(30),
                                      numbered_text(30, {{5, "five changed"}, {14, "fourteen changed"}}));
    ASSERT_EQ(joined.inline_blocks.size(), 1u);
    // 3 lines before, the first change, all 8 lines between, the second change, 3 lines after.
    EXPECT_EQ(joined.inline_blocks[0].new_line_numbers.size(), 3u + 2 + 8 + 2 + 3);
    // Joining affects the box alone: the two changes stay separate hunks, and the box counts both.
    EXPECT_EQ(joined.inline_blocks[0].hunk_count, 2u);

    const lexed_diff separate = diff_of(environment, numbered_text(30),
                                        numbered_text(30, {{5, "five changed"}, {15, "fifteen changed"}}));
    ASSERT_EQ(separate.inline_blocks.size(), 2u);
    EXPECT_EQ(separate.inline_blocks[0].new_line_numbers.back(), 7); // 3 lines after line 5 (index 4)
    EXPECT_EQ(separate.inline_blocks[1].new_line_numbers.front(), 11);
    // The first box used up hunk 0, so the second begins at hunk 1.
    EXPECT_EQ(separate.inline_blocks[1].first_hunk, 1u);

    const lexed_diff filled = diff_of(environment, numbered_text(8), numbered_text(8, {{4, "a\nb\nc"}}));
    const side_by_side_diff_block& side = filled.side_by_side_blocks.at(0);
    // Kind 2 marks context, 1 a deleted line and 0 an inserted one. The two fillers in the old
    // column carry the 0 of the insertions beside them.
    EXPECT_EQ(side.old_line_kinds, (std::vector<int32_t>{2, 2, 2, 1, 0, 0, 2, 2, 2}));
    EXPECT_EQ(side.new_line_kinds, (std::vector<int32_t>{2, 2, 2, 0, 0, 0, 2, 2, 2}));
    // Fillers have the number -1 and use up no line: after index 3 and two fillers the old side
    // goes on at 4.
    EXPECT_EQ(side.old_line_numbers, (std::vector<int32_t>{0, 1, 2, 3, -1, -1, 4, 5, 6}));
    EXPECT_EQ(filled.deleted_line_count, 1u);
    EXPECT_EQ(filled.inserted_line_count, 3u);

    // The closing pair stands for the empty line after a final line feed: -1 where one was added.
    const lexed_diff one_side = diff_of(environment, numbered_text(6), numbered_text(6, {{6, "x"}}, false));
    // Six lines have the indexes 0 to 5, so the empty line after the old side's final line feed is
    // number 6.
    EXPECT_EQ(one_side.inline_blocks[0].old_line_numbers.back(), 6);
    EXPECT_EQ(one_side.inline_blocks[0].new_line_numbers.back(), -1);
    // With no final line feed on either side the two agree about their end, so the new side is not
    // marked as the odd one out.
    const lexed_diff neither =
        diff_of(environment, numbered_text(6, {}, false), numbered_text(6, {{6, "x"}}, false));
    EXPECT_NE(neither.inline_blocks[0].new_line_numbers.back(), -1);

    bool missing = false;
    // The inline rows are 0 to 2 context, 3 the deleted line, 4 to 6 the insertions and 7 to 9
    // context again.
    const inline_diff_block& box = filled.inline_blocks[0];
    EXPECT_EQ(box.new_line_at(3, missing), 2); // the deleted row: the nearest earlier new number
    EXPECT_TRUE(missing);
    // Cleared by hand so that the true left by row 3 cannot decide the next check.
    missing = false;
    EXPECT_EQ(box.new_line_at(4, missing), 3);
    EXPECT_FALSE(missing);
    // A row past the end gives 0, which is also the number of a real line, so a caller has to look
    // at the flag and not at the number alone.
    EXPECT_EQ(box.new_line_at(1000, missing), 0);
    EXPECT_TRUE(missing);
}

TEST(diff_display_lines, hunk_context_for_ranges_and_close_neighbours) {
    const std::string old_text = numbered_text(40);
    // By index the changes are at 1, 12, 13 and 30; 12 and 13 are neighbours and form one hunk.
    const std::string new_text = numbered_text(40, {{2, "two"}, {13, "13"}, {14, "14"}, {31, "31"}});
    const auto ranged = compute_display_hunks(old_text, new_text, false, 10, 20);
    ASSERT_EQ(ranged.size(), 1u);
    EXPECT_EQ(ranged[0].new_start, 12u);
    // With a range the context runs to the range's ends instead of the usual three lines: indexes
    // 10 and 11 before the hunk, 14 to 19 after it.
    EXPECT_EQ(ranged[0].context_before, 2u);
    EXPECT_EQ(ranged[0].context_after, 6u);

    const auto whole = compute_display_hunks(old_text, new_text, false, 0, 0);
    ASSERT_EQ(whole.size(), 3u);
    // The hunk starts at index 1 and has a single line before it, yet its context is still 3. The
    // cut at the start of the file comes when the rows are built, as the small diff below shows.
    EXPECT_EQ(whole[0].context_before, 3u);
    EXPECT_EQ(whole[1].context_before, 3u); // 10 lines after the first: apart
    // A hunk at new line 1 shows only line 0 before it.
    plain_environment environment;
    const lexed_diff early = diff_of(environment, numbered_text(10), numbered_text(10, {{2, "two"}}));
    EXPECT_EQ(early.inline_blocks[0].new_line_numbers.front(), 0);
    EXPECT_EQ(early.inline_blocks[0].old_line_numbers[1], 1);
}

TEST(diff_display_lines, whitespace_toggle_recomputes_hunks_from_the_lexed_text) {
    plain_environment environment;
    // The second line differs in its indent only, the third in its letter. Counted strictly they
    // form one hunk of two lines.
    lexed_diff diff = diff_of(environment, "a\nb\nc\n", "a\n  b\nC\n");
    EXPECT_EQ(diff.hunks.size(), 1u);
    EXPECT_EQ(diff.deleted_line_count, 2u);
    diff.ignore_whitespace = true;
    // Setting the flag changes nothing by itself; the hunks, rows and counts follow when this runs
    // again on the same lexed sides.
    build_diff_lines(diff);
    EXPECT_TRUE(diff.whitespace_hunks_ready);
    ASSERT_EQ(diff.whitespace_hunks.size(), 1u);
    // Only c against C is left, at index 2; the indented line has become context.
    EXPECT_EQ(diff.whitespace_hunks[0].new_start, 2u);
    EXPECT_EQ(diff.deleted_line_count, 1u);
    // The white-space hunks are held apart from the plain ones, so switching back finds the first
    // result again without a new diff of the files.
    diff.ignore_whitespace = false;
    build_diff_lines(diff);
    EXPECT_EQ(diff.deleted_line_count, 2u);
}

// The rows' text, one string per line feed.
std::vector<std::u32string> token_rows(const std::vector<lexed_token>& tokens) {
    // Starts with one open row, and each token that ends a line opens the next. The line feed
    // stays in its row, so rows can be compared with line_text as they are.
    std::vector<std::u32string> rows(1);
    for (const lexed_token& token : tokens) {
        rows.back().append(lexed_test::token_text(token));
        if (token.ends_line())
            rows.emplace_back();
    }
    // Drops the row opened after the last line feed: two complete lines give two rows, and no
    // tokens give none. Tokens after the last line feed would be dropped with it.
    rows.pop_back();
    return rows;
}

// The text of one line counted from 0. An empty range returns before file.text is dereferenced, so
// a line with no text compares as an empty string.
std::u32string line_text(const lexed_file& file, int32_t line) {
    const auto [begin, end] = file.line_range_text(uint64_t(line), uint64_t(line) + 1);
    return begin == end ? std::u32string() : lexed_test::code_points(*file.text, begin, end);
}

// A box's text is built when the box is shown, from the hunks it was made of: every row must hold
// the line its numbers name (the new line, else the old one; a filler its line feed), for boxes
// after other boxes, joined hunks, ranges, the entire file, ignored white space and context
// widened after the build.
TEST(diff_display_lines, every_box_shows_the_lines_its_rows_name) {
    plain_environment environment;
    const std::string old_text = numbered_text(60, {{20, "  twenty"}});
    const std::string new_text = numbered_text(
        60, {{2, "two\nand a half"}, {9, "nine"}, {20, "twenty"}, {31, "31"}, {32, "32"}, {50, "fifty"}},
        false);
    struct options_case {
        const char* name;
        diff_options options;
        int widen_hunk; // -1: none
    } const cases[] = {
        {"plain", {}, -1},
        {"white space ignored",
         {encoding_utf8, encoding_utf8, ostrel::newline_normalisation::none, true},
         -1},
        {"range", {encoding_utf8, encoding_utf8, ostrel::newline_normalisation::none, false, 8, 35}, -1},
        {"entire file",
         {encoding_utf8, encoding_utf8, ostrel::newline_normalisation::none, false, 0, 0, true},
         -1},
        {"context widened", {}, 2},
    };
    for (const options_case& c : cases) {
        SCOPED_TRACE(c.name);
        lexed_diff diff = diff_of(environment, old_text, new_text, c.options);
        if (c.widen_hunk >= 0) {
            // Widens the context of a diff whose boxes already exist, so the text built below must
            // follow the changed rows and not those of the first build.
            ASSERT_TRUE(widen_hunk_context(diff, c.widen_hunk, true, 5, nullptr));
        }
        ASSERT_FALSE(diff.inline_blocks.empty());
        for (size_t index = 0; index < diff.inline_blocks.size(); ++index) {
            SCOPED_TRACE("inline box " + std::to_string(index));
            const inline_diff_block& box = diff.inline_blocks[index];
            const std::vector<std::u32string> rows = token_rows(inline_block_tokens(diff, index));
            // Both bounds are needed: the first keeps the row loop inside the numbers, the second
            // lets only the closing row go without text.
            ASSERT_GE(box.new_line_numbers.size(), rows.size());
            ASSERT_LE(box.new_line_numbers.size(), rows.size() + 1) << "at most the closing row has no text";
            for (size_t row = 0; row < rows.size(); ++row) {
                const int32_t new_line = box.new_line_numbers[row];
                // In an inline box a deleted row has no new number, so its text comes from the old
                // side.
                EXPECT_EQ(rows[row], new_line >= 0 ? line_text(diff.new_side, new_line)
                                                   : line_text(diff.old_side, box.old_line_numbers[row]))
                    << "row " << row;
            }
        }
        ASSERT_EQ(diff.side_by_side_blocks.size(), diff.inline_blocks.size());
        for (size_t index = 0; index < diff.side_by_side_blocks.size(); ++index) {
            SCOPED_TRACE("side-by-side box " + std::to_string(index));
            const side_by_side_diff_block& box = diff.side_by_side_blocks[index];
            const side_by_side_tokens columns = side_by_side_block_tokens(diff, index);
            // The tuples hold pointers into columns and box, so the columns must stay a named
            // local for as long as this loop runs.
            for (const auto& [tokens, numbers, file] :
                 {std::tuple(&columns.old_tokens, &box.old_line_numbers, &diff.old_side),
                  std::tuple(&columns.new_tokens, &box.new_line_numbers, &diff.new_side)}) {
                const std::vector<std::u32string> rows = token_rows(*tokens);
                ASSERT_GE(numbers->size(), rows.size());
                ASSERT_LE(numbers->size(), rows.size() + 1);
                for (size_t row = 0; row < rows.size(); ++row)
                    EXPECT_EQ(rows[row], (*numbers)[row] >= 0 ? line_text(*file, (*numbers)[row]) : U"\n")
                        << "row " << row;
            }
        }
    }
    // A box that no longer exists, or whose hunks are gone, has no text.
    lexed_diff diff = diff_of(environment, old_text, new_text);
    // The size of the list is the first index past its end.
    EXPECT_TRUE(inline_block_tokens(diff, diff.inline_blocks.size()).empty());
    // The boxes are still listed, but the hunks from which their text is built are gone; the
    // lookup has to notice this and not index an empty list.
    diff.hunks.clear();
    EXPECT_TRUE(inline_block_tokens(diff, 0).empty());
    EXPECT_TRUE(side_by_side_block_tokens(diff, 0).new_tokens.empty());
}

// A side with a code point above 255 keeps four bytes per code point, any other one byte: the same
// diff with U+00E9 where the other has U+0100 (both letters, so the character diff cuts words
// alike) must give the same lines, tokens, scopes and changed characters, whichever sides are wide.
TEST(diff_display_lines, narrow_and_wide_sides_give_the_same_diff) {
    // Both letters take two bytes in UTF-8, so replacing one by the other keeps byte sizes and
    // offsets equal, and the dumps can differ in the letter alone.
    const std::string narrow_letter = "\xC3\xA9", wide_letter = "\xC4\x80";
    // Replaces each narrow letter and searches on behind the replacement. The result is used on
    // input texts and also on dumps, to bring the narrow diff's output to the wide one's form.
    const auto widened = [&](std::string text) {
        for (size_t at = text.find(narrow_letter); at != std::string::npos;
             at = text.find(narrow_letter, at + wide_letter.size()))
            text.replace(at, narrow_letter.size(), wide_letter);
        return text;
    };
    // The same exchange on decoded code points, where the letter is one value instead of two
    // bytes.
    const auto widened_code_points = [](std::vector<uint32_t> text) {
        std::replace(text.begin(), text.end(), uint32_t(0xE9), uint32_t(0x100));
        return text;
    };
    const std::string plain_old = numbered_text(20, {{8, "eight old"}, {15, "fifteen"}});
    const std::string plain_new = numbered_text(20, {{8, "eight new"}, {16, "sixteen"}});
    struct width_case {
        const char* name;
        std::string old_text, new_text;
    } const cases[] = {
        {"both sides", numbered_text(20, {{6, "six \xC3\xA9"}, {8, "eight \xC3\xA9 old"}, {15, "fifteen"}}),
         numbered_text(20, {{6, "six \xC3\xA9"}, {8, "eight \xC3\xA9 n\xC3\xA9w"}, {16, "\xC3\xA9\xC3\xA9"}},
                       false)},
        {"the new side", plain_old, numbered_text(20, {{8, "eight \xC3\xA9w"}, {16, "\xC3\xA9 sixteen"}})},
        {"the old side", numbered_text(20, {{8, "\xC3\xA9ight old"}, {15, "fifteen \xC3\xA9"}}), plain_new},
    };
    plain_environment environment;
    for (const width_case& c : cases) {
        SCOPED_TRACE(c.name);
        const lexed_diff narrow = diff_of(environment, c.old_text, c.new_text);
        const lexed_diff wide = diff_of(environment, widened(c.old_text), widened(c.new_text));
        // A side that was not lexed has no text, and the width checks below dereference all four.
        ASSERT_TRUE(narrow.old_side.text && narrow.new_side.text && wide.old_side.text && wide.new_side.text);
        EXPECT_FALSE(narrow.old_side.text->wide() || narrow.new_side.text->wide());
        // A side must be wide exactly when widening altered its text. In the case named after the
        // new side the old text has no such letter and stays narrow, so a narrow side meets a wide
        // one.
        EXPECT_EQ(wide.old_side.text->wide(), c.old_text != widened(c.old_text));
        EXPECT_EQ(wide.new_side.text->wide(), c.new_text != widened(c.new_text));
        EXPECT_EQ(widened(lexed_test::dump_file(narrow.old_side)), lexed_test::dump_file(wide.old_side));
        EXPECT_EQ(widened(lexed_test::dump_file(narrow.new_side)), lexed_test::dump_file(wide.new_side));
        ASSERT_FALSE(narrow.inline_blocks.empty());
        EXPECT_EQ(widened(dump_blocks(narrow)), dump_blocks(wide));
        EXPECT_EQ(widened_code_points(*decoded_side(narrow.old_side).text),
                  *decoded_side(wide.old_side).text);
        EXPECT_EQ(widened_code_points(*decoded_side(narrow.new_side).text),
                  *decoded_side(wide.new_side).text);
    }
}

TEST(diff_display_lines, binary_and_limited_sides_are_not_lexed) {
    plain_environment environment;
    std::string with_nul = "text";
    // Appended on its own because a string made from a literal ends at its first NUL.
    with_nul += '\0';
    const lexed_diff binary = diff_of(environment, "text", with_nul);
    EXPECT_TRUE(binary.binary);
    EXPECT_TRUE(binary.has_changes);
    EXPECT_TRUE(binary.inline_blocks.empty());
    EXPECT_FALSE(binary.new_side.text);

    lexed_diff limited;
    // Called directly because diff_of passes no limit. The caller decides the limit and hands in
    // the state; here it is recorded and keeps even these tiny texts from being lexed.
    build_file_diff(limited, "a\n", encoding_utf8, "b\n", encoding_utf8, environment.syntax,
                    ostrel::newline_normalisation::none, false, 0, 0, false, diff_limit_automatic);
    EXPECT_EQ(limited.limit_state, diff_limit_automatic);
    EXPECT_FALSE(limited.old_side.text);
    // Line ends are counted even for a side that is not lexed.
    EXPECT_EQ(limited.new_side.text_stats.lf_count, 1u);
}

TEST(diff_display_lines, encodings_and_line_ends_are_reconciled_before_comparing) {
    plain_environment environment;
    diff_options mixed;
    mixed.new_encoding = encoding_windows_1252;
    // The same letter is two bytes in UTF-8 and the single byte E9 in Windows-1252; the sides are
    // equal only once each is decoded with its own encoding.
    const lexed_diff encodings = diff_of(environment, "caf\xC3\xA9\nsame\n", "caf\xE9\nsame\n", mixed);
    EXPECT_FALSE(encodings.has_changes);
    EXPECT_EQ(encodings.new_side.encoding, encoding_windows_1252);

    diff_options crlf;
    crlf.newline = ostrel::newline_normalisation::text_auto;
    const lexed_diff line_ends = diff_of(environment, "a\nb\n", "a\r\nb\r\n", crlf);
    EXPECT_FALSE(line_ends.has_changes);
    EXPECT_EQ(line_ends.new_side.newline_mode, decoded_line_endings::cr_removed);
    // Four bytes would remain without the carriage returns: the size is that of the text as it was
    // handed in.
    EXPECT_EQ(line_ends.new_side.byte_size, 6u);

    // No normalisation is asked for here. Both sides end their lines alike, and each is reported
    // as normalised.
    const lexed_diff both_crlf = diff_of(environment, "a\r\nb\r\n", "a\r\nc\r\n");
    EXPECT_EQ(both_crlf.old_side.newline_mode, decoded_line_endings::normalised);
    EXPECT_EQ(both_crlf.new_side.newline_mode, decoded_line_endings::normalised);
}

// A shown diff lives as long as its file is selected: what it holds must stay a fixed multiple of
// its text, whatever room lexing and block building took on the way. Per byte of text: the code
// points (4 bytes), the packed tokens of each side (8 bytes for every few characters), the lines
// and line-start states, and the blocks' line numbers; the blocks keep no tokens of their own, so
// a new file costs about what a changed one does (copied tokens made it over four times as much).
TEST(diff_display_lines, a_shown_diff_holds_a_bounded_multiple_of_its_text) {
    plain_environment environment;
    std::string old_text, new_text;
    for (int i = 0; i < 20000; ++i) {
        const std::string line =
            "    value_" + std::to_string(i) + " = compute(value, " + std::to_string(i) + ");\n";
        old_text += line;
        new_text += i % 400 == 7 ? "    changed(" + std::to_string(i) + ");\n" : line;
    }
    struct row {
        const char* name;
        std::string old_side;
        const std::string* new_side;
        double bound; // bytes held per byte of both texts
    };
    // Built before the first heap reading, so the copies of the texts held here are not counted as
    // the diff's.
    const row rows[] = {{"changed lines", old_text, &new_text, 7.5},
                        {"added file", std::string(), &new_text, 8.5}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const size_t before = heap_in_use();
        // On the heap so that the object itself is measured too. It is freed at the end of each
        // pass, before the next pass takes its starting figure.
        auto diff = std::make_unique<lexed_diff>();
        build_file_diff(*diff, r.old_side, encoding_utf8, *r.new_side, encoding_utf8, environment.syntax,
                        ostrel::newline_normalisation::none, false, 0, 0, false, diff_limit_none);
        const double held = double(heap_in_use() - before);
        // For the added file the old side is empty, so the bound is per byte of the new text
        // alone.
        const double text = double(r.old_side.size() + r.new_side->size());
        ASSERT_TRUE(diff->has_changes);
        EXPECT_LT(held / text, r.bound) << held << " bytes held for " << text << " bytes of text";
    }
}

} // namespace
