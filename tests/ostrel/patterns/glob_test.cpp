// Wildcard matching: "**" forms, path-name and period rules, bracket expressions, escapes and
// the depth budget.
#include "ostrel/patterns/glob.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;

namespace {

// Runs match_glob over a table of patterns, texts and flags, then over generated input, passing
// the depth budget as the fourth argument. The table is walked twice, without the optional fifth
// argument and with 0 for it, and both walks must give the same results. Random patterns then
// compare the two extremes of that argument with each other. The last test uses long names and
// many stars, where a search without memory would not finish in a reasonable time.
struct glob_case {
    const char* pattern;
    const char* text;
    uint32_t flags;
    int32_t expected;
};

// Many rows differ from a neighbour in one thing. "*" takes "a/b" with no flags, refuses it under
// glob_path_name, and takes it again with glob_leading_dir added, because the star matches "a" and
// the rest starts at a slash. Two tests read the table, so a new row must hold with and without
// the memo.
const glob_case glob_cases[] = {
    // "**" alone, "**/" for zero or more directories, "**" inside a component.
    {"**", "", 0, glob_match},
    {"**", "a/b/.c", glob_path_name | glob_leading_period, glob_match},
    {"**/b", "b", 0, glob_match},
    {"**/b", "a/b", 0, glob_match},
    {"**/b", "a/c/b", 0, glob_match},
    {"**/b", "ab", 0, glob_no_match},
    {"a/**/b", "a/b", glob_path_name, glob_match},
    {"a/**/b", "a/x/y/b", glob_path_name, glob_match},
    {"a**b", "ab", 0, glob_no_match},
    {"a**b", "axb", 0, glob_no_match},
    // A single star and the path-name rule.
    {"*.c", "x.c", glob_path_name, glob_match},
    {"*.c", "d/x.c", glob_path_name, glob_no_match},
    {"*.c", "d/x.c", 0, glob_match},
    {"*", "abc", glob_path_name, glob_match},
    {"*", "a/b", glob_path_name, glob_no_match},
    {"*", "a/b", 0, glob_match},
    {"*", "a/b", glob_path_name | glob_leading_dir, glob_match},
    {"*/b", "a/b", glob_path_name, glob_match},
    {"*/b", "/b", glob_path_name, glob_match},
    {"*/b", "ab", glob_path_name, glob_no_match},
    {"a*", "", 0, glob_no_match},
    {"a*c", "abbbc", 0, glob_match},
    {"a*c", "ab/c", glob_path_name, glob_no_match},
    {"x*", "x", 0, glob_match},
    // '?'
    {"?", "", 0, glob_no_match},
    {"a?c", "abc", 0, glob_match},
    {"a?c", "a/c", glob_path_name, glob_no_match},
    {"a?c", "a/c", 0, glob_match},
    // Bracket expressions.
    {"[]]", "]", 0, glob_match},
    {"[!a]", "b", 0, glob_match},
    {"[!a]", "a", 0, glob_no_match},
    {"[^a]", "a", 0, glob_no_match},
    {"[a-", "[a-", 0, glob_match},
    {"[a-", "a", 0, glob_no_match},
    {"[a-c]", "b", 0, glob_match},
    {"[a-c]", "d", 0, glob_no_match},
    {"[a-]", "-", 0, glob_match},
    {"[\\]]", "]", 0, glob_match},
    {"[a/]", "a", glob_path_name, glob_no_match},
    {"[a/]", "a", 0, glob_match},
    {"[!b]", "/", glob_path_name, glob_no_match},
    {"[A-C]", "b", glob_case_fold, glob_match},
    {"[a-c]", "B", glob_case_fold, glob_match},
    // Bytes from 0x80 order below ASCII in ranges.
    {"[\x80-a]", "Z", 0, glob_match},
    {"[a-\x80]", "b", 0, glob_no_match},
    // Escapes.
    {"a\\", "a\\", 0, glob_match},
    {"\\*", "*", 0, glob_match},
    {"\\*", "x", 0, glob_no_match},
    {"\\*", "\\x", glob_no_escape, glob_match},
    {"\\?", "?", 0, glob_match},
    // Leading periods.
    {"*", ".profile", glob_leading_period, glob_no_match},
    {"?profile", ".profile", glob_leading_period, glob_no_match},
    {".*", ".profile", glob_leading_period, glob_match},
    {"a/*", "a/.x", glob_path_name | glob_leading_period, glob_no_match},
    {"a/*", "a/.x", glob_path_name, glob_match},
    {"a*", "a.x", glob_leading_period, glob_match},
    // Leading directories and case folding.
    {"a", "a/b/c", glob_leading_dir, glob_match},
    {"a", "a/b/c", 0, glob_no_match},
    {"a", "ab", glob_leading_dir, glob_no_match},
    {"ABC", "abc", glob_case_fold, glob_match},
    {"ABC", "abc", 0, glob_no_match},
};

} // namespace

// No row expects glob_too_deep, so a budget of 64 has to be enough for the whole table.
TEST(glob, matches_the_table) {
    for (const glob_case& c : glob_cases)
        EXPECT_EQ(match_glob(c.pattern, c.text, c.flags, 64), c.expected)
            << "pattern '" << c.pattern << "' text '" << c.text << "' flags " << c.flags;
}

