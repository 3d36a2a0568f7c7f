// File-name patterns: classification, the wildcard matcher, path pairs and include/exclude filters.
#include "core/fs/file_pattern.h"
#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

namespace {

TEST(make_file_pattern, classifies_suffix_name_and_path_patterns) {
    struct case_ {
        const char* text;
        file_pattern_kind kind;
    };
    const case_ cases[] = {
        {"*.txt", file_pattern_suffix}, {"*.t?t", file_pattern_name}, {"*", file_pattern_name},
        {"*.*", file_pattern_name},     {"a/b", file_pattern_path},   {"*/x", file_pattern_path},
        {"", file_pattern_name},        {"name", file_pattern_name},  {"x*", file_pattern_name},
    };
    for (const case_& c : cases) {
        EXPECT_EQ(make_file_pattern(c.text).kind, c.kind) << c.text;
    }
    // An empty pattern counts as a name pattern, yet it matches every name instead of only an
    // empty one.
    EXPECT_TRUE(make_file_pattern("").matches("anything"));
}

TEST(wildcard_match, table) {
    struct case_ {
        const char* pattern;
        const char* subject;
        bool leading_directory;
        bool expected;
    };
    // Several rows need the matcher to retry a '*': in "*x*y" against "axbxy" the first star takes
    // "a" and the second "bx". In "aXcYb" the only 'c' stands before the 'b', so "a*b*c" fails
    // however the stars are stretched.
    const case_ cases[] = {
        {"", "anything", false, true},
        {"a?c", "abc", false, true},
        {"a?c",
         "a\xC3\xA9"
         "c",
         false, true}, // '?' takes the whole two-byte character
        {"a?c", "ac", false, false},
        {"?", "", false, false},
        {"*", "", false, true},
        {"a*", "a", false, true},
        {"*.c", "a.cpp", false, false},
        {"*.c", "x.c", false, true},
        {"*x*y", "axbxy", false, true},
        {"a*b*c", "aXbYc", false, true},
        {"a*b*c", "aXcYb", false, false},
        {"ab", "abc", false, false},
        {"ab*", "abc", false, true},
        {"*a", "bca", false, true},
        {"a*c", "a/b/c", false, true}, // '*' matches '/' too
        {"*.TXT", "notes.txt", false, true},
        {"README", "readme", false, true},
        {"\xC3\x89", "\xC3\xA9", false, false}, // only ASCII letters fold
        {"?.txt", "\xC3\xA9.txt", false, true},
        {"*?", "\xC3\xA9", false, true},
        {"*x?", "ax\xC3\xA9", false, true}, // '?' at the end steps back over the whole character
        {"*x?", "a\xC3\xA9", false, false},
        {"*/src", "a/src/b", true, true},
        {"*/src", "a/src/b", false, false},
        {"*/src", "a/srcb", true, false},
        {"*/src", "a/src", true, true},
        {"src", "src/x", true, true},
        {"src", "srcx", true, false},
    };
    for (const case_& c : cases) {
        EXPECT_EQ(wildcard_match(c.pattern, c.subject, c.leading_directory), c.expected)
            << c.pattern << " against " << c.subject << (c.leading_directory ? " (leading directory)" : "");
    }
}

TEST(file_pattern, name_patterns_and_lists) {
    EXPECT_TRUE(make_file_pattern("*.TXT").matches("notes.txt")) << "a case-insensitive suffix";
    EXPECT_FALSE(make_file_pattern("*.txt").matches("notes.txt.bak"));
    EXPECT_FALSE(make_file_pattern("ab").matches("abc"));
    EXPECT_TRUE(make_file_pattern("ab*").matches("abc"));
    const std::vector<file_pattern> list = {make_file_pattern("*.c"), make_file_pattern("Makefile")};
    // Whole names fold ASCII case just as suffixes do, so "Makefile" accepts "makefile".
    EXPECT_TRUE(file_pattern_list_matches(list, "makefile"));
    EXPECT_TRUE(file_pattern_list_matches(list, "x.C"));
    EXPECT_FALSE(file_pattern_list_matches(list, "x.h"));
    // An empty list matches nothing, the opposite of an empty pattern. The filters below have to
    // treat an empty include list as a case of its own.
    EXPECT_FALSE(file_pattern_list_matches({}, "x.h"));
}

TEST(file_pattern, directory_and_name_pairs) {
    struct case_ {
        const char* pattern;
        const char* directory;
        const char* name;
        bool is_directory;
        bool expected;
    };
    const case_ cases[] = {
        {"src/", "build/src", "main.c", false, true}, // */src/* against build/src/main.c
        {"src/", "build", "src", true, true},         // */src with the leading-directory flag
        {"src/", "build/lib", "main.c", false, false},
        {"src/", "build", "srcs", true, false},
        {"src/*.c", "a/src", "x.c", false, true},
        {"src/*.c", "a/src", "x.h", false, false},
        {"/build/*.o", "/build", "x.o", false, true}, // matched against the whole text unchanged
        {"/build/*.o", "/a/build", "x.o", false, false},
        {"*.o", "any/where", "x.o", false, true}, // name patterns see the name alone
        {"x?", "dir", "xy", true, true},
    };
    // Both buffers serve all the cases in turn, so text left by one case must not affect the next.
    inline_buffer pattern_scratch;
    inline_buffer subject_scratch;
    for (const case_& c : cases) {
        EXPECT_EQ(file_pattern_matches_path(make_file_pattern(c.pattern), c.name, c.directory, c.is_directory,
                                            pattern_scratch, subject_scratch),
                  c.expected)
            << c.pattern << " against " << c.directory << " + " << c.name
            << (c.is_directory ? " (directory)" : "");
    }
    // The name comes before the directory in these calls. Both are plain text, so swapped
    // arguments would still compile.
    const std::vector<file_pattern> list = {make_file_pattern("*.md"), make_file_pattern("docs/")};
    EXPECT_TRUE(file_pattern_list_matches_path(list, "guide.txt", "repo/docs"));
    EXPECT_TRUE(file_pattern_list_matches_dir(list, "docs", "repo"));
    EXPECT_FALSE(file_pattern_list_matches_path(list, "docs", "repo")) << "a file named docs is no directory";
}

// An empty include list lets through whatever is not excluded; once it has an entry, a name must
// match it and also escape the exclude list.
TEST(file_pattern_filter, include_and_exclude_lists) {
    file_pattern_filter filter;
    filter.exclude = {make_file_pattern("*.o")};
    EXPECT_TRUE(file_pattern_filter_matches(filter, "main.c"));
    EXPECT_FALSE(file_pattern_filter_matches(filter, "main.o"));
    filter.include = {make_file_pattern("*.c")};
    // "readme" is on neither list. It is refused only because the include list is no longer empty.
    EXPECT_FALSE(file_pattern_filter_matches(filter, "readme"));
    EXPECT_TRUE(file_pattern_filter_matches(filter, "main.c"));

    file_pattern_filter paths;
    paths.include = {make_file_pattern("src/")};
    paths.exclude = {make_file_pattern("generated/")};
    EXPECT_TRUE(file_pattern_filter_matches_path(paths, "a.c", "x/src"));
    // x/src/generated/a.c lies below src and so meets the include list, but it also lies below
    // generated, and the exclusion wins.
    EXPECT_FALSE(file_pattern_filter_matches_path(paths, "a.c", "x/src/generated"));
    EXPECT_FALSE(file_pattern_filter_matches_path(paths, "a.c", "x/lib"));
    EXPECT_TRUE(file_pattern_filter_matches_dir(paths, "src", "x"));
    EXPECT_FALSE(file_pattern_filter_matches_dir(paths, "lib", "x"));
}

TEST(file_pattern, equality_prefix_and_anchoring) {
    EXPECT_EQ(make_file_pattern("*.c"), make_file_pattern("*.c"));
    // Equality compares the text exactly, although both patterns match the same names.
    EXPECT_NE(make_file_pattern("*.c"), make_file_pattern("*.C"));
    // Built by hand, because make_file_pattern derives the kind from the text and would make both
    // of these name patterns.
    EXPECT_NE((file_pattern{"a", file_pattern_name}), (file_pattern{"a", file_pattern_path}));
    file_pattern_filter a;
    a.include = {make_file_pattern("*.c")};
    file_pattern_filter b = a;
    EXPECT_EQ(a, b);
    b.exclude.push_back(make_file_pattern("x"));
    EXPECT_NE(a, b);

    // The prefix is the text before the first wildcard, and the whole text when there is none.
    EXPECT_EQ(file_pattern_literal_prefix(make_file_pattern("src/*.c")).to_string(), "src/");
    EXPECT_EQ(file_pattern_literal_prefix(make_file_pattern("abc")).to_string(), "abc");
    EXPECT_EQ(file_pattern_literal_prefix(make_file_pattern("a?c")).to_string(), "a");

    // Only a double slash is anchored: the first '/' gives way to the base, so "//x" becomes
    // "/base" plus "/x". The list is changed in place, and its other entries stay as they are.
    std::vector<std::string> patterns = {"//x", "/y", "z", "//"};
    file_pattern_list_anchor(patterns, "/base");
    EXPECT_EQ(patterns, (std::vector<std::string>{"/base/x", "/y", "z", "/base/"}));
}

} // namespace
