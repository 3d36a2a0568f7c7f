// The single-pattern API and the matcher's edge cases, on both compile paths, in UTF-8 and UTF-32.
#include "text/regex/program/fast_regex.h"

#include "core/text/unicode.h"
#include "text/regex/graph/regex_context.h"
#include "text/regex/match/run_program.h"
#include "text/regex/parse/regex_parser.h"
#include "text/regex/support/regex_search.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Runs tables of pattern, text and expected result through the single-pattern API, then tests that
// need more than a table. check_cases sends each row through run_case under both flag values, as
// UTF-8 and by default also as UTF-32; run_case compiles a fresh regex and gets the search result
// back as a string, so a row is checked by one comparison. Other tests read the compiled object
// itself: its start filter, literal, slot count and program. Two tests measure how the global
// parse cache grows, so they compare with a size taken before their own compiles.
constexpr uint32_t both_paths[] = {regex_compile_direct, 0};

struct search_case {
    const char* pattern;
    std::string_view text;
    // The match as "start-end", then "|" and one span per group, with "-" for a group that took no
    // part: "0-1|-|0-1". "none" stands for no match. Offsets are bytes from the start of text, in
    // the UTF-32 runs too, so one expectation serves both encodings.
    const char* expected;
    // When set, text is the part of this context that is searched.
    size_t context_before = 0;
    std::string_view context_after = {};
};

// A failed compile is returned as text instead of asserted, so it shows up as a mismatch against
// the row's expectation, with the parser's message in it.
std::string run_case(const search_case& c, uint32_t flags, bool utf32) {
    fast_regex regex;
    regex_parse_error error;
    if (!regex.compile(c.pattern, flags, &error)) {
        return "compile error: " + error.message;
    }
    // Both views below point into this string, so it has to stay alive until the search has
    // returned its own string.
    std::string context =
        std::string(c.context_before, '\n') + std::string(c.text) + std::string(c.context_after);
    const std::string_view around(context);
    // The scan is cut out of the context's buffer and not copied from c.text, so the matcher can
    // look past the scan's ends. For text "a" with "b" after it, around is "ab" and scan is its
    // first byte.
    const std::string_view scan = around.substr(c.context_before, c.text.size());
    const std::string found =
        utf32 ? search_text_utf32(regex, scan, around) : search_text(regex, scan, around);
    return found;
}

// Pass utf32 as false for rows whose text is not valid UTF-8.
void check_cases(const std::vector<search_case>& cases, bool utf32 = true) {
    for (uint32_t flags : both_paths) {
        for (const search_case& c : cases) {
            // EXPECT lets the remaining rows run after a mismatch; the streamed text is then what
            // identifies the row and the compile path.
            EXPECT_EQ(run_case(c, flags, false), c.expected)
                << "pattern " << c.pattern << " text \"" << c.text << "\" flags " << flags;
            if (utf32) {
                EXPECT_EQ(run_case(c, flags, true), c.expected)
                    << "UTF-32: pattern " << c.pattern << " text \"" << c.text << "\" flags " << flags;
            }
        }
    }
}

// The earliest start wins first, and only among matches from that start does the pattern's order
// decide. "b|ab" on "ab" gives 0-2 because only the second branch can start at 0, while "a|ab"
// gives 0-1 although a longer match exists. In "(a|ab)(c|bcd)" on "abcd" the preferred "a" leaves
// "bcd" for the second group, hence 0-4|0-1|1-4.
TEST(fast_regex, priority_before_length_and_leftmost_before_priority) {
    check_cases({
        {"a|ab", "ab", "0-1"},
        {"ab|a", "ab", "0-2"},
        {"b|ab", "ab", "0-2"},
        {"a*", "aab", "0-2"},
        {"a*?", "aab", "0-0"},
        {"a+?", "aab", "0-1"},
        {"a??b", "aab", "1-3"},
        {"a*?b", "aab", "0-3"},
        {"x*", "ab", "0-0"},
        {"(?:ab|a)(?:bc|c)?", "abc", "0-3"},
        {"a{2,3}", "aaaa", "0-3"},
        {"a{2,3}?", "aaaa", "0-2"},
        {"[a-c]+d", "xxabcabd", "2-8"},
        {"(a|ab)(c|bcd)", "abcd", "0-4|0-1|1-4"},
        {"\\w+@\\w+", "mail: me@here.", "6-13"},
        {"é+", "aéé", "1-5"},
        {"[^a]", "aé", "1-3"},
        {"(?i)É", "xé", "1-3"},
    });
}

