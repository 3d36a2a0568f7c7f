// Required text: what the analysis claims every match holds, and searches that skip to it giving
// Oniguruma's results where the skip lands next to word characters, line starts and broken UTF-8.
#include "text/regex/program/required_text.h"

#include "core/codec/byte_stream.h"
#include "text/regex/program/fast_regex.h"
#include "text/regex/support/oniguruma_oracle.h"
#include "text/regex/support/regex_search.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(required_text, prefix_and_inner_text_of_compiled_patterns) {
    struct row {
        const char* pattern;
        const char* prefix;
        const char* inner;
    };
    const row rows[] = {
        {R"(\bconstexpr\s+size_t\s+\w+\s*=\s*0x)", "constexpr", "constexpr"},
        {R"((?:unsigned|signed)\s+__int128)", "", "__int128"},
        {R"(\b(?:while|switch)\s*\(\s*true\s*\)\s*;)", "", "true"},
        {R"(^\s*#\s*include)", "", "include"},
        // A trailing lookahead's text lies past the match end.
        {"ab(?=cd)", "ab", "ab"},
        {"é+x", "é", "é"},
        // Optional or alternative text is never required.
        {"a|ab", "a", "a"},
        {"a|b", "", ""},
        {"(?:abc)?d", "", ""},
        {"x(?:abc)*", "x", "x"},
        {"(?i)abc", "", ""},
        {"[A-Z]{6}\\d{3}", "", ""},
        // A lookahead's body may look past the match; a negative one is never consumed.
        {"(?!foo)\\w+bar", "", "bar"},
        {"(?=foo)\\w+", "", ""},
    };
    for (const row& r : rows) {
        fast_regex regex;
        ASSERT_TRUE(regex.compile(r.pattern, 0)) << r.pattern;
        EXPECT_EQ(regex.required.prefix, r.prefix) << r.pattern;
        EXPECT_EQ(regex.required.inner, r.inner) << r.pattern;
    }
}

TEST(required_text, a_stored_pattern_reads_back_its_required_text) {
    fast_regex regex;
    ASSERT_TRUE(regex.compile(R"(\bint\s+(\w+)\s*=)", 0));
    binary_output_stream out;
    regex.write(out);
    binary_input_stream in(out.data(), out.data() + out.size());
    fast_regex read;
    ASSERT_TRUE(read.read(in).ok());
    EXPECT_EQ(read.required.prefix, "int");
    EXPECT_EQ(search_text(read, "print int  x = 1"), search_text(regex, "print int  x = 1"));
}

TEST(required_text, searches_that_skip_to_required_text_agree_with_oniguruma) {
    struct row {
        const char* pattern;
        const char* text;
    };
    const row rows[] = {
        // The first occurrences sit inside words, so the boundary must be judged at each skip.
        {R"(\bconstexpr\s+size_t\s+\w+\s*=\s*0x)",
         "xconstexpr size_t a = 0x1; constexpr size_t\tb=0; constexpr  size_t c = 0x2"},
        {R"(\bint\b)", "print integer int"},
        {R"(\Bint)", "int print"},
        {R"(^abc)", "xabc\nabc"},
        {R"(^abc)", "abcabc"},
        // After a multi-byte character and after broken UTF-8.
        {R"(\bfoo)", "é\xe2\x82foo éfoo"},
        {R"(\bfoo)", "\xff\xfefoo"},
        {"(?:unsigned|signed)\\s+__int128", "signed int; unsigned  __int128 x;"},
        {"(?:unsigned|signed)\\s+__int128", "signed long"},
        {"ab(?=cd)", "abab abcd"},
        {"aab", "aaab"},
        {"(a)(b)c", "abab abc"},
    };
    for (const row& r : rows) {
        for (const uint32_t flags : {0u, regex_compile_direct}) {
            fast_regex regex;
            ASSERT_TRUE(regex.compile(r.pattern, flags)) << r.pattern;
            EXPECT_EQ(search_text(regex, r.text), oniguruma_search(r.pattern, r.text))
                << r.pattern << " in " << r.text << " flags " << flags;
        }
    }
}

TEST(required_text, text_found_outside_the_scan_does_not_match) {
    fast_regex regex;
    ASSERT_TRUE(regex.compile(R"(\bfoo\b)", 0));
    const std::string context = "foo bar foo";
    // The scan ends inside the second "foo" and starts after the first.
    const std::string_view scan(context.data() + 1, 9);
    EXPECT_EQ(search_text(regex, scan, context), "none");
    // A boundary before the scan is judged from the context: "oo" is not at a word start.
    const std::string_view tail(context.data() + 9, 2);
    fast_regex oo;
    ASSERT_TRUE(oo.compile(R"(\boo)", 0));
    EXPECT_EQ(search_text(oo, tail, context), "none");
    const std::string_view last(context.data() + 8, 3);
    EXPECT_EQ(search_text(regex, last, context), "0-3");
}

} // namespace
