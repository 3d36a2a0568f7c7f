// Compiling gitignore-style lines into patterns and testing paths against them.
#include "ostrel/patterns/path_pattern.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;

namespace {

// Compiles pattern lines with path_pattern::parse and compares the fields with a table, then tries
// compiled patterns on paths. A path is first cut by split_file_name, and matches then updates a
// running state in place. Because the state is carried from one pattern to the next, a later
// pattern can overrule an earlier one. The helpers compile and test_path cover the simple case of
// one line and one path.
struct compile_case {
    const char* line;
    // Folder the line belongs to. It is put before a line with a leading slash: "/foo" in "sub"
    // becomes "sub/foo", while "foo" stays "foo" and can match at any depth.
    const char* base;
    bool ignore_case;
    // When set, "/src/x" keeps its slash in the text; otherwise the slash is removed and shows
    // only in anchored.
    bool keep_leading_slash;
    // False for lines that compile to nothing, such as comments, blank lines and a lone "!", "/"
    // or backslash. The columns after it are then not compared.
    bool yields;
    const char* text;
    pattern_kind kind;
    bool negated;
    bool directory_only;
    bool anchored;
};

// In the table, plain text compiles to exact ("foo"), one leading star with plain text after it to
// suffix ("*.txt"), and other wildcards or an escape to glob ("*.[ch]", "\#x").
constexpr auto G = pattern_kind::glob;
constexpr auto E = pattern_kind::exact;
constexpr auto S = pattern_kind::suffix;

// Runs of stars shrink to one inside a component ("a***b" gives "a*b"), but a "**" that fills a
// component stays, since it spans directories. Trailing blanks and line ends go unless escaped,
// while leading blanks are part of the name. One trailing slash is taken off and sets
// directory_only; in "a//" the second slash remains, and as a slash inside the text it anchors the
// pattern.
const compile_case compile_cases[] = {
    {"#x", "", false, false, false, "", E, false, false, false},
    {"\\#x", "", false, false, true, "\\#x", G, false, false, false},
    {"!#x", "", false, false, true, "#x", E, true, false, false},
    {"!", "", false, false, false, "", E, false, false, false},
    {"/", "", false, false, false, "", E, false, false, false},
    {"\\", "", false, false, false, "", E, false, false, false},
    {"   ", "", false, false, false, "", E, false, false, false},
    {"", "", false, false, false, "", E, false, false, false},
    {"\n", "", false, false, false, "", E, false, false, false},
    {"foo/", "", false, false, true, "foo", E, false, true, false},
    {"/foo", "sub", false, false, true, "sub/foo", E, false, false, true},
    {"foo", "sub", false, false, true, "foo", E, false, false, false},
    {"doc/*.txt", "", false, false, true, "doc/*.txt", G, false, false, true},
    {"*.txt", "", false, false, true, "*.txt", S, false, false, false},
    {"*", "", false, false, true, "*", S, false, false, false},
    {"a*", "", false, false, true, "a*", G, false, false, false},
    {"foo\\ ", "", false, false, true, "foo\\ ", G, false, false, false},
    {"foo ", "", false, false, true, "foo", E, false, false, false},
    {"foo \r\n", "", false, false, true, "foo", E, false, false, false},
    {"  foo", "", false, false, true, "  foo", E, false, false, false},
    {"Build/", "", true, false, true, "build", E, false, true, false},
    {"/src/x", "", false, true, true, "/src/x", E, false, false, true},
    {"***", "", false, false, true, "**", G, false, false, false},
    {"a***b", "", false, false, true, "a*b", G, false, false, false},
    {"**/x", "", false, false, true, "**/x", G, false, false, true},
    {"x/**", "", false, false, true, "x/**", G, false, false, true},
    {"a**", "", false, false, true, "a*", G, false, false, false},
    {"a//", "", false, false, true, "a/", E, false, true, true},
    {"*.[ch]", "", false, false, true, "*.[ch]", G, false, false, false},
    {"!/*.o", "dir", false, false, true, "dir/*.o", G, true, false, true},
    {"a/*b*", "", false, false, true, "a/*b*", G, false, false, true},
    {"*\\**", "", false, false, true, "*\\**", G, false, false, false},
};

// The state is a copy, so the caller sees just the returned bool. A negated result counts as
// false, like no match.
bool test_path(const path_pattern& pattern, const std::string& path, bool is_directory,
               pattern_match state = pattern_match::none) {
    pattern.matches(split_file_name(path), is_directory, state);
    return state == pattern_match::matched;
}

// ASSERT macros return without a value and cannot be used in a function that returns one. After a
// recorded failure value_or therefore hands back a default pattern, and the caller's table runs
// on.
path_pattern compile(const char* line, const char* base = "", bool ignore_case = false) {
    auto pattern = path_pattern::parse(line, base, ignore_case, false);
    EXPECT_TRUE(pattern.has_value()) << line;
    return pattern.value_or(path_pattern{});
}

} // namespace

