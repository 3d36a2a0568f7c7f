// The word rules of spell checking: which runs are words, the 16-word mask and the word breaks.
#include "text/storage/spelling/spelling_words.h"
#include "text/storage/support/word_list_dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs find_spelling_word, misspelt_word_mask and collect_word_breaks on short texts whose results
// can be counted by hand. The helper below turns the first into a list: it copies out a found
// word, searches again from that word's end and stops at an empty range. The mask tests use
// word_list_dictionary, whose check counter shows how often each dictionary was asked. The last
// test passes its mask in directly, so the break positions depend on no dictionary.
std::vector<std::u32string> checkable_words(const std::u32string& text) {
    std::vector<std::u32string> out;
    u32_range rest(text);
    for (;;) {
        const u32_range word = find_spelling_word(rest);
        if (word.empty())
            break;
        out.emplace_back(word.begin, word.end);
        // A word that isn't empty makes the rest shorter, and that is what ends the loop.
        rest = u32_range(word.end, rest.end);
    }
    return out;
}

TEST(spelling_words, find_spelling_word_picks_the_checkable_words) {
    struct case_ {
        const char* name;
        std::u32string text;
        std::vector<std::u32string> words;
    };
    const case_ cases[] = {
        {"plain apostrophe joins", U"don't stop", {U"don't", U"stop"}},
        {"typographic apostrophe joins", U"don\u2019t", {U"don\u2019t"}},
        {"wrapping apostrophes are not part of the word", U"'quoted'", {U"quoted"}},
        {"camel case is skipped", U"XMLParser getValue here", {U"here"}},
        {"snake case is skipped", U"snake_case word", {U"word"}},
        {"digits alone are skipped", U"1234 abc", {U"abc"}},
        {"digits with letters are a word", U"abc2", {U"abc2"}},
        {"a capital first letter is fine", U"Hello", {U"Hello"}},
        {"all capitals are skipped", U"HTTP ok", {U"ok"}},
        {"non-ASCII letters", U"Stra\u00DFe caf\u00E9", {U"Stra\u00DFe", U"caf\u00E9"}},
        {"a letter beyond U+FFFF is skipped", U"a\U0001D400b c", {U"c"}},
        {"punctuation separates", U"one,two.three", {U"one", U"two", U"three"}},
        {"an apostrophe before a digit ends", U"rock'n'roll it's", {U"rock'n'roll", U"it's"}},
        {"nothing", U"  ++ 12 ", {}},
    };
    for (const case_& c : cases)
        EXPECT_EQ(checkable_words(c.text), c.words) << c.name;
    const std::u32string empty;
    EXPECT_TRUE(find_spelling_word(u32_range(empty)).empty());
}

TEST(spelling_words, the_mask_marks_only_the_first_sixteen_words_and_asks_dictionaries_in_turn) {
    const SP<word_list_dictionary> first = make_sp<word_list_dictionary>(std::set<std::u32string>{U"one"});
    const SP<word_list_dictionary> second = make_sp<word_list_dictionary>(std::set<std::u32string>{U"two"});
    const std::u32string text = U"one two three";
    // Bit i stands for word i counted from zero: "one" is accepted and leaves bit 0 clear, "two"
    // and "three" set bits 1 and 2.
    EXPECT_EQ(misspelt_word_mask({first}, u32_range(text)), 0b110);
    EXPECT_EQ(misspelt_word_mask({first, second}, u32_range(text)), 0b100)
        << "a word is marked only when no dictionary accepts it";
    // The calls above have counted too, so both counters start again for the single call below.
    first->checks = second->checks = 0;
    misspelt_word_mask({first, second}, u32_range(text));
    EXPECT_EQ(first->checks, 3);
    // Only "two" and "three" reach the second dictionary, since the first accepts "one".
    EXPECT_EQ(second->checks, 2) << "the first dictionary that accepts ends the asking";

    std::u32string many;
    for (int i = 0; i < 18; ++i)
        many += U"zz ";
    EXPECT_EQ(misspelt_word_mask({first}, u32_range(many)), 0xFFFF) << "words 17 and 18 are never marked";
}

TEST(spelling_words, word_breaks_locate_the_masked_words) {
    const std::u32string text = U"ab cde, fg";
    const word_breaks breaks = collect_word_breaks(u32_range(text), 0b101);
    ASSERT_EQ(breaks.count, 2u);
    EXPECT_EQ(breaks.entries[0], (2 << 8) | 0);
    // An entry holds the word's end above its start in the low 8 bits. Bit 2 selects "fg",
    // characters 8 up to 10; "cde" has a clear bit and gets no entry.
    EXPECT_EQ(breaks.entries[1], (10 << 8) | 8);
    EXPECT_EQ(collect_word_breaks(u32_range(text), 0).count, 0u);
}

} // namespace
