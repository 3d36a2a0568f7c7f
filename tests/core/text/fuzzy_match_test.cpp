// The matcher's scores on hand-worked cases: shortcuts, step costs, runs, case folding and flags.
#include "core/text/fuzzy_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the matcher on small inputs whose scores are written out as sums of step costs; lower
// scores are better. The table of cases goes through match, which calls the position and the
// score-only functions on 8-bit and 32-bit text, checks that they agree and returns one
// match_result. bits then turns its position set into a list that can be compared. Later tests
// cover the limits on positions and text length, folding beyond ASCII and the separate subsequence
// check on UTF-8.
struct match_result {
    int32_t score;
    match_position_set positions;
};

// Widens byte by byte, which is right for ASCII alone: a UTF-8 sequence would become several code
// points.
std::u32string code_points(const std::string& ascii) {
    return std::u32string(ascii.begin(), ascii.end());
}

// Runs all four members and checks that they agree before answering.
match_result match(const std::string& pattern, const std::string& text, uint32_t flags = 0,
                   std::vector<int8_t> costs = {}) {
    // The matcher reads one cost per text character, so a short or empty list is filled up with
    // zeros.
    costs.resize(text.size(), 0);
    const std::u32string p = code_points(pattern);
    const std::u32string t = code_points(text);
    match_result narrow{};
    match_result wide{};
    // The pattern has 32-bit characters in all four calls; the text is what comes in two widths.
    narrow.score = fuzzy_match_positions(p.data(), p.data() + p.size(), text.data(),
                                         text.data() + text.size(), costs.data(), narrow.positions, flags);
    wide.score = fuzzy_match_positions(p.data(), p.data() + p.size(), t.data(), t.data() + t.size(),
                                       costs.data(), wide.positions, flags);
    EXPECT_EQ(narrow.score, wide.score) << pattern << " / " << text;
    EXPECT_EQ(narrow.positions, wide.positions) << pattern << " / " << text;
    EXPECT_EQ(fuzzy_score(p.data(), p.data() + p.size(), text.data(), text.data() + text.size(), costs.data(),
                          flags),
              narrow.score);
    EXPECT_EQ(fuzzy_score(p.data(), p.data() + p.size(), t.data(), t.data() + t.size(), costs.data(), flags),
              narrow.score);
    return narrow;
}

// Lists the positions in increasing order. The set keeps nothing from 192 on, so the loop sees all
// it can hold.
std::vector<size_t> bits(const match_position_set& set) {
    std::vector<size_t> out;
    for (size_t i = 0; i < 192; ++i)
        if (set.test(i))
            out.push_back(i);
    return out;
}

// Costs may stay empty, since match fills them in. The position list is empty both for an empty
// pattern, which scores 0, and for no_match.
struct score_case {
    const char* name;
    std::string pattern;
    std::string text;
    uint32_t flags;
    std::vector<int8_t> costs;
    int32_t score;
    std::vector<size_t> positions;
};

} // namespace

