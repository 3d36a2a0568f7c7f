// The code-point regex wrapper and its transform helpers against hand-computed results.
#include "text/snippets/regex/regex_transforms.h"
#include "tools/support/log_capture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::u32string u(const std::string& s) {
    return utf8_to_utf32(substring(s.data(), s.size()));
}
// Converting both sides to UTF-8 lets expected values be written as ordinary literals and
// mismatches be shown as text.
std::string n(const std::u32string& s) {
    return utf32_to_utf8(u32_range(s));
}

TEST(Utf32Regex, SearchMatchAndUnicodeClasses) {
    const utf32_regex word = utf32_regex::compile(u32_range(U"\\w+"), 0);
    EXPECT_TRUE(word.search(u32_range(U"  żółw ")));
    // full_match needs the whole text to fit the pattern, while search accepts a match anywhere.
    // That is why the padded word passes search above and the trailing "!" fails below.
    EXPECT_TRUE(word.full_match(u32_range(U"żółw")));
    EXPECT_FALSE(word.full_match(u32_range(U"żółw!")));
    // Case folding has to reach past ASCII: all but the W of this pattern are Polish letters with
    // diacritics or a stroke.
    const utf32_regex nocase = utf32_regex::compile(u32_range(U"ŻÓŁW"), utf32_regex::icase);
    EXPECT_TRUE(nocase.full_match(u32_range(U"żółw")));
    const utf32_regex literal = utf32_regex::compile(u32_range(U"a.b"), utf32_regex::literal);
    EXPECT_TRUE(literal.full_match(u32_range(U"a.b")));
    EXPECT_FALSE(literal.full_match(u32_range(U"axb")));
    // Characters beyond the basic plane are single units.
    EXPECT_TRUE(utf32_regex::compile(u32_range(U"^.$"), 0).full_match(u32_range(U"😀")));
    // A default-constructed regex holds no pattern. Searching with it is allowed and finds
    // nothing.
    EXPECT_FALSE(utf32_regex().search(u32_range(U"x")));
    // A bad pattern is reported when it is compiled, so callers handle the exception there and not
    // at the first search.
    EXPECT_THROW(utf32_regex::compile(u32_range(U"(a"), 0), std::runtime_error);
}

TEST(Utf32Regex, EqualityAndCopies) {
    const utf32_regex a = utf32_regex::compile(u32_range(U"a+"), 0);
    // Compiled separately from the same pattern, so equality cannot rest on two objects sharing
    // one compiled regex.
    const utf32_regex same = utf32_regex::compile(u32_range(U"a+"), 0);
    const utf32_regex other = utf32_regex::compile(u32_range(U"b+"), 0);
    utf32_regex copy = a;
    EXPECT_TRUE(utf32_regex() == utf32_regex());
    EXPECT_FALSE(a == utf32_regex());
    EXPECT_TRUE(a == same);
    EXPECT_FALSE(a == other);
    EXPECT_TRUE(copy == a);
    // Assigning to the copy must not reach the regex it was copied from; the last search checks
    // that a still matches.
    copy = other;
    EXPECT_TRUE(copy == other);
    EXPECT_TRUE(a.search(u32_range(U"xaa")));
}

TEST(Utf32Regex, FindGroupsGivesEveryGroupInOrder) {
    const utf32_regex re = utf32_regex::compile(u32_range(U"(\\d+)(x)?-(\\w)"), 0);
    std::vector<regex_group_range> groups;
    ASSERT_TRUE(re.find_groups(u32_range(U"ab 12-z"), groups, 0));
    // The entry at index 0 is the whole match and the rest follow group numbers. In "ab 12-z" the
    // digits fill [3,5) and the z [6,7). The optional (x) took no part and keeps its slot as {-1,
    // -1}, so later groups do not shift.
    const std::vector<regex_group_range> want{{3, 7}, {3, 5}, {-1, -1}, {6, 7}};
    EXPECT_EQ(groups, want);
    // The vector still holds four ranges from the successful search, so a failed one has to clear
    // it.
    EXPECT_FALSE(re.find_groups(u32_range(U"none"), groups, 0));
    EXPECT_TRUE(groups.empty());
}

TEST(Utf32Regex, ReplaceUnderFlags) {
    struct row {
        std::u32string pattern, text, format;
        int32_t flags;
        std::u32string want;
    };
    // Without first_only every match is replaced. A caret also matches after a line feed unless
    // single_line is given, which leaves the second x alone. In "(?1A:B)" the first branch is used
    // when group 1 matched, so "ab" becomes "AB".
    const row rows[] = {
        {U"a", U"banana", U"o", utf32_regex::format_all, U"bonono"},
        {U"a", U"banana", U"o", utf32_regex::format_all | utf32_regex::first_only, U"bonana"},
        {U"(\\w+)", U"ab cd", U"<$1>", utf32_regex::format_all, U"<ab> <cd>"},
        {U"(a)|(b)", U"ab", U"(?1A:B)", utf32_regex::format_all, U"AB"},
        {U"^x", U"x\nx", U"y", utf32_regex::format_all, U"y\ny"},
        {U"^x", U"x\nx", U"y", utf32_regex::format_all | utf32_regex::single_line, U"y\nx"},
        {U"(ź)", U"źa", U"\\u$1", utf32_regex::format_all, U"Źa"},
    };
    for (const row& r : rows) {
        // The compile flags are the same for every row, so differences between rows sharing a
        // pattern come from the replace flags alone.
        const utf32_regex re = utf32_regex::compile(u32_range(r.pattern), 0);
        EXPECT_EQ(n(utf32_regex::replace(u32_range(r.text), re, u32_range(r.format), r.flags)), n(r.want))
            << n(r.pattern) << " / " << n(r.format) << " flags " << r.flags;
    }
}

