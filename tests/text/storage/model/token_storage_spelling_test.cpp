// Spelling marks of the storage: masks per token under the selector, node sums, regions against a
// plain scan, rechecks after a word list changed, and the word under a position.
#include "text/storage/model/token_storage.h"
#include "text/storage/support/storage_fixture.h"
#include "text/storage/support/word_list_dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives a storage word lists and a scope selector and checks which words it marks as misspelt.
// Several tests turn the marked regions back into text and compare them with a list made by hand,
// then compare the total count, which is asked for separately. The word list is shared with the
// storage, so a test can add words to it later and ask for a recheck.
std::u32string region_text(storage_fixture& f, const text_region& r) {
    return f.storage.text(r.a, r.b);
}

std::vector<std::u32string> marked_words(storage_fixture& f) {
    std::vector<text_region> regions;
    f.storage.misspelled_regions(regions);
    std::vector<std::u32string> out;
    for (const text_region& r : regions)
        out.push_back(region_text(f, r));
    return out;
}

TEST(token_storage_spelling, marks_words_only_in_the_selected_scopes) {
    storage_fixture f(U"int wrng = 1; /* good wrng */\n`bad good`\n");
    EXPECT_EQ(f.storage.misspelling_count(), 0u) << "no dictionaries, no marks";
    const SP<word_list_dictionary> words = make_sp<word_list_dictionary>(std::set<std::u32string>{U"good"});
    f.storage.set_spell_checking({words}, "comment, string");
    EXPECT_EQ(marked_words(f), (std::vector<std::u32string>{U"wrng", U"bad"}))
        << "the code's own wrng is outside the selector";
    EXPECT_EQ(f.storage.misspelling_count(), 2u);

    // The dictionary counts its own checks, so an unchanged count proves that the second,
    // identical setup checked nothing.
    const int checks = words->checks;
    f.storage.set_spell_checking({words}, "comment, string");
    EXPECT_EQ(words->checks, checks) << "the same dictionaries and selector change nothing";

    f.storage.set_spell_checking({}, "comment, string");
    EXPECT_EQ(f.storage.misspelling_count(), 0u);
    EXPECT_TRUE(marked_words(f).empty());
}

TEST(token_storage_spelling, the_default_selector_checks_comments_and_strings_only) {
    storage_fixture f(U"wrng x; /* wrng */ `wrng`\n");
    // With an empty word list every checked word counts as misspelt, so an unmarked word is one
    // the selector left out. The comment's word starts at 11 and the string's at 20.
    const SP<word_list_dictionary> words = make_sp<word_list_dictionary>(std::set<std::u32string>{});
    f.storage.set_spell_checking({words}, f.storage.spelling_selector_text());
    std::vector<text_region> regions;
    f.storage.misspelled_regions(regions);
    std::vector<int64_t> starts;
    for (const text_region& r : regions)
        starts.push_back(r.a);
    EXPECT_EQ(starts, (std::vector<int64_t>{11, 20})) << "the code's wrng and x are left alone";
}

TEST(token_storage_spelling, recheck_and_new_text_follow_the_dictionary) {
    storage_fixture f(U"/* alpha beta */\n");
    const SP<word_list_dictionary> words = make_sp<word_list_dictionary>(std::set<std::u32string>{U"alpha"});
    f.storage.set_spell_checking({words}, "comment");
    EXPECT_EQ(marked_words(f), (std::vector<std::u32string>{U"beta"}));
    // The word goes into the list the storage already uses. Setting the same list and selector
    // again would change nothing, so the recheck is what brings the marks up to date.
    words->words.insert(U"beta");
    f.storage.recheck_spelling();
    EXPECT_EQ(f.storage.misspelling_count(), 0u);
    EXPECT_TRUE(marked_words(f).empty());

    f.insert(f.storage.size(), U"/* gamma */\n");
    EXPECT_EQ(marked_words(f), (std::vector<std::u32string>{U"gamma"}))
        << "new tokens are checked as they are made";
}

TEST(token_storage_spelling, regions_agree_with_a_plain_scan_over_many_nodes) {
    // Enough lines for several tree nodes; every third line's comment holds a misspelt word.
    std::u32string text;
    std::vector<std::u32string> expected;
    for (int i = 0; i < 3000; ++i) {
        if (i % 3 == 0) {
            const std::u32string bad = U"bad" + std::u32string(1, char32_t(U'a' + i % 26));
            text += U"x = 1; /* good " + bad + U" */\n";
            expected.push_back(bad);
        } else {
            text += U"x = 1; /* good good */\n";
        }
    }
    storage_fixture f(text);
    const SP<word_list_dictionary> words = make_sp<word_list_dictionary>(std::set<std::u32string>{U"good"});
    f.storage.set_spell_checking({words}, "comment");
    ASSERT_NE(f.storage.tree().first(), f.storage.tree().last()) << "the text spans several nodes";
    EXPECT_EQ(marked_words(f), expected);
    EXPECT_EQ(f.storage.misspelling_count(), expected.size());
    words->words.insert(U"bada");
    f.storage.recheck_spelling();
    // bada needs a line number divisible by both 3 and 26, so by 78. From 0 to 2964 in steps of 78
    // there are 39 such lines, which leaves 961 of the 1000 marks.
    EXPECT_EQ(f.storage.misspelling_count(), expected.size() - 39) << "bada is on lines 0, 78, 156 ... 2964";
}

TEST(token_storage_spelling, the_word_at_a_position) {
    storage_fixture f(U"/* good wrng */");
    const SP<word_list_dictionary> words = make_sp<word_list_dictionary>(std::set<std::u32string>{U"good"});
    f.storage.set_spell_checking({words}, "comment");
    std::vector<std::u32string> suggestions;
    // The region starts at -5, which is no position in the text, so a failed lookup can be shown
    // to leave it alone.
    text_region region{-5, -5, -1.0};
    // good covers 3 to 7 and wrng 8 to 12, so 10 is inside the misspelt word and 4 inside the
    // correct one.
    ASSERT_TRUE(f.storage.misspelled_word_at(10, suggestions, region));
    EXPECT_EQ(region_text(f, region), U"wrng");
    EXPECT_EQ(suggestions, (std::vector<std::u32string>{U"(wrng)"}));

    suggestions.clear();
    region = {-5, -5, -1.0};
    EXPECT_FALSE(f.storage.misspelled_word_at(4, suggestions, region))
        << "a correct word beside a misspelt one has no word to correct";
    EXPECT_EQ(region.a, -5);
    EXPECT_TRUE(suggestions.empty());
    EXPECT_FALSE(f.storage.misspelled_word_at(f.storage.size(), suggestions, region))
        << "the end of the text";
}

} // namespace