// A pattern character costs 250 at a fresh start and 190, 175, 160, then 145 within a run, plus
// the cost of its place and any case penalty; 250 per pattern character is taken off at the end.
// For "ab" with costs -30 and 20 that is 220 + 210 - 500 = -70.
TEST(fuzzy_match, scores_the_worked_examples) {
    // When pattern and text match from end to end, a shortcut answers -250 per character without
    // looking at costs. Cases that examine the steps on such texts must turn it off.
    const uint32_t whole_off = fuzzy_no_whole_text;
    // The bonus lowers the bases of a run that starts at text position 0: the second character
    // costs 160 in place of 190, so with a cost of 20 it comes to 180.
    const uint32_t bonus = fuzzy_start_run_bonus | fuzzy_no_whole_text;
    const std::vector<score_case> cases = {
        {"empty pattern", "", "abc", 0, {}, 0, {}},
        {"empty pattern, empty text", "", "", 0, {}, 0, {}},
        {"empty text", "a", "", 0, {}, no_match, {}},
        {"whole text", "ab", "ab", 0, {}, -500, {0, 1}},
        {"whole text ignores costs", "ab", "ab", 0, {100, 100}, -500, {0, 1}},
        {"whole text off", "ab", "ab", whole_off, {}, 250 + 190 - 500, {0, 1}},
        {"whole text off, costs", "ab", "ab", whole_off, {-30, 20}, 220 + 210 - 500, {0, 1}},
        {"negative step adds nothing", "ab", "ab", whole_off, {-128, -128}, 122 + 62 - 500, {0, 1}},
        {"start run bonus", "ab", "ab", bonus, {-30, 20}, 220 + 180 - 500, {0, 1}},
        // Bases 160, 140, 120, 100, then 145 once the run no longer reaches back to position 0.
        {"start run saturates",
         "abcdefg",
         "abcdefg",
         bonus,
         {},
         250 + 160 + 140 + 120 + 100 + 145 + 145 - 1750,
         {0, 1, 2, 3, 4, 5, 6}},
        {"plain run saturates",
         "abcdefg",
         "abcdefg",
         whole_off,
         {},
         250 + 190 + 175 + 160 + 145 + 145 + 145 - 1750,
         {0, 1, 2, 3, 4, 5, 6}},
        {"run not at start", "bcd", "abcd", fuzzy_start_run_bonus, {}, 250 + 190 + 175 - 750, {1, 2, 3}},
        {"gap resets the run", "abd", "abcd", 0, {}, 250 + 190 + 250 - 750, {0, 1, 3}},
        {"exact mode is case exact", "a", "A", 0, {}, no_match, {}},
        {"fold case", "a", "A", fuzzy_fold_case, {-7}, -7 + 15, {0}},
        {"fold case strict", "a", "A", fuzzy_fold_case_strict, {-7}, -7 + 30, {0}},
        {"fold wins over strict", "a", "A", fuzzy_fold_case | fuzzy_fold_case_strict, {}, 15, {0}},
        {"fold prefers the exact case", "ab", "xAaB", fuzzy_fold_case, {}, 190 + 250 + 15 - 500, {2, 3}},
        {"one character takes the cheapest", "a", "aXa", 0, {0, 0, -50}, -50, {2}},
        {"one character keeps the first tie", "a", "aa", 0, {}, 0, {0}},
        {"last character missing", "az", "abc", 0, {}, no_match, {}},
        {"first character missing", "za", "abc", 0, {}, no_match, {}},
        {"not a subsequence", "ba", "ab", 0, {}, no_match, {}},
        {"word start first rejects", "ab", "xab", fuzzy_word_start_first, {0, -39, 0}, no_match, {}},
        {"word start first at -40",
         "ab",
         "xab",
         fuzzy_word_start_first,
         {0, -40, 0},
         210 + 190 - 500,
         {1, 2}},
        {"word start first, one character", "a", "aa", fuzzy_word_start_first, {0, -60}, -60, {1}},
        {"same first char", "b", "ab", fuzzy_same_first_char, {}, no_match, {}},
        {"same first char holds", "ac", "abac", fuzzy_same_first_char, {}, 250 + 190 - 500, {2, 3}},
        {"same first char folds", "ab", "Ab", fuzzy_same_first_char | fuzzy_fold_case, {}, -500, {0, 1}},
        // The c after a matched "." restarts with 250 and the run carries on: p then costs 175.
        {"dot breaks the run", "o.cp", "foo.cpp", 0, {}, 250 + 190 + 250 + 175 - 1000, {2, 3, 4, 5}},
        {"dot pattern keeps the run", ".c", "foo.cpp", 0, {}, 250 + 190 - 500, {3, 4}},
        {"whole text with dots", "a.b", "a.b", 0, {}, -750, {0, 1, 2}},
    };
    for (const score_case& c : cases) {
        // The name also reaches failures reported inside match, which knows nothing of the case.
        SCOPED_TRACE(c.name);
        const match_result result = match(c.pattern, c.text, c.flags, c.costs);
        EXPECT_EQ(result.score, c.score);
        // The score alone would not settle ties: "a" in "aa" scores 0 at either place, and the
        // first one must be reported.
        EXPECT_EQ(bits(result.positions), c.positions);
    }
}

