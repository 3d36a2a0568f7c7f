// The Oniguruma wrapper: compile errors, options, searches and shared handles.
#include "text/syntax/oniguruma/oniguruma_regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using oniguruma::match_data;
using oniguruma::regex;
using oniguruma::regex_error;

// Lets a test build a regex in one expression. A refused pattern leaves as a regex_error from
// compile().
regex compiled(const std::string& pattern, uint32_t flags = 0) {
    regex out;
    regex::compile(out, pattern, flags);
    return out;
}

// Searches the whole subject from `from`; the match's [begin, end) in code points, or {-1, -1}.
std::pair<int64_t, int64_t> find(const regex& r, const std::u32string& subject, size_t from = 0) {
    match_data match;
    const char32_t* begin = subject.data();
    const char32_t* end = begin + subject.size();
    // The start moves by `from`, but the subject still begins at `begin`. Look-behinds can
    // therefore see the earlier text, and offsets count from the start of the subject.
    if (!regex::search(begin + from, end, begin, end, match, r))
        return {-1, -1};
    return {match.group_begin(0), match.group_end(0)};
}

TEST(oniguruma_regex, refused_pattern_throws_oniguruma_text_and_leaves_out_empty) {
    // Starting from a compiled expression shows that a failed compile clears the output, and does
    // not just leave the old expression in place.
    regex out = compiled("a");
    try {
        regex::compile(out, "(", 0);
        FAIL() << "no error";
    } catch (const regex_error& error) {
        EXPECT_STREQ(error.what(), "end pattern with unmatched parenthesis in regex (");
        EXPECT_NE(error.code(), regex_error::no_code);
        EXPECT_FALSE(error.is_retry_limit());
    }
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(out.pattern(), "");
}

TEST(oniguruma_regex, invalid_utf8_compiles_as_the_empty_pattern) {
    // The bytes FF and FE cannot occur in UTF-8. The pattern is accepted but behaves as an empty
    // one, matching nothing at offset 0, while pattern() still returns the bytes it was given.
    const regex r = compiled("\xFF\xFE");
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.pattern(), "\xFF\xFE");
    EXPECT_EQ(find(r, U"xyz"), std::make_pair(int64_t{0}, int64_t{0}));
}

TEST(oniguruma_regex, searches_utf32_with_groups_back_references_and_unicode) {
    const regex r = compiled(R"((['"])(.*?)\1)");
    match_data match;
    const std::u32string subject = U"say \"héllo→\" now";
    const char32_t* begin = subject.data();
    const char32_t* end = begin + subject.size();
    ASSERT_TRUE(regex::search(begin, end, begin, end, match, r));
    EXPECT_EQ(match.subject(), begin);
    // The match counts the whole match as group 0, giving 3, while the handle counts only the two
    // groups written in the pattern.
    ASSERT_EQ(match.group_count(), 3);
    // Offsets are code points: "say " takes 0 to 3 and the opening quote is at 4. The six
    // characters of "héllo→" fill 5 to 10, so group 2 ends at 11 and the whole match, with its
    // closing quote, at 12.
    EXPECT_EQ(match.group_begin(0), 4);
    EXPECT_EQ(match.group_end(0), 12);
    EXPECT_EQ(match.group_begin(2), 5);
    EXPECT_EQ(match.group_end(2), 11);
    EXPECT_EQ(r.handle()->group_count(), 2);
    EXPECT_EQ(find(r, U"no quotes"), std::make_pair(int64_t{-1}, int64_t{-1}));
}

TEST(oniguruma_regex, groups_the_match_does_not_have_took_no_part) {
    match_data match;
    EXPECT_EQ(match.group_count(), 0);
    EXPECT_EQ(match.group_begin(0), -1);
    EXPECT_EQ(match.group_end(0), -1);
    const regex r = compiled("(a)(b)?");
    const std::u32string subject = U"a";
    ASSERT_TRUE(
        regex::search(subject.data(), subject.data() + 1, subject.data(), subject.data() + 1, match, r));
    EXPECT_EQ(match.group_end(1), 1);
    EXPECT_EQ(match.group_begin(2), -1);
    // Group 2 exists in the pattern but took no part. These numbers are not in the pattern at all,
    // and a negative or very large one must give the same -1.
    for (const int32_t group : {3, 40, 256, -1}) {
        EXPECT_EQ(match.group_begin(group), -1) << group;
        EXPECT_EQ(match.group_end(group), -1) << group;
    }
}