// Without a character to consume, the result is either 0-0 or none. Note that ^ fails here while
// \A holds, and that \b fails while \B holds.
TEST(fast_regex, empty_texts_run_only_the_end_step) {
    check_cases({
        {"", "", "0-0"},
        {"a*", "", "0-0"},
        {"a", "", "none"},
        {"\\A", "", "0-0"},
        {"$", "", "0-0"},
        {"\\z", "", "0-0"},
        {"\\Z", "", "0-0"},
        {"^", "", "none"},
        {"\\b", "", "none"},
        {"\\B", "", "0-0"},
    });
}

// $ and \z differ in which end they look at. With "b" following the scan "a", "a$" still matches
// at the scan's end, but "a\z" and "a\Z" do not, because the context goes on.
TEST(fast_regex, anchors_at_the_scan_and_context_ends) {
    check_cases({
        // ^ after a final line feed: not at the context's end, but inside a longer context.
        {"\\n^", "a\n", "none"},
        {"\\n^", "a\n", "1-2", 0, "b"},
        {"^b", "a\nb", "2-3"},
        {"$", "ab", "2-2"},
        {"a$", "a", "0-1", 0, "b"},
        {"a$", "a\nb", "0-1"},
        {"a\\z", "a", "none", 0, "b"},
        {"a\\Z", "a", "none", 0, "b"},
        {"a\\z", "a", "0-1"},
        {"\\Aé", "é", "0-2"},
        {"\\Ab", "ab", "none"},
        {"\\ba", "a", "0-1"},
        {"a\\b", "a", "0-1"},
        {"\\bé", "é", "0-2"},
        {"a\\B", "ab", "0-1"},
    });
    // A scan that starts after a line feed or a word character of its context.
    for (uint32_t flags : both_paths) {
        fast_regex caret;
        ASSERT_TRUE(caret.compile("^b", flags));
        fast_regex boundary;
        ASSERT_TRUE(boundary.compile("\\bb", flags));
        fast_regex start;
        ASSERT_TRUE(start.compile("\\Ab", flags));
        // The context's bytes are a, line feed, b, space, a, b. The scan at offset 2 therefore
        // follows a line feed and the scan at offset 5 follows a word character.
        const std::string context = "a\nb ab";
        const std::string_view around(context);
        // The result is 0-1 and not 2-3, since offsets count from the scan and not from the
        // context.
        EXPECT_EQ(search_text(caret, around.substr(2, 1), around), "0-1");
        EXPECT_EQ(search_text(caret, around.substr(5, 1), around), "none");
        EXPECT_EQ(search_text(boundary, around.substr(5, 1), around), "none");
        EXPECT_EQ(search_text(boundary, around.substr(2, 1), around), "0-1");
        // \A holds only at the start of the context, so starting a scan later in the text does not
        // satisfy it.
        EXPECT_EQ(search_text(start, around.substr(2, 1), around), "none");
    }
}

// At the scan end a negative lookahead holds without its body being tried. "a(?!)" shows it: the
// empty body would match anywhere, so the pattern fails on "ab", yet on "a" it gives 0-1. Groups
// set inside a positive lookahead are kept and may reach past the match, as in 0-1|0-3.
TEST(fast_regex, lookaheads_at_the_scan_end_do_not_run_their_bodies) {
    check_cases({
        {"a(?=b?)", "ab", "0-1"},
        {"a(?!b)", "a", "0-1"},
        {"a(?!)", "a", "0-1"},
        {"a(?!)", "ab", "none"},
        {"a(?!b)", "ab", "none"},
        {"a(?=b)b", "ab", "0-2"},
        {"x(?=y)z", "xyz", "none"},
        {"(?=(a+))a", "aaa", "0-1|0-3"},
        {"\\w+(?=\\()", "f(x)", "0-1"},
        {"(?=a)", "ba", "1-1"},
    });
    // A trailing lookahead on the graph path runs inline after marking the match end, so its body
    // may match empty at the scan end; the direct lowering runs every lookahead as a search.
    fast_regex direct;
    ASSERT_TRUE(direct.compile("a(?=b?)", regex_compile_direct));
    EXPECT_EQ(search_text(direct, "a"), "none");
    fast_regex graph;
    ASSERT_TRUE(graph.compile("a(?=b?)", 0));
    EXPECT_EQ(search_text(graph, "a"), "0-1");
}