TEST(glob, depth_budget_stops_deep_recursion) {
    std::string pattern;
    for (int i = 0; i < 70; ++i)
        pattern += "*x";
    // 200 letters are more than the 70 the pattern needs, so a match exists and the budget alone
    // decides the result: 70 nested stars exceed 64 levels but fit in 1000.
    const std::string text(200, 'x');
    EXPECT_EQ(match_glob(pattern.c_str(), text.c_str(), 0, 64), glob_too_deep);
    EXPECT_EQ(match_glob(pattern.c_str(), text.c_str(), 0, 1000), glob_match);
    // A budget of 0 refuses even a pattern without stars, so the outermost call needs a level
    // itself. Of 64 levels that leaves 63 for stars, the number used below.
    EXPECT_EQ(match_glob("a", "a", 0, 0), glob_too_deep);
    // 63 nested stars still fit in a budget of 64.
    std::string shallow;
    for (int i = 0; i < 63; ++i)
        shallow += "*x";
    EXPECT_EQ(match_glob(shallow.c_str(), text.c_str(), 0, 64), glob_match);
}

// The same place in pattern and text can be reached with different depths left. A memo that mixed
// up "does not match" with "ran out of depth" would give wrong answers, hence the small budgets in
// the random part.
TEST(glob, remembering_failed_states_keeps_every_result) {
    for (const glob_case& c : glob_cases)
        EXPECT_EQ(match_glob(c.pattern, c.text, c.flags, 64, 0), c.expected)
            << "pattern '" << c.pattern << "' text '" << c.text << "' flags " << c.flags;
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "*x";
    const std::string text(200, 'x');
    // The memo must not hide an exhausted budget: the result stays glob_too_deep at 64 and
    // glob_match at 1000.
    EXPECT_EQ(match_glob(deep.c_str(), text.c_str(), 0, 64, 0), glob_too_deep);
    EXPECT_EQ(match_glob(deep.c_str(), text.c_str(), 0, 1000, 0), glob_match);

    // Random patterns and texts, with budgets small enough to run out: the memo from the first
    // nested call against the plain recursion (a memo that never starts).
    const uint32_t seed = 20261214;
    SCOPED_TRACE("seed " + std::to_string(seed));
    uint32_t state = seed;
    // Unsigned arithmetic wraps by definition, so the seed gives the same sequence on each
    // platform. The low bits of such a generator repeat after short periods, so the upper 16 are
    // used. The result lies in 0 to bound - 1, and bound must not be 0.
    auto next = [&state](uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    };
    // Mostly special characters, so that short patterns often hold stars, escapes and brackets,
    // unclosed ones too. There are 10 characters but sizeof gives 11; the "- 1" below keeps the
    // terminating zero from being drawn.
    const char pattern_bytes[] = "ab/*?[]!.\\";
    const char text_bytes[] = "ab/.";
    for (int round = 0; round < 20000; ++round) {
        std::string pattern, subject;
        // The length is drawn once, when the loop starts: 0 to 11 here and 0 to 13 for the text,
        // so empty strings are covered.
        for (uint32_t i = next(12); i > 0; --i)
            pattern.push_back(pattern_bytes[next(sizeof pattern_bytes - 1)]);
        for (uint32_t i = next(14); i > 0; --i)
            subject.push_back(text_bytes[next(sizeof text_bytes - 1)]);
        // Values 0 to 31 give each mix of the five lowest flag bits.
        const uint32_t flags = next(32);
        // Rounds 0, 3, 6 and so on get 64 levels; the others get 1 to 5, few enough that several
        // stars can use them up.
        const int64_t depth = round % 3 == 0 ? 64 : 1 + next(5);
        // Both calls must agree on glob_too_deep as well as on match and no match. ASSERT stops at
        // the first difference, so one bad round does not print thousands of messages.
        ASSERT_EQ(match_glob(pattern.c_str(), subject.c_str(), flags, depth, 0),
                  match_glob(pattern.c_str(), subject.c_str(), flags, depth, UINT64_MAX))
            << "pattern '" << pattern << "' text '" << subject << "' flags " << flags << " depth " << depth;
    }
}

// Each star used to try every later position again for every position of the star before it.
TEST(glob, many_stars_against_a_long_name_finish) {
    // 667 copies of six letters make 4002 characters. There is no "g" among them, so a pattern
    // ending in "g" fails only after the places for the earlier stars are used up.
    const std::string name = [] {
        std::string text;
        while (text.size() < 4000)
            text += "abcdef";
        return text;
    }();
    EXPECT_EQ(match_glob("**/**/**/**/**/a*b*c*d*e*f*g", name.c_str(), glob_path_name, 64), glob_no_match);
    EXPECT_EQ(match_glob("a*b*c*d*e*f*a*b*c*d*e*f*g", name.c_str(), 0, 64), glob_no_match);
    // The same stars without the final "g" match, since the name ends in "f"; a search that merely
    // gave up early would fail here.
    EXPECT_EQ(match_glob("a*b*c*d*e*f*a*b*c*d*e*f", name.c_str(), 0, 64), glob_match);

    std::string deep_path;
    while (deep_path.size() < 4000)
        deep_path += "ab/";
    deep_path += "abcdef";
    EXPECT_EQ(match_glob("**/**/**/**/**/a*b*c*d*e*f*g", deep_path.c_str(), glob_path_name, 64),
              glob_no_match);
    EXPECT_EQ(match_glob("**/**/**/**/**/a*b*c*d*e*f", deep_path.c_str(), glob_path_name, 64), glob_match);

    // Enough "**/" that the stars after them still fit the depth budget but outnumber any small
    // table of remembered places.
    std::string many;
    // 50 of these and the 6 single stars make 56, below the budget of 64.
    for (int i = 0; i < 50; ++i)
        many += "**/";
    EXPECT_EQ(match_glob((many + "a*b*c*d*e*f*g").c_str(), deep_path.c_str(), glob_path_name, 64),
              glob_no_match);
    EXPECT_EQ(match_glob((many + "a*b*c*d*e*f").c_str(), deep_path.c_str(), glob_path_name, 64), glob_match);
}
