/*
 * Exercises the free functions on UTF-32 text: replacing, splitting and searching, turning numbers
 * into text and back, converting to and from UTF-8 and JSON values, lower-casing, and copying into
 * an arena. Most cases are tables or short literals whose expected results fix the edge behaviour,
 * such as empty input, too little room, overflow and invalid code points. The tests share no
 * state, so each can be run or changed alone. Where a function returns a range, the test copies it
 * into a string or reads it while its source is still alive.
 */
#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "text/buffer/strings/u32_case.h"
#include "text/buffer/strings/u32_convert.h"
#include "text/buffer/strings/u32_numbers.h"
#include "text/buffer/strings/u32_search.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Puts each piece in angle brackets so that empty pieces can be seen and counted in the
// comparison.
std::u32string joined(const std::vector<u32_range>& pieces) {
    std::u32string out;
    for (const u32_range& p : pieces)
        out += U"<" + std::u32string(p.begin, p.end) + U">";
    return out;
}

TEST(u32_strings, replacing_splitting_and_lines) {
    struct replace_row {
        std::u32string text, needle, with, result;
    };
    // The scan goes on behind the text just inserted: "aaaa" with "aa" to "a" gives "aa" and is
    // not reduced again to "a", and "a" to "aa" ends instead of growing forever. An empty needle
    // leaves the text as it is.
    const replace_row replaces[] = {
        {U"aaaa", U"aa", U"a", U"aa"},          {U"a", U"a", U"aa", U"aa"},
        {U"abcabc", U"", U"x", U"abcabc"},      {U"x\u00e9y\u00e9", U"\u00e9", U"", U"xy"},
        {U"abab", U"ab", U"abab", U"abababab"},
    };
    for (const replace_row& r : replaces) {
        std::u32string text = r.text;
        u32_replace_all(text, r.needle, r.with);
        EXPECT_EQ(text, r.result);
    }

    // The separators are a zero-terminated set in which each character splits by itself.
    const char32_t comma[] = {U',', 0};
    const char32_t blanks[] = {U' ', U';', 0};
    // Three commas give four pieces, the empty ones included, so the number of pieces is the
    // number of separators plus one. By the same rule an empty text gives one empty piece.
    std::u32string text = U",a,,b";
    EXPECT_EQ(joined(u32_split(text, comma)), U"<><a><><b>");
    text = U"a b;c";
    EXPECT_EQ(joined(u32_split(text, blanks)), U"<a><b><c>");
    text = U"";
    EXPECT_EQ(joined(u32_split(text, comma)), U"<>");

    // This splitter differs from u32_split: it drops empty pieces, so five blanks and two letters
    // give just two pieces, and it uses up the range passed to it.
    std::string bytes = "  a  b ";
    substring range(bytes);
    std::vector<substring> pieces;
    split_on_any(range, " ", pieces);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].to_string(), "a");
    EXPECT_EQ(pieces[1].to_string(), "b");
    EXPECT_TRUE(range.empty());

    // The line feed belongs to the first line; a text without one is returned whole.
    text = U"one\ntwo";
    EXPECT_EQ(std::u32string(first_line_range(text).begin, first_line_range(text).end), U"one\n");
    text = U"one";
    EXPECT_EQ(first_line_range(text).size(), 3u);
    // Carriage returns and line feeds are both trimmed, but only at the front, so the final line
    // feed stays.
    text = U"\r\n\nx\n";
    EXPECT_EQ(std::u32string(trim_leading_line_breaks(text).begin, trim_leading_line_breaks(text).end),
              U"x\n");

    const char32_t terminated[] = {U'a', U'b', U'c', 0};
    EXPECT_EQ(utf32_length(terminated), 3u);
    EXPECT_EQ(utf32_strchr(terminated, U'b'), terminated + 1);
    // Searching for 0 finds the terminator, as strchr does, and not nullptr.
    EXPECT_EQ(utf32_strchr(terminated, 0), terminated + 3);
    EXPECT_EQ(utf32_strchr(terminated, U'z'), nullptr);
    std::u32string assigned = U"old";
    u32_assign_cstring(assigned, terminated);
    EXPECT_EQ(assigned, U"abc");
}