TEST(oniguruma_regex, find_not_empty_follows_flag_bit_zero) {
    const regex plain = compiled("a*");
    const regex not_empty = compiled("a*", regex::find_not_empty_flag);
    EXPECT_FALSE(plain.find_not_empty());
    EXPECT_TRUE(not_empty.find_not_empty());
    EXPECT_FALSE(regex().find_not_empty());
    // Without the flag, a* is satisfied by the empty text before "b", giving {0, 0}. With it, the
    // empty match is refused and the search goes on to "aa", giving {1, 3}.
    EXPECT_EQ(find(plain, U"baa"), std::make_pair(int64_t{0}, int64_t{0}));
    EXPECT_EQ(find(not_empty, U"baa"), std::make_pair(int64_t{1}, int64_t{3}));
}

TEST(oniguruma_regex, subject_ends_count_as_line_ends_only_when_searched_from_or_to) {
    const std::u32string subject = U"ab";
    const char32_t* begin = subject.data();
    const char32_t* end = begin + 2;
    match_data match;
    // '^' before the subject start, seen through a look-behind.
    const regex after_start = compiled("(?<=^a)b");
    EXPECT_TRUE(regex::search(begin, end, begin, end, match, after_start));
    // The look-behind can still see the "a" before the starting point, but "^" no longer holds at
    // offset 0, so the search fails.
    EXPECT_FALSE(regex::search(begin + 1, end, begin, end, match, after_start));
    // '$' at the subject end, for a search whose range stops short of the end.
    const regex at_end = compiled("b$");
    EXPECT_TRUE(regex::search(begin, end, begin, end, match, at_end));
    EXPECT_FALSE(regex::search(begin, begin + 1, begin, end, match, at_end));
}

TEST(oniguruma_regex, match_is_anchored_where_it_starts) {
    struct row {
        std::string pattern;
        std::u32string subject;
        size_t at;
        bool matches;
    };
    // "x {" is tried at 0 and at 2 to show that match() does not look ahead for a later hit. The
    // look-behind row shows that text before the start is still visible, and "^y" that the
    // starting point itself does not count as a line start.
    for (const row& r : std::vector<row>{
             {"\\{", U"{ x", 0, true},
             {"\\{", U"x {", 0, false},
             {"\\{", U"x {", 2, true},
             {"x", U"xyz", 0, true},
             {"a^", U"a", 0, false},
             {"", U"", 0, true},
             {"(?<=x)y", U"xy", 1, true},
             {"^y", U"xy", 1, false},
         }) {
        const regex r_compiled = compiled(r.pattern);
        const char32_t* begin = r.subject.data();
        EXPECT_EQ(regex::match(begin + r.at, begin, begin + r.subject.size(), r_compiled), r.matches)
            << r.pattern << " at " << r.at;
    }
    const std::u32string subject = U"x";
    // A regex that was never compiled throws; it does not simply report that there is no match.
    EXPECT_THROW(regex::match(subject.data(), subject.data(), subject.data() + 1, regex()), regex_error);
}

TEST(oniguruma_regex, search_without_a_compiled_expression_is_an_error) {
    const std::u32string subject = U"x";
    match_data match;
    try {
        regex::search(subject.data(), subject.data() + 1, subject.data(), subject.data() + 1, match, regex());
        FAIL() << "no error";
    } catch (const regex_error& error) {
        EXPECT_STREQ(error.what(), "no regex");
        EXPECT_EQ(error.code(), regex_error::no_code);
    }
    // The subject is recorded in the match data even though the search threw.
    EXPECT_EQ(match.subject(), subject.data());
}

TEST(oniguruma_regex, copies_share_one_handle_that_outlives_the_original) {
    regex copy;
    {
        const regex original = compiled("(b+)");
        copy = original;
        EXPECT_EQ(copy.handle().get(), original.handle().get());
    }
    // The original is gone by now, so this search works only because the copy shares ownership of
    // the handle.
    EXPECT_EQ(find(copy, U"abbbc"), std::make_pair(int64_t{1}, int64_t{4}));
}

TEST(oniguruma_regex, retry_limit_is_told_by_its_code) {
    // The final "!" makes "$" fail, and the run of 40 letters can be split into "a" and "aa" in a
    // number of ways that grows exponentially. Backtracking through them reaches the retry limit.
    const regex r = compiled("(a|aa)+$");
    const std::u32string subject = std::u32string(40, U'a') + U"!";
    match_data match;
    try {
        regex::search(subject.data(), subject.data() + subject.size(), subject.data(),
                      subject.data() + subject.size(), match, r);
        FAIL() << "no error";
    } catch (const regex_error& error) {
        EXPECT_TRUE(error.is_retry_limit()) << error.what();
        EXPECT_EQ(std::string(error.what()), "retry-limit-in-match over regex: (a|aa)+$");
    }
}

TEST(oniguruma_regex, error_text_is_cut_to_255_characters) {
    const regex_error error(std::string(400, 'e'), 7);
    EXPECT_EQ(std::string(error.what()), std::string(255, 'e'));
    EXPECT_EQ(error.code(), 7);
}

} // namespace
