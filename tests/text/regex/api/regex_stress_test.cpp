// Seeded random patterns, valid or not, parsed, compiled both ways and as sets, and searched over
// random texts with invalid UTF-8: nothing may crash, hang or report a match outside the text.
#include "text/regex/api/fast_regex_set.h"
#include "text/regex/match/match_scratch.h"
#include "text/regex/parse/regex_parser.h"
#include "text/regex/program/fast_regex.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Builds random patterns from these pieces and random texts from another list, and checks
// properties that hold whatever the input. The pieces include unpaired brackets, a lone backslash
// and an invalid byte, so many patterns fail to compile, and a failed one must then have an empty
// program. Spans that are reported must lie inside the text and the number of groups must fit the
// pattern. Seeds are fixed, so a failure repeats, and one scratch serves all searches of a random
// test. The last test covers repeats whose expansion is huge.
const char* const pattern_pieces[] = {
    "a",           "b",    "é",      "\\n",    ".",    "(?m:.)", "[a-c]",   "[^b]", "[[:alpha:]&&[^x]]",
    "\\w",         "\\W",  "\\s",    "\\d",    "\\h",  "\\p{L}", "\\P{Nd}", "^",    "$",
    "\\A",         "\\z",  "\\b",    "\\B",    "(",    ")",      "(?:",     "(?=",  "(?!",
    "(?i:",        "|",    "?",      "*",      "+",    "??",     "*?",      "+?",   "{2}",
    "{0,3}",       "{2,}", "{1,2}?", "{0}",    "\\",   "[",      "]",       "{",    "}",
    "\\x{10FFFF}", "(?i)", "\\1",    "(?<=a)", "\xff",
};

// Takes the generator by reference so that each call continues its sequence. Zero pieces are
// possible, which gives the empty pattern.
std::string random_pattern(std::mt19937& random) {
    std::string out;
    const size_t n = std::uniform_int_distribution<size_t>(0, 14)(random);
    for (size_t i = 0; i < n; ++i) {
        out +=
            pattern_pieces[std::uniform_int_distribution<size_t>(0, std::size(pattern_pieces) - 1)(random)];
    }
    return out;
}

std::string random_text(std::mt19937& random) {
    static const char* const pieces[] = {"a", "b", "x", " ", "\n", "é", "1", "\xff", "\xe2\x82", "\0"};
    std::string out;
    const size_t n = std::uniform_int_distribution<size_t>(0, 24)(random);
    for (size_t i = 0; i < n; ++i) {
        const char* piece = pieces[std::uniform_int_distribution<size_t>(0, std::size(pieces) - 1)(random)];
        // The "\0" piece looks empty when read as a C string and would add nothing, so the zero
        // byte is added by explicit length.
        out += *piece == '\0' ? std::string(1, '\0') : std::string(piece);
    }
    return out;
}