TEST(u32_strings, numbers_in_every_capacity) {
    char32_t slots[12];
    std::fill(std::begin(slots), std::end(slots), U'#');
    // INT32_MIN is the longest case, with 11 characters and a terminator filling all 12 slots. Its
    // magnitude does not fit in int32_t, so simply negating it would overflow.
    EXPECT_EQ(format_int_utf32(INT32_MIN, slots, 12), 11u);
    EXPECT_EQ(std::u32string(slots, 12), std::u32string(U"-2147483648") + char32_t(0));

    struct row {
        size_t capacity;
        std::u32string written; // the slots used, terminator included
    };
    // The text is cut to leave room for the terminator: capacity 3 holds "-2" and a zero. With
    // capacity 0 nothing is written, not even the zero.
    const row rows[] = {{0, U""},
                        {1, std::u32string(1, 0)},
                        {2, std::u32string(U"-") + char32_t(0)},
                        {3, std::u32string(U"-2") + char32_t(0)}};
    for (const row& r : rows) {
        SCOPED_TRACE("capacity " + std::to_string(r.capacity));
        std::fill(std::begin(slots), std::end(slots), U'#');
        format_int_utf32(INT32_MIN, slots, r.capacity);
        EXPECT_EQ(std::u32string(slots, r.capacity), r.written);
        // The first slot past the capacity must still hold the filler, which catches a write
        // beyond the end.
        EXPECT_EQ(slots[r.capacity], U'#');
    }

    EXPECT_EQ(u32_from_int(0), U"0");
    EXPECT_EQ(u32_from_int(INT32_MAX), U"2147483647");
    EXPECT_EQ(u32_from_int(-7), U"-7");

    struct parse_row {
        std::u32string text;
        int32_t number;
    };
    // Leading blanks and a sign are accepted, and reading stops at the first character that is not
    // a digit, so "  -17x" gives -17. Text without a number gives 0, and values out of range are
    // clamped to the nearest limit.
    const parse_row parses[] = {{U"42", 42},
                                {U"  -17x", -17},
                                {U"x1", 0},
                                {U"", 0},
                                {U"+8\u00e9", 8},
                                {U"99999999999", INT32_MAX},
                                {U"-99999999999", INT32_MIN}};
    for (const parse_row& p : parses)
        EXPECT_EQ(utf32_to_int(p.text), p.number);
}

TEST(u32_strings, conversions_case_and_arena) {
    EXPECT_EQ(utf32_from_string("gr\xc3\xbc\xc3\x9f"), U"gr\u00fc\u00df");
    EXPECT_EQ(utf32_from_cstring("\xff"), U"");
    EXPECT_EQ(utf32_from_utf8_range(substring("ab")), U"ab");
    EXPECT_EQ(utf8_from_u32string(U"\U0001F600"), "\xf0\x9f\x98\x80");
    // A lone surrogate has no UTF-8 form; the result is empty as a whole, and the valid "a" before
    // it is not kept.
    std::u32string lone = {U'a', char32_t(0xD800)};
    EXPECT_EQ(utf8_from_utf32_range(lone), "");

    inline_buffer buffer;
    std::u32string text = U"\u00e9t\u00e9";
    EXPECT_EQ(utf8_from_utf32_buffer(text, buffer).to_string(), "\xc3\xa9t\xc3\xa9");
    inline_buffer back;
    u32_range range = utf32_from_utf8_buffer(substring("x\xc3\xa9"), back);
    EXPECT_EQ(std::u32string(range.begin, range.end), U"x\u00e9");

    value v = u32_to_value(U"\u00e9");
    ASSERT_TRUE(v.is_string());
    EXPECT_EQ(v.string_value(), "\xc3\xa9");
    // A value of the wrong type returns false and leaves the output untouched, so a caller can set
    // a default beforehand.
    std::u32string out = U"kept";
    EXPECT_FALSE(value_to_u32string(value(int64_t(3)), out));
    EXPECT_EQ(out, U"kept");
    EXPECT_TRUE(value_to_u32string(v, out));
    EXPECT_EQ(out, U"\u00e9");

    // U+0130 comes back unchanged while the letters around it are handled, so the text keeps its
    // length.
    EXPECT_EQ(u32_to_lower(std::u32string(U"\u00c9A\u0130z")), U"\u00e9a\u0130z");
    EXPECT_TRUE(has_lower_mapping(U'Q'));
    EXPECT_FALSE(has_lower_mapping(U'q'));
    EXPECT_FALSE(has_lower_mapping(U'7'));

    memory_arena arena(64, 1024);
    std::u32string source = U"copy me";
    u32_range copy = u32_copy_to_arena(source, arena);
    // The new text has the same seven characters' length, so it can overwrite the old one in
    // place; a range still pointing into source would then read "changed".
    source.assign(U"changed");
    EXPECT_EQ(std::u32string(copy.begin, copy.end), U"copy me");
    // char32_t needs four-byte alignment, which the arena copy has to provide.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.begin) % 4, 0u);
}

} // namespace
