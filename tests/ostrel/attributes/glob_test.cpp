// Wildcard matching: "**" forms, path-name and period rules, bracket expressions, escapes and
// the depth budget.
#include "ostrel/attributes/glob.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;

namespace {

// Checks match_glob() against a table of patterns, texts and flags, then checks its depth budget
// separately. One loop runs every row with a budget of 64, so a new rule needs only a new row. The
// second test builds patterns of many stars, which nest too deeply for a small budget, and shows
// that the same pattern matches once the budget is large enough.
struct glob_case {
    const char* pattern;
    const char* text;
    uint32_t flags;
    // The result has more than two values: besides glob_match and glob_no_match there is
    // glob_too_deep, which no row expects.
    int32_t expected;
};

// Several rows repeat a pattern and text with other flags to isolate one rule: "*.c" matches
// "d/x.c" with flags 0 but not with glob_path_name, where a star stops at the slash. Unfinished
// syntax stands for itself: "[a-" matches the text "[a-" and not "a".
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

TEST(glob, matches_the_table) {
    // A failed EXPECT_EQ does not end the loop, so one run reports all the wrong rows, each with
    // its pattern, text and flags.
    for (const glob_case& c : glob_cases)
        EXPECT_EQ(match_glob(c.pattern, c.text, c.flags, 64), c.expected)
            << "pattern '" << c.pattern << "' text '" << c.text << "' flags " << c.flags;
}

TEST(glob, depth_budget_stops_deep_recursion) {
    std::string pattern;
    for (int i = 0; i < 70; ++i)
        pattern += "*x";
    // 200 characters are plenty for the 70 that the pattern needs, so a result other than
    // glob_match can come only from the budget.
    const std::string text(200, 'x');
    EXPECT_EQ(match_glob(pattern.c_str(), text.c_str(), 0, 64), glob_too_deep);
    EXPECT_EQ(match_glob(pattern.c_str(), text.c_str(), 0, 1000), glob_match);
    // Even a pattern without a star uses one level, for the first call itself, so a budget of 0
    // fails at once.
    EXPECT_EQ(match_glob("a", "a", 0, 0), glob_too_deep);
    // 63 nested stars still fit in a budget of 64.
    std::string shallow;
    // The first call and 63 stars make 64 levels, exactly the budget; the 70 stars above would
    // need 71.
    for (int i = 0; i < 63; ++i)
        shallow += "*x";
    EXPECT_EQ(match_glob(shallow.c_str(), text.c_str(), 0, 64), glob_match);
}
