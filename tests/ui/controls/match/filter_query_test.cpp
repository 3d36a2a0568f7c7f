// Entries and queries on hand-worked paths: cost vectors, word scores and their alternatives, the
// score limit of long words, cut texts, and names that are not valid UTF-8.
#include "ui/controls/match/filter_query.h"

#include "core/memory/memory_arena.h"
#include "ui/controls/match/filter_entry.h"
#include "ui/controls/match/match_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds entries from short texts and holds their costs, scores and highlighted positions against
// numbers worked out by hand. A text becomes an entry with one cost per character; a query is
// parsed into words, and scoring looks for each word in the entry, adding up costs where lower is
// better and giving no_match when a word is not found. The fixture's arena holds what entries
// point to, so entries must not outlive the test that made them.
std::vector<int> costs_of(const filter_entry& entry) {
    return std::vector<int>(entry.costs, entry.costs + entry.char_count);
}

// The wide text is made by widening one char at a time, which is right only for ASCII. The costs
// may lie in the local buffer, so they are copied out before it goes.
std::vector<int> wide_path_costs(const std::string& ascii) {
    const std::u32string text(ascii.begin(), ascii.end());
    std::vector<int8_t> buffer;
    const int8_t* costs = compute_path_position_costs(u32_range(text), buffer);
    return std::vector<int>(costs, costs + text.size());
}

std::vector<size_t> positions_of(const match_position_set& set) {
    std::vector<size_t> out;
    for (size_t i = 0; i < 192; ++i)
        if (set.test(i))
            out.push_back(i);
    return out;
}

class filter_query_test : public testing::Test {
protected:
    filter_entry path_entry(const std::string& text) {
        filter_entry entry;
        make_filter_entry(entry, text, arena_, true);
        return entry;
    }
    // Folds case and allows alternatives; the tests that need either switched off call
    // parse_filter_query themselves.
    int32_t score(const std::string& filter, const filter_entry& entry) {
        return parse_filter_query(filter, true, true).score_entry(entry, 0);
    }

    memory_arena arena_{4096, 65536};
    std::u32string scratch_;
};