TEST(fuzzy_match, position_set_keeps_the_first_192_characters) {
    // Places 63 and 64 lie on both sides of a 64-bit boundary, and 191 is the last one kept.
    // Setting 192 or 500 has to leave the set alone and not wrap round to a low place.
    match_position_set set;
    set.set(0);
    set.set(63);
    set.set(64);
    set.set(191);
    set.set(192);
    set.set(500);
    EXPECT_EQ(bits(set), (std::vector<size_t>{0, 63, 64, 191}));
    EXPECT_FALSE(set.test(192));

    // The c lands on place 192, so it is missing from the positions but still counts in the score:
    // 615 - 750 = -135. A caller can thus get fewer positions than pattern characters.
    const std::string text = std::string(190, 'x') + "abc";
    const match_result result = match("abc", text);
    EXPECT_EQ(result.score, 250 + 190 + 175 - 750);
    EXPECT_EQ(bits(result.positions), (std::vector<size_t>{190, 191}));
}

// The a and the b stand at the two ends of the longest text. Both are fresh starts, so the score
// is 250 + 250 - 500 = 0.
TEST(fuzzy_match, longest_text_matches_normally) {
    std::string text(fuzzy_max_text, 'x');
    text.front() = 'a';
    text.back() = 'b';
    EXPECT_EQ(match("ab", text).score, 0);
    std::vector<int8_t> costs(text.size(), 0);
    // Lowers just the b's step, to 250 - 100 = 150. The changed score proves that costs are read
    // up to the last place, which the position set cannot show.
    costs.back() = -100;
    const match_result last = match("ab", text, 0, costs);
    EXPECT_EQ(last.score, 250 + 150 - 500);
    EXPECT_EQ(bits(last.positions), (std::vector<size_t>{0}));
    // Longer texts are matched on their first 65,535 characters.
    text += "c";
    // The c stands one place past the limit and is not seen, so the pattern counts as missing its
    // last character.
    EXPECT_EQ(match("ac", text).score, no_match);
}

// Needs 32-bit text, so it calls fuzzy_score directly. The k folds together with the Kelvin sign
// U+212A; both characters differ from the text and pay the penalty, 15 each when folding and 30
// each when strict.
TEST(fuzzy_match, code_points_above_ascii) {
    const std::u32string pattern = U"\u00e9k";
    const std::u32string text = U"x\u00c9\u212a";
    const std::vector<int8_t> costs(text.size(), 0);
    const auto score = [&](uint32_t flags) {
        return fuzzy_score(pattern.data(), pattern.data() + pattern.size(), text.data(),
                           text.data() + text.size(), costs.data(), flags);
    };
    EXPECT_EQ(score(0), no_match);
    EXPECT_EQ(score(fuzzy_fold_case), 250 + 15 + 190 + 15 - 500);
    EXPECT_EQ(score(fuzzy_fold_case_strict), 250 + 30 + 190 + 30 - 500);
}

TEST(fuzzy_match, folded_comparisons) {
    int32_t penalty = 0;
    EXPECT_TRUE(folded_equal_with_penalty('a', 'a', penalty, false));
    EXPECT_EQ(penalty, 0);
    EXPECT_TRUE(folded_equal_with_penalty('a', 'A', penalty, false));
    EXPECT_EQ(penalty, 15);
    // The penalty is set and not added up: it still holds 15 here, and a sum would give 45.
    EXPECT_TRUE(folded_equal_with_penalty(U'\u00e9', U'\u00c9', penalty, true));
    EXPECT_EQ(penalty, 30);
    // Without this the 30 from the last call would stay behind if a mismatch writes nothing.
    penalty = 0;
    EXPECT_FALSE(folded_equal_with_penalty('a', 'b', penalty, true));
    EXPECT_EQ(penalty, 0);
    EXPECT_TRUE(folded_equal(U'k', U'\u212a'));
    EXPECT_FALSE(folded_equal('a', 'b'));
}

// This check folds case without being asked to, but an accent still counts: é is not found in "e".
// Bytes that are not valid UTF-8 do not stop the search for what follows them.
TEST(fuzzy_match, subsequence_over_utf8) {
    struct subsequence_case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // One literal below is split before its b because a hex escape takes in all hex digits that
    // follow, so \xfe and b would merge.
    const subsequence_case cases[] = {
        {"", "", true},
        {"", "abc", true},
        {"a", "", false},
        {"abc", "aXbYc", true},
        {"ABC", "a_b_c", true},
        {"acb", "abc", false},
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89 d", true},
        {"\xc3\xa9", "e", false},
        {"b",
         "\xff\xfe"
         "b",
         true},
        {"abcd", "abc", false},
    };
    for (const subsequence_case& c : cases)
        EXPECT_EQ(fuzzy_subsequence_match(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}