// Also called with a regex that failed to compile, which has to report no match and so returns
// early. A failing ASSERT leaves only this function, and the caller's loop goes on.
void check_single(const fast_regex& regex, const std::string& text, match_scratch& scratch) {
    regex_span span{};
    std::vector<regex_span> groups;
    if (!regex.match_captures_in(text, text, &span, &groups, scratch)) {
        return;
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    ASSERT_TRUE(begin <= span.first && span.first <= span.second && span.second <= end);
    ASSERT_EQ(groups.size(), regex.slot_count / 2);
    for (const regex_span& g : groups) {
        // A null pointer marks a group that took no part. Groups are checked against the text and
        // not against the match, because one inside a lookahead may end beyond it: "(?=(a+))a" on
        // "aaa" matches 0-1 with the group at 0-3.
        ASSERT_TRUE(g.first == nullptr || (begin <= g.first && g.first <= end));
        ASSERT_TRUE(g.second == nullptr || (begin <= g.second && g.second <= end));
    }
}

TEST(regex_stress, random_patterns_compile_and_search_safely) {
    std::mt19937 random(20261214u);
    match_scratch scratch;
    for (int round = 0; round < 1500; ++round) {
        const std::string pattern = random_pattern(random);
        fast_regex direct;
        fast_regex graph;
        // The results are kept apart because the paths can differ: the graph path may refuse a
        // pattern for its size that the direct path accepts.
        const bool direct_ok = direct.compile(pattern, regex_compile_direct);
        const bool graph_ok = graph.compile(pattern, 0);
        if (!graph_ok) {
            EXPECT_TRUE(graph.program.code.empty()) << pattern;
        }
        if (!direct_ok) {
            EXPECT_TRUE(direct.program.code.empty()) << pattern;
        }
        for (int t = 0; t < 3; ++t) {
            const std::string text = random_text(random);
            check_single(direct, text, scratch);
            check_single(graph, text, scratch);
            if (direct_ok && graph_ok) {
                // Compares only whether there is a match, not where it lies.
                EXPECT_EQ(direct.match(text) >= 0, graph.match(text) >= 0) << pattern << " on " << text;
            }
        }
    }
}

TEST(regex_stress, random_sets_search_utf32_safely) {
    std::mt19937 random(7u);
    match_scratch scratch;
    std::vector<regex_span32> groups;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> texts;
        for (size_t n = std::uniform_int_distribution<size_t>(1, 6)(random); n > 0; --n) {
            texts.push_back(random_pattern(random));
        }
        std::vector<pattern_spec> specs;
        for (const std::string& text : texts) {
            specs.push_back({text, static_cast<uint32_t>(random() % 2), static_cast<uint32_t>(random() % 3)});
        }
        fast_regex_set set;
        set.compile(nullptr, specs);
        // Each spec has an entry even if its pattern did not compile, so the numbers a search
        // returns stay aligned with specs.
        ASSERT_EQ(set.slot_counts.size(), specs.size());
        for (int t = 0; t < 3; ++t) {
            std::u32string line;
            for (size_t n = std::uniform_int_distribution<size_t>(0, 20)(random); n > 0; --n) {
                // Besides ordinary characters this holds zero, the last code point 0x10FFFF, the
                // value just past it and a lone surrogate, because UTF-32 input may contain values
                // that are not characters.
                static const char32_t units[] = {U'a', U'b',     U' ',     U'\n', U'é',
                                                 0,    0x10FFFF, 0x110000, 0xD800};
                line += units[random() % std::size(units)];
            }
            // In about half of the searches one pattern, chosen at random, is left out.
            std::vector<uint32_t> excluded;
            if (random() % 2 == 0) {
                excluded.push_back(static_cast<uint32_t>(random() % specs.size()));
            }
            regex_span32 span{};
            const char32_t* begin = line.data();
            const int32_t winner = set.search(begin, begin + line.size(), begin, begin + line.size(), 0,
                                              &span, &groups, scratch, excluded);
            if (winner >= 0) {
                ASSERT_LT(static_cast<size_t>(winner), specs.size());
                // The count is signed, and a pattern whose count is negative must not win.
                ASSERT_GE(set.slot_counts[static_cast<size_t>(winner)], 0);
                // groups is reused from search to search, so it has to be resized to the winner's
                // own group count, two slots to a group.
                ASSERT_EQ(groups.size(),
                          static_cast<size_t>(set.slot_counts[static_cast<size_t>(winner)] / 2));
                ASSERT_TRUE(begin <= span.first && span.first <= span.second &&
                            span.second <= begin + line.size());
            }
        }
    }
}

TEST(regex_stress, nested_bounded_repeats_fail_cleanly) {
    // Multiplied out, the nested bounds reach up to 999 * 999 * 999 copies of the innermost item,
    // while the last pattern puts 2997 optional items in a row.
    for (const char* pattern : {"((a{0,999}){0,999}){0,999}", "(?:(?:(?:a|b){2,999}){999}){999}",
                                "(?:x?){999}(?:y?){999}(?:z?){999}"}) {
        for (uint32_t flags : {regex_compile_direct, 0u}) {
            fast_regex regex;
            regex_parse_error error;
            // Either outcome is accepted. What is pinned is that a refusal gives one of the two
            // limit messages and leaves a regex that matches nothing.
            if (!regex.compile(pattern, flags, &error)) {
                EXPECT_TRUE(error.message == "Pattern too large" ||
                            error.message == "Pattern nested too deeply")
                    << pattern << ": " << error.message;
                EXPECT_TRUE(regex.program.code.empty());
                EXPECT_EQ(regex.match("aaa"), -1);
            }
        }
    }
}

} // namespace