TEST(RegexEscape, EscapesTheSpecialSetAndNul) {
    // The explicit length is needed because construction from a bare pointer would stop at the
    // NUL. The escaped form has four units: a, backslash, NUL, b.
    const std::u32string with_nul(U"a\0b", 3);
    const std::u32string escaped_nul(U"a\\\0b", 4);
    EXPECT_EQ(regex_escape(u32_range(with_nul)), escaped_nul);
    EXPECT_EQ(n(regex_escape(u32_range(U"x.y"))), "x\\.y");
    EXPECT_EQ(n(regex_escape(u32_range(U".[]{}+*?|^$()-,=:!\\"))),
              "\\.\\[\\]\\{\\}\\+\\*\\?\\|\\^\\$\\(\\)\\-\\,\\=\\:\\!\\\\");
    // Non-ASCII letters, digits, underscore, space, slash and hash stay as they are.
    EXPECT_EQ(n(regex_escape(u32_range(U"żółw_9 /#"))), "żółw_9 /#");
    // The escaped text matches itself literally.
    const std::u32string text = U"a+(b)?[c].$";
    EXPECT_TRUE(
        utf32_regex::compile(u32_range(regex_escape(u32_range(text))), 0).full_match(u32_range(text)));
}

TEST(RegexTransforms, FlagWordsAndCaseOption) {
    // Relative to the 448 of empty options, g takes off 256 and m takes off 64, so "gm" gives 128.
    // The i changes nothing here because it acts when the regex is compiled, as the checks after
    // the loop show.
    const std::pair<std::u32string, int32_t> rows[] = {{U"", 448},   {U"m", 384},  {U"g", 192},
                                                       {U"gm", 128}, {U"gi", 192}, {U"i", 448}};
    for (const auto& [options, want] : rows)
        EXPECT_EQ(transform_replace_flags(u32_range(options)), want) << n(options);
    EXPECT_TRUE(compile_transform_regex(u32_range(U"abc"), u32_range(U"gi")).full_match(u32_range(U"ABC")));
    EXPECT_FALSE(compile_transform_regex(u32_range(U"abc"), u32_range(U"g")).full_match(u32_range(U"ABC")));
}

TEST(RegexTransforms, ConvertFormatConditionals) {
    // Only the colon directly after the group number is dropped. In "(?1:yes:no)" the second colon
    // stays, since it separates the two branches, and a colon in plain text is kept.
    const std::pair<std::u32string, std::u32string> rows[] = {
        {U"(?1:yes:no)", U"(?1yes:no)"},
        {U"${1:/upcase}", U"${1/upcase}"},
        {U"$12:x", U"$12x"},
        {U"a:b", U"a:b"},
        {U"", U""},
    };
    for (const auto& [in, want] : rows)
        EXPECT_EQ(n(convert_format_conditionals(u32_range(in))), n(want)) << n(in);
}

TEST(RegexTransforms, ParsesRecordsCommentsAndDropsAMalformedLastOne) {
    struct row {
        std::u32string text;
        std::vector<std::pair<std::u32string, int32_t>> want; // format, flags
        bool logged;
    };
    // Text before a record's first slash is skipped, and a hash starts a comment that runs to the
    // end of the line. A record without its third slash is dropped and logged, but the records
    // before it are kept. Escaped slashes stay in the format with their backslash.
    const row rows[] = {
        {U"/a/b/g;/c/d/", {{U"b", 192}, {U"d", 448}}, false},
        {U"x /a/b/ \n/c/d", {{U"b", 448}}, true},
        {U"/a/b/g#i ignored\n/c/d/m", {{U"b", 192}, {U"d", 384}}, false},
        {U"# only a comment /a/b/\n", {}, false},
        {U"/a\\/b/c\\/d/", {{U"c\\/d", 448}}, false},
        {U"/a/b/c/d/", {{U"b", 448}}, false},
        {U"/a/b", {}, true},
    };
    for (const row& r : rows) {
        test_support::log_capture log;
        // Starting with one stale element shows that parsing replaces the contents of the vector;
        // appending would make the size check fail.
        std::vector<snippet_transform> out{snippet_transform{}};
        parse_regex_transforms(u32_range(r.text), out);
        ASSERT_EQ(out.size(), r.want.size()) << n(r.text);
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(n(out[i].format), n(r.want[i].first)) << n(r.text);
            EXPECT_EQ(out[i].flags, r.want[i].second) << n(r.text);
        }
        EXPECT_EQ(log.count_starting_with("Malformed regex transform: ") == 1, r.logged) << n(r.text);
    }
    test_support::log_capture log;
    std::vector<snippet_transform> out;
    parse_regex_transforms(u32_range(U"/ok/1/\n/bro/ken"), out);
    EXPECT_TRUE(log.contains("Malformed regex transform: /bro/ken"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].regex.full_match(u32_range(U"ok")));
    // An escaped slash stays in the regex as the two characters.
    parse_regex_transforms(u32_range(U"/a\\/b/x/"), out);
    EXPECT_TRUE(out[0].regex.full_match(u32_range(U"a/b")));
    // An invalid regex inside a well-formed record throws, unlike a malformed record, which is
    // only logged.
    EXPECT_THROW(parse_regex_transforms(u32_range(U"/(/x/"), out), std::runtime_error);
}

} // namespace