// A later pass that does not enter a group leaves its earlier span in place: "(?:(a)|b)+" on "ab"
// keeps 0-1 after the pass that took "b". Groups inside a negative lookahead stay unset even when
// part of its body matched, as "(?!(a)c)ab" shows.
TEST(fast_regex, groups_report_their_last_iteration) {
    check_cases({
        {"(a)+", "aaa", "0-3|2-3"},
        {"(?:(a)|b)+", "ab", "0-2|0-1"},
        {"(a|b)*c", "abc", "0-3|1-2"},
        {"(a)|(b)", "b", "0-1|-|0-1"},
        {"(?!(a))b", "b", "0-1|-"},
        {"(?!(a)c)ab", "ab", "0-2|-"},
        {"((a)|b)+", "ab", "0-2|1-2|0-1"},
        {"(a*)+", "b", "0-0|0-0"},
        {"()", "", "0-0|0-0"},
    });
}

TEST(fast_regex, an_invalid_utf8_byte_is_one_unit_nothing_matches) {
    // Some literals are split because a hex escape takes in every hex digit after it, so "\xff"
    // directly followed by "b" would be read as one longer escape. In the last row \xf0 is skipped
    // alone and the three bytes after it decode as the euro sign, giving 1-4.
    check_cases(
        {
            {"foo", "x\xff foo", "3-6"},
            {"a", "ab\xff", "0-1"},
            {"a", "a\xff", "0-1"},
            {"a+",
             "\xff\xfe"
             "aab\xff",
             "2-4"},
            {"ab",
             "a\xff"
             "b",
             "none"},
            {"b",
             "a\xff"
             "b",
             "2-3"},
            {".", "\xff", "none"},
            {"[^a]",
             "\xff"
             "b",
             "1-2"},
            // A truncated character at the end is never part of a match.
            {"a.", "a\xe2\x82", "none"},
            {"a.*", "ab\xe2\x82", "0-2"},
            // Each byte of a broken sequence is skipped alone; what follows still decodes.
            {"\u20ac", "\xf0\xe2\x82\xac", "1-4"},
        },
        false);
}

TEST(fast_regex, start_filters_name_the_characters_that_can_begin_a_match) {
    // Returns the printable ASCII characters the filter lets through, in code order, or "all" when
    // the filter is off.
    const auto starts = [](const char* pattern, uint32_t flags) {
        fast_regex regex;
        // EXPECT is needed here because ASSERT can only be used in functions that return void.
        EXPECT_TRUE(regex.compile(pattern, flags)) << pattern;
        std::string out = regex.start.active ? "" : "all";
        for (uint32_t c = 32; c < 127 && regex.start.active; ++c) {
            out += regex.start.may_start(c) ? std::string(1, static_cast<char>(c)) : "";
        }
        return out;
    };
    for (uint32_t flags : both_paths) {
        // \b consumes nothing, so the filter comes from the character after it.
        EXPECT_EQ(starts("\\bconst(?:expr)?", flags), "c");
        EXPECT_EQ(starts("(?:x|[a-c])+|\\d", flags), "0123456789abcx");
        // The group may be skipped, so "b" can begin a match as well as "a".
        EXPECT_EQ(starts("(a)?b", flags), "ab");
        // A pattern that can match empty may match in front of whatever character comes next, so
        // no character can be ruled out.
        EXPECT_EQ(starts("a?", flags), "all");
        EXPECT_EQ(starts("(?=a)a", flags), "all");
    }
    // Skipping keeps the character before the match for \b and ^.
    check_cases({
        {"\\bc", "ab c", "3-4"},
        {"\\Bc", "ab c bc", "6-7"},
        {"^c", "ab\nc", "3-4"},
        {"(?:é|x)y", "ééy", "2-5"},
    });
}

TEST(fast_regex, empty_programs_match_nothing_and_leave_outputs_alone) {
    fast_regex regex;
    // These pointers serve as markers: if a failed match wrote to the span, the check on "x" below
    // would notice.
    regex_span span{"x", "y"};
    std::vector<regex_span> groups(2, span);
    // A regex that was never compiled reports no match even on empty text, unlike a compiled "x*",
    // which returns 0 there.
    EXPECT_EQ(regex.match("", &span), -1);
    EXPECT_FALSE(regex.match_captures("abc", &span, &groups));
    EXPECT_STREQ(span.first, "x");
    EXPECT_EQ(groups.size(), 2u);

    fast_regex broken;
    regex_parse_error error;
    EXPECT_FALSE(broken.compile("a(b", 0, &error));
    EXPECT_FALSE(error.message.empty());
    EXPECT_FALSE(broken.compile("\xff", 0, &error));
    EXPECT_EQ(error.message, "Invalid UTF-8");
    // The same object has failed to compile twice by now, and neither attempt may leave
    // instructions behind.
    EXPECT_TRUE(broken.program.code.empty());
}