TEST_F(filter_query_test, path_costs_in_both_widths) {
    const struct {
        std::string text;
        std::vector<int> costs;
    } cases[] = {
        {"src/Main.cpp", {-43, 43, 43, 44, -79, 7, 8, 8, 10, -31, 10, 10}},
        {"readme", {-84, 2, 3, 4, 5, 5}},
        {"a b", {-84, 0, -82}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const filter_entry entry = path_entry(c.text);
        EXPECT_FALSE(entry.wide());
        EXPECT_EQ(costs_of(entry), c.costs);
        EXPECT_EQ(wide_path_costs(c.text), c.costs);
    }
    const filter_entry entry = path_entry("src/Main.cpp");
    // The characters to match are folded, while the text for display keeps its capital M.
    EXPECT_EQ(std::string(static_cast<const char*>(entry.chars), entry.char_count), "src/main.cpp");
    EXPECT_EQ(std::string(entry.display_text().begin, entry.display_text().end), "src/Main.cpp");
}

TEST_F(filter_query_test, completion_costs_with_and_without_boost) {
    for (const bool boost : {false, true}) {
        filter_entry entry;
        make_completion_filter_entry(entry, "getValue", "getValue", 2, 7, boost, arena_, scratch_);
        // The boost changes only the first character, by 35, from -93 to -128, which is as low as
        // a signed byte goes.
        const std::vector<int> expected{boost ? -128 : -93, 3, 3, -80, 6, 7, 8, 8};
        EXPECT_EQ(costs_of(entry), expected);
        EXPECT_EQ(entry.flags, 2);
        EXPECT_EQ(entry.priority, 7);
        // Completion texts keep their case.
        EXPECT_EQ(static_cast<const char*>(entry.chars)[3], 'V');
    }
}

TEST_F(filter_query_test, word_scores_and_highlights) {
    const filter_entry entry = path_entry("src/Main.cpp");
    EXPECT_EQ(score("main", entry), -281);
    // The two costs alone: -79 for the M and -31 for the c after the dot.
    EXPECT_EQ(score("mc", entry), -110);
    EXPECT_EQ(score("scp", entry), -124);
    // Only through its alternative main, at the alternative's extra cost.
    EXPECT_EQ(score("mian", entry), -231);
    // Without alternatives the same typing error finds nothing, since no a comes after the i.
    EXPECT_EQ(parse_filter_query("mian", true, false).score_entry(entry, 0), no_match);
    // Words add up: taking away -281 for main leaves -92 for src.
    EXPECT_EQ(score("src main", entry), -373);
    EXPECT_EQ(score("src nothing", entry), no_match);
    EXPECT_EQ(score("", entry), 0);

    // One set serves all three calls: 9 and 10 from the first are gone from the second result, so
    // each call must start from an empty set.
    match_position_set positions;
    parse_filter_query("scp", true, true).match_positions(positions, entry, 0);
    EXPECT_EQ(positions_of(positions), (std::vector<size_t>{0, 9, 10}));
    parse_filter_query("src  main", true, true).match_positions(positions, entry, 0);
    EXPECT_EQ(positions_of(positions), (std::vector<size_t>{0, 1, 2, 4, 5, 6, 7}));
    // A word that matches nowhere, zzz, does not stop the others from being highlighted, though it
    // would make the score no_match.
    parse_filter_query("mian zzz", true, true).match_positions(positions, entry, 0);
    EXPECT_EQ(positions_of(positions), (std::vector<size_t>{4, 5, 6, 7}));
}

TEST_F(filter_query_test, letters_an_entry_lacks_reject_it_without_changing_any_score) {
    struct row {
        const char* filter;
        const char* text;
        bool fold_entry;
        uint32_t flags;
    };
    const row rows[] = {
        {"ent", "src/render/content.cpp", true, 0},
        {"ent", "src/render/contour.cpp", true, 0},
        {"mian", "src/Main.cpp", true, 0},
        // Entries kept in their case, matched with and without folding.
        {"MAIN", "src/main.cpp", false, fuzzy_fold_case},
        {"main", "src/MAIN.cpp", false, fuzzy_fold_case},
        {"main", "src/MAIN.cpp", false, 0},
        // Wide texts, and a Kelvin sign, which folds to k.
        {"kel", "doc/\u212Aelvin/é.md", false, fuzzy_fold_case},
        {"zz é", "doc/ézz.md", true, 0},
        {"xyz", "src/render/content.cpp", true, 0},
        {"qz", "abc_qz.txt", true, 0},
    };
    for (const row& r : rows) {
        const std::string text = r.text;
        filter_entry entry;
        make_path_filter_entry(entry, text, text, arena_, scratch_, r.fold_entry);
        filter_entry unknown = entry;
        // With every letter bit set the entry seems to lack nothing, so the early rejection cannot
        // happen and the score comes from the alignment alone. An equal score for the real entry
        // shows that the rejection drops only what would not have matched.
        unknown.letters = ~uint64_t{0};
        const filter_query query = parse_filter_query(r.filter, r.fold_entry, true);
        EXPECT_EQ(query.score_entry(entry, r.flags), query.score_entry(unknown, r.flags))
            << r.filter << " in " << text;
    }
    // The check does reject: a letter the text lacks ends the entry before any alignment.
    const filter_entry entry = path_entry("src/render/content.cpp");
    EXPECT_NE(parse_filter_query("x", true, true).words[0].letters & ~entry.letters, 0u);
}

TEST_F(filter_query_test, alternatives_in_order_and_longest_word) {
    const filter_query query = parse_filter_query(" mian\tAb  aab", true, true);
    ASSERT_EQ(query.words.size(), 3u);
    EXPECT_EQ(query.words[0].text, U"mian");
    // Each alternative swaps two neighbours from the second character on: i and a give main, a and
    // n give mina.
    EXPECT_EQ(query.words[0].alternatives, (std::vector<std::u32string>{U"main", U"mina"}));
    // Folded; two characters have no alternatives, and the first character never moves.
    EXPECT_EQ(query.words[1].text, U"ab");
    EXPECT_TRUE(query.words[1].alternatives.empty());
    EXPECT_EQ(query.words[2].alternatives, (std::vector<std::u32string>{U"aba"}));
    EXPECT_EQ(query.longest_word, 4u);
    EXPECT_TRUE(parse_filter_query(" \t ", true, true).empty());
    // A backslash is parsed as a slash, even when case is not folded.
    EXPECT_EQ(parse_filter_query("Ab\\c", false, true).words[0].text, U"Ab/c");
}

TEST_F(filter_query_test, long_words_must_score_fifty_or_less) {
    // One more character in the directory part raises every cost there by one.
    const struct {
        std::string text;
        std::string word;
        int32_t score;
    } cases[] = {
        {"/.abbcx/x", "abc", 51},
        {"/.abbc/x", "abc", 50},
        {"xabc/x", "ac", 87},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const filter_entry entry = path_entry(c.text);
        // Alternatives are off so that no swapped spelling can supply a different score.
        const filter_query query = parse_filter_query(c.word, true, false);
        // The unlimited scorer, to show what the limit sees.
        const std::u32string& w = query.words[0].text;
        const auto* chars = static_cast<const char*>(entry.chars);
        EXPECT_EQ(fuzzy_score(w.data(), w.data() + w.size(), chars, chars + entry.char_count, entry.costs, 0),
                  c.score);
        // 51 is refused and 50 kept; 87 passes because the limit leaves words of two characters
        // alone.
        EXPECT_EQ(query.score_entry(entry, 0), c.score > 50 && w.size() >= 3 ? no_match : c.score);
    }
}

TEST_F(filter_query_test, texts_are_cut_at_the_position_limit) {
    const std::string display(70000, 'd');
    // 65536 characters, one more than fits: b at position 65534 stays and c is lost.
    const std::string match = std::string(65534, 'a') + "bc";
    filter_entry entry;
    make_path_filter_entry(entry, display, match, arena_, scratch_, true);
    EXPECT_EQ(entry.text_length, 65535);
    EXPECT_EQ(std::string(entry.text, entry.text_length), display.substr(0, 65535));
    EXPECT_EQ(entry.char_count, 65535);
    EXPECT_NE(score("ab", entry), no_match);
    EXPECT_EQ(score("ac", entry), no_match);

    // A sequence cut by the limit is dropped; the characters before it stay.
    make_path_filter_entry(entry, "x", std::string(65534, 'a') + "\xC3\xA9", arena_, scratch_, true);
    // The limit falls between the two bytes of the last character. The text still counts as wide
    // although no wide character is left in it.
    EXPECT_TRUE(entry.wide());
    EXPECT_EQ(entry.char_count, 65534);
}

TEST_F(filter_query_test, malformed_utf8_becomes_replacement_characters) {
    const struct {
        std::string bytes;
        // True when the text was cut short, so that an unfinished sequence at its end is dropped
        // rather than replaced.
        bool cut;
        std::u32string decoded;
    } cases[] = {
        {"caf\xE9.txt", false, U"caf\uFFFD.txt"},
        {"\xE2\x82z", false, U"\uFFFDz"},
        {"\xFF\xFE", false, U"\uFFFD\uFFFD"},
        {"ok\xE2\x82", false, U"ok\uFFFD"},
        {"ok\xE2\x82", true, U"ok"},
        {"\xC3\xA9t\xC3\xA9", false, U"\u00E9t\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        std::u32string out;
        decode_match_text(c.bytes, c.cut, out);
        EXPECT_EQ(out, c.decoded);
    }

    // A Latin-1 file name is found by what surrounds its undecodable byte, and by that byte.
    const filter_entry entry = path_entry("docs/Caf\xE9.txt");
    ASSERT_TRUE(entry.wide());
    EXPECT_EQ(entry.char_count, 13);
    EXPECT_NE(score("caf txt", entry), no_match);
    match_position_set positions;
    parse_filter_query("caf txt", true, true).match_positions(positions, entry, 0);
    // Position 8 is the undecodable byte and 9 the dot, so txt starts at 10.
    EXPECT_EQ(positions_of(positions), (std::vector<size_t>{5, 6, 7, 10, 11, 12}));
    // The same stray byte in the filter also becomes U+FFFD, so the two are equal.
    EXPECT_NE(score("caf\xE9", entry), no_match);
}

TEST_F(filter_query_test, last_component_and_counts) {
    EXPECT_EQ(last_path_component("a/b/"), substring("b"));
    EXPECT_EQ(last_path_component("a\\bc"), substring("bc"));
    EXPECT_EQ(last_path_component("plain"), substring("plain"));
    // A trailing separator still gets a cost.
    EXPECT_EQ(path_entry("a/b/").char_count, 4);
    EXPECT_EQ(count_char("a/b/", '/'), 2u);
    // The temporary string lives until the end of the full expression, long enough for the range
    // that refers to it.
    EXPECT_EQ(count_char(u32_range(std::u32string(U"a\u00E9\u00E9")), U'\u00E9'), 2u);
}

} // namespace