TEST(path_pattern, compiles_lines) {
    for (const compile_case& c : compile_cases) {
        auto pattern = path_pattern::parse(c.line, c.base, c.ignore_case, c.keep_leading_slash);
        ASSERT_EQ(pattern.has_value(), c.yields) << "line '" << c.line << "'";
        // Reached without a pattern only when the row expects none, as the ASSERT above ends the
        // test on a mismatch.
        if (!pattern)
            continue;
        EXPECT_EQ(pattern->text, c.text) << c.line;
        EXPECT_EQ(pattern->kind, c.kind) << c.line;
        EXPECT_EQ(pattern->negated, c.negated) << c.line;
        EXPECT_EQ(pattern->directory_only, c.directory_only) << c.line;
        EXPECT_EQ(pattern->anchored, c.anchored) << c.line;
    }
}

TEST(path_pattern, matches_paths) {
    struct match_case {
        const char* line;
        const char* base;
        const char* path;
        bool is_directory;
        bool expected;
    };
    const match_case cases[] = {
        {"foo/", "", "foo", true, true},
        {"foo/", "", "a/b/foo", true, true},
        {"foo/", "", "foo", false, false},
        {"/foo", "sub", "sub/foo", false, true},
        {"/foo", "sub", "foo", false, false},
        {"/foo", "sub", "sub/x/foo", false, false},
        {"foo", "sub", "sub/x/foo", false, true},
        {"doc/*.txt", "", "doc/a.txt", false, true},
        {"doc/*.txt", "", "doc/x/a.txt", false, false},
        {"**/a.txt", "", "a.txt", false, true},
        {"**/a.txt", "", "x/y/a.txt", false, true},
        {"*.txt", "", ".txt", false, true},
        {"*.txt", "", "dir/notes.txt", false, true},
        {"*.txt", "", "txt", false, false},
        {"*", "", "anything/at/all", false, true},
        {"a*", "", "x/abc", false, true},
        {"a*", "", "x/bac", false, false},
        {"\\#x", "", "d/#x", false, true},
        {"foo\\ ", "", "foo ", false, true},
        {"foo\\ ", "", "foo", false, false},
        {"x/**", "", "x/a/b", false, true},
        {"x/**", "", "x", true, false},
        {"*.[ch]", "", "src/main.c", false, true},
        {"*.[ch]", "", "src/main.o", false, false},
    };
    for (const match_case& c : cases)
        EXPECT_EQ(test_path(compile(c.line, c.base), c.path, c.is_directory), c.expected)
            << "line '" << c.line << "' base '" << c.base << "' path '" << c.path << "'";
}

// The order of the calls matters: "*.log" turns none into matched, and "!keep.log" then turns
// matched into negated.
TEST(path_pattern, last_matching_pattern_decides) {
    const path_pattern logs = compile("*.log");
    const path_pattern keep = compile("!keep.log");
    pattern_match state = pattern_match::none;
    const std::string kept = "keep.log";
    logs.matches(split_file_name(kept), false, state);
    EXPECT_EQ(state, pattern_match::matched);
    keep.matches(split_file_name(kept), false, state);
    EXPECT_EQ(state, pattern_match::negated);

    // A pattern that cannot change whether the path ends up matched returns at once.
    pattern_match already_clear = pattern_match::none;
    // The name fits the pattern, yet the state stays none and does not become negated: there is no
    // earlier match to take back.
    keep.matches(split_file_name(kept), false, already_clear);
    EXPECT_EQ(already_clear, pattern_match::none);
    pattern_match already_set = pattern_match::matched;
    const std::string other = "other.txt";
    // "other.txt" does not fit "*.log", and a miss must leave an earlier match as it was.
    logs.matches(split_file_name(other), false, already_set);
    EXPECT_EQ(already_set, pattern_match::matched);
}

// Parsing lowers "Build" to "build" once, and matching then compares bytes as they are. A path
// that still has its capital letter does not match.
TEST(path_pattern, ignore_case_lowers_the_pattern_only) {
    const path_pattern build = compile("Build/", "", true);
    EXPECT_TRUE(test_path(build, "build", true));
    EXPECT_FALSE(test_path(build, "Build", true)) << "callers supply lower-cased paths";
}

TEST(path_pattern, split_file_name_finds_the_last_component) {
    const std::string nested = "a/b/c.txt";
    const match_path path = split_file_name(nested);
    // Compares addresses, not characters: the result points into the caller's string, which must
    // outlive it.
    EXPECT_EQ(path.path, nested.c_str());
    EXPECT_STREQ(path.name, "c.txt");
    EXPECT_EQ(path.length, nested.size());
    const std::string flat = "c.txt";
    // Without a slash the name is the whole path, so it starts at the same address.
    EXPECT_EQ(split_file_name(flat).name, flat.c_str());
}