TEST(fast_regex, match_reports_the_byte_offset_of_the_leftmost_match) {
    for (uint32_t flags : both_paths) {
        fast_regex regex;
        ASSERT_TRUE(regex.compile("é|b", flags));
        regex_span span{};
        const std::string text = "xxbé";
        // "b" wins at byte 2 although "é" is the first alternative, because it starts earlier in
        // the text.
        EXPECT_EQ(regex.match(text, &span), 2);
        // The span points into the caller's text, so that text must outlive any use of the span.
        EXPECT_EQ(span.first, text.data() + 2);
        EXPECT_EQ(span.second, text.data() + 3);
        EXPECT_EQ(regex.match("xyz"), -1);
        fast_regex empty;
        ASSERT_TRUE(empty.compile("x*", flags));
        // An empty match at the start returns 0, so callers have to compare with -1 or test for >=
        // 0, not for a nonzero value.
        EXPECT_EQ(empty.match(""), 0);
    }
}

TEST(fast_regex, failed_compiles_leave_the_program_empty_and_stay_parsed) {
    // Unrolled, this is 999 * 999 * 999 = 997,002,999 copies of "a". It parses to a small tree,
    // and the size limit is met only when the graph path expands it.
    const std::string huge = "(?:(?:a{999}){999}){999}";
    const size_t before = global_regex_context().parses.size();
    for (int i = 0; i < 2; ++i) {
        fast_regex regex;
        regex_parse_error error;
        EXPECT_FALSE(regex.compile(huge, 0, &error));
        EXPECT_EQ(error.message, "Pattern too large");
        EXPECT_TRUE(regex.program.code.empty());
        EXPECT_EQ(regex.match("aaa"), -1);
    }
    // Two failed compiles add one entry: the tree is cached although no program came of it, and
    // the second round reuses it. This needs a pattern that nothing earlier in the process has
    // parsed.
    EXPECT_EQ(global_regex_context().parses.size(), before + 1);
}

TEST(fast_regex, long_flat_patterns_compile_past_the_graph_depth) {
    // A 100 KB fixed text and thousands of groups in a row nest no deeper than one level.
    const std::string literal = std::string(100'000 - 1, 'a') + "b";
    fast_regex fixed;
    ASSERT_TRUE(fixed.compile(literal, 0));
    EXPECT_EQ(fixed.literal, literal);
    // The pattern is 99,999 times "a" and then "b". From offset 0 the text still has an "a" where
    // the "b" is due, so the match starts at 1.
    EXPECT_EQ(fixed.match(std::string(100'000, 'a') + "b"), 1);
    EXPECT_EQ(fixed.match(std::string(100'000, 'a')), -1);

    std::string groups;
    for (int i = 0; i < 3000; ++i) {
        groups += "(a)";
    }
    fast_regex many;
    regex_parse_error error;
    ASSERT_TRUE(many.compile("x" + groups + "b", 0, &error)) << error.message;
    const std::string text = "xx" + std::string(3000, 'a') + "b";
    const std::string found = search_text(many, text);
    // Only the match and the last of the 3000 groups are compared. The text is two "x", then "a"
    // at offsets 2 to 3001, then "b", so the match is 1-3003 and the last group 3001-3002.
    EXPECT_EQ(found.substr(0, found.find('|')), "1-3003");
    EXPECT_EQ(found.substr(found.rfind('|')), "|3001-3002");
}

// An escaped character counts as fixed text, and the literal holds it without its backslash:
// "a\.b" gives "a.b". The euro sign is kept as its UTF-8 bytes.
TEST(fast_regex, fixed_texts_are_found_as_bytes_and_other_programs_are_not) {
    const struct {
        const char* pattern;
        const char* literal;
    } cases[] = {
        {"abc", "abc"},
        {"\xe2\x82\xac"
         "1",
         "\xe2\x82\xac"
         "1"},
        {"a\\.b", "a.b"},
        {"ab?", ""},
        {"(ab)", ""},
        {"^ab", ""},
        {"a|b", ""},
        {"(?i)ab", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        for (uint32_t flags : both_paths) {
            fast_regex regex;
            ASSERT_TRUE(regex.compile(c.pattern, flags)) << c.pattern;
            EXPECT_EQ(regex.literal, c.literal) << c.pattern << " flags " << flags;
        }
    }
}

TEST(fast_regex, the_parse_cache_finds_trees_after_growing) {
    regex_context& context = global_regex_context();
    const size_t before = context.parses.size();
    std::vector<std::string> patterns;
    for (int i = 0; i < 40; ++i) {
        patterns.push_back("cache" + std::to_string(i) + "(y)+");
    }
    for (const std::string& p : patterns) {
        fast_regex regex;
        ASSERT_TRUE(regex.compile(p, 0));
    }
    EXPECT_EQ(context.parses.size(), before + patterns.size());
    // Makes sure the table has grown, since the lookups below are meant to find trees that were
    // inserted before it did.
    EXPECT_GT(context.parses.capacity(), 8u);
    for (const std::string& p : patterns) {
        for (uint32_t flags : both_paths) {
            fast_regex regex;
            ASSERT_TRUE(regex.compile(p, flags));
            // A group takes two slots, one for its start and one for its end.
            EXPECT_EQ(regex.slot_count, 2u);
            // Dropping the last four characters, "(y)+", leaves the fixed part, so the text is for
            // example "xcache10yy". If the cache returned the tree of "cache1" for "cache10", this
            // match would fail.
            EXPECT_EQ(regex.match("x" + p.substr(0, p.size() - 4) + "yy"), 1) << p;
        }
    }
    // Compiling the same patterns on both paths adds nothing, so the two paths share one cached
    // tree per pattern.
    EXPECT_EQ(context.parses.size(), before + patterns.size());
}

// Matches that start past 65535 capture records keep their groups: the log's links are 32-bit.
TEST(fast_regex, groups_stay_right_beyond_65535_capture_records) {
    for (uint32_t flags : both_paths) {
        fast_regex regex;
        ASSERT_TRUE(regex.compile("(?:(a)|b)+c", flags));
        // Each "a" is one pass through the group, which takes the count past 65535. The final "b"
        // does not enter the group, so it keeps the last "a" at 69999-70000.
        std::string text(70000, 'a');
        text += "bc";
        EXPECT_EQ(search_text(regex, text), "0-70002|69999-70000");
    }
}

TEST(fast_regex, callers_variable_reference_pattern_by_direct_lowering) {
    fast_regex regex;
    ASSERT_TRUE(regex.compile("\\{\\{([A-Za-z_][A-Za-z_0-9]*)\\}\\}", regex_compile_direct));
    EXPECT_EQ(regex.slot_count, 2u);
    // The first pair of braces fails on the space before "no", so the leftmost match is
    // "{{name_1}}", ahead of "{{other}}".
    const std::string text = "x {{ no}} {{name_1}} {{other}}";
    regex_span span{};
    std::vector<regex_span> groups;
    ASSERT_TRUE(regex.match_captures(text, &span, &groups));
    EXPECT_EQ(std::string(span.first, span.second), "{{name_1}}");
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(std::string(groups[0].first, groups[0].second), "name_1");
    // Neither candidate has a valid name: one begins with a digit and the other is empty.
    EXPECT_FALSE(regex.match_captures("{{1x}} {{}}", &span, &groups));
}

// The remote-name check: a name is accepted only when the pattern finds nothing in it. The "{"
// after "@" is a literal, not a repeat.
TEST(fast_regex, callers_remote_name_pattern_on_the_graph_path) {
    fast_regex regex;
    ASSERT_TRUE(
        regex.compile(R"((\\|\.$|\.\.|\/\.|@{|\/\/|\/$|^\/|\?|\*|\[| |\~|\^|\:|[\x00-\x20]|\x7f))", 0));
    // "a{b" and "@" are accepted because only the two characters "@{" together are refused.
    for (const char* name : {"origin", "my-fork", "team/upstream", "a@b", "x_y", "v1.2", "ü", "a{b", "@"}) {
        EXPECT_EQ(regex.match(name), -1) << name;
    }
    for (const char* name : {"a..b", "a/", "/a", "a b", "a:b", "a@{b", "a.", "back\\slash", "a/.b", "a//b",
                             "q?", "st*r", "br[acket", "til~de", "ca^ret", "tab\tname", "del\x7f", "\x01"}) {
        // The names are hit at different offsets, so only the fact of a match is checked.
        EXPECT_GE(regex.match(name), 0) << name;
    }
}

TEST(fast_regex, concurrent_compiles_share_the_global_context) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                fast_regex regex;
                // i % 7 yields seven patterns per thread, so most of the 50 compiles repeat an
                // earlier pattern. As 7 is odd, each of them is compiled on both paths.
                const std::string p = "(thread" + std::to_string(t) + "x" + std::to_string(i % 7) + ")+|z";
                // A failing ASSERT returns from this lambda only, so it ends this thread's loop
                // and not the test.
                ASSERT_TRUE(regex.compile(p, i % 2 == 0 ? 0 : regex_compile_direct));
                EXPECT_EQ(regex.match("zz"), 0);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

} // namespace
