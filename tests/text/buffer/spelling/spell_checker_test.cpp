// Spell checking against tiny dictionaries made by the test: UTF-8 and ISO 8859-1 dictionaries,
// words their encoding cannot hold, a missing dictionary, ignored words and suggestions.
#include "support/log_capture.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/spelling/dictionary_manager.h"
#include "text/buffer/spelling/tiny_dictionaries.h"
#include "ui/resources/support/zip_writer.h"

#include <gtest/gtest.h>

namespace {

using test_support::tiny_dictionaries;

// The range only points into word, so the string has to live through the call; a temporary made
// from a literal does, as it lasts to the end of the full expression.
bool accepts(SpellChecker& checker, const std::u32string& word) {
    return checker.check(u32_range(word));
}

TEST_F(tiny_dictionaries, a_utf8_dictionary_checks_and_suggests) {
    test_support::log_capture log;
    DictionaryManager manager(&loader);
    const SP<SpellChecker> en = manager.get_dictionary("Packages/Tiny/en.dic");
    ASSERT_TRUE(en);
    // The encoding follows from the SET line of the .aff file.
    EXPECT_EQ(en->encoding(), encoding_utf8);
    EXPECT_TRUE(log.contains("loading dictionary Packages/Tiny/en.dic"));
    for (const std::u32string word : {U"hello", U"don't", U"Stra\u00DFe", U"world"})
        EXPECT_TRUE(accepts(*en, word)) << utf32_to_utf8(u32_range(word));
    EXPECT_FALSE(accepts(*en, U"helo"));
    // The dictionary holds the spelling with U+00DF, and "ss" is not taken as equal to it.
    EXPECT_FALSE(accepts(*en, U"Strasse"));
    const std::vector<std::u32string> suggestions = en->suggest(u32_range(std::u32string(U"helo")));
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), U"hello"), suggestions.end());
    // Compares the pointers, so a second checker with the same content would fail here.
    EXPECT_EQ(manager.get_dictionary("Packages/Tiny/en.dic"), en) << "loaded once and shared";
    EXPECT_TRUE(cache_is_empty()) << "a folder package's files are read where they lie";
}

TEST_F(tiny_dictionaries, a_latin1_dictionary_refuses_words_it_cannot_encode) {
    test_support::log_capture log;
    DictionaryManager manager(&loader);
    const SP<SpellChecker> la = manager.get_dictionary("Packages/Latin/la.dic");
    ASSERT_TRUE(la);
    EXPECT_EQ(la->encoding(), character_encoding(1));
    // The file stores this letter as the single byte E9, so the check passes only if the word is
    // converted to the dictionary's encoding before the lookup.
    EXPECT_TRUE(accepts(*la, U"caf\u00E9"));
    EXPECT_TRUE(accepts(*la, U"ni\u00F1o"));
    EXPECT_FALSE(accepts(*la, U"caf\u0142")) << "U+0142 has no byte in ISO 8859-1";
    // A word that cannot be converted cannot be looked up either, so the result is an empty list
    // and not an error.
    EXPECT_TRUE(la->suggest(u32_range(std::u32string(U"caf\u0142"))).empty());
    const std::vector<std::u32string> suggestions = la->suggest(u32_range(std::u32string(U"nino")));
    EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), U"ni\u00F1o"), suggestions.end())
        << "suggestions come back decoded";

    // Of the four letters, U+00F3 and "d" fit ISO 8859-1, but U+0142 and U+017A do not. One letter
    // without a byte is enough to keep the whole word out of this dictionary, which is reported in
    // the log.
    manager.add_word(U"\u0142\u00F3d\u017A");
    // The literal is split before "d" because a hex escape takes in every hex digit that follows:
    // "\xB3d" would be read as one escape that is too large for a char.
    EXPECT_TRUE(log.contains("added word \"\xC5\x82\xC3\xB3"
                             "d\xC5\xBA\" can't be encoded for dictionary "
                             "Packages/Latin/la.dic"));
    // Both special letters fit the encoding this time. The checker fetched before the word was
    // added is asked again, so existing holders must see the change without fetching anew.
    manager.add_word(U"gr\u00FC\u00DF");
    EXPECT_TRUE(accepts(*la, U"gr\u00FC\u00DF")) << "added words reach the reloaded dictionary";
}

TEST_F(tiny_dictionaries, a_missing_dictionary_gives_no_checker_and_is_tried_again_later) {
    test_support::log_capture log;
    DictionaryManager manager(&loader);
    EXPECT_FALSE(manager.get_dictionary("Packages/None/xx.dic"));
    EXPECT_EQ(log.count_starting_with("dictionary Packages/None/xx.dic not found"), 1);
    // The second request fails from memory: the count of log lines stays at 1, so the dictionary
    // was not searched for and reported again.
    EXPECT_FALSE(manager.get_dictionary("Packages/None/xx.dic"));
    EXPECT_EQ(log.count_starting_with("dictionary Packages/None/xx.dic not found"), 1)
        << "the failure is remembered";
    EXPECT_FALSE(manager.get_dictionary("Packages/../Tiny/en.dic")) << "the loader refuses ..";
}

TEST_F(tiny_dictionaries, ignored_words_are_accepted_by_every_dictionary) {
    DictionaryManager manager(&loader);
    const SP<SpellChecker> en = manager.get_dictionary("Packages/Tiny/en.dic");
    ASSERT_TRUE(en);
    // Counts the notifications; the manager keeps a plain pointer to it, so it has to stay alive
    // while registered.
    struct listener : SpellingListener {
        void spelling_changed() override { ++calls; }
        void dictionary_manager_gone() override {}
        int calls = 0;
    } heard;
    manager.add_listener(&heard);
    manager.ignore_word(U"zzyzx");
    manager.ignore_word(U"abba");
    EXPECT_TRUE(accepts(*en, U"zzyzx"));
    EXPECT_TRUE(accepts(*en, U"abba"));
    // A prefix of the ignored "abba" is still wrong, as whole words are compared.
    EXPECT_FALSE(accepts(*en, U"abb"));
    EXPECT_EQ(manager.ignored_words(), (std::vector<std::u32string>{U"abba", U"zzyzx"}));
    EXPECT_EQ(heard.calls, 2);
    // Taken off before the test ends, since heard is declared after manager and is destroyed
    // before it. The word added next must leave the count at 2.
    manager.remove_listener(&heard);
    manager.add_word(U"qwerty");
    EXPECT_EQ(heard.calls, 2);
}

TEST_F(tiny_dictionaries, a_buffer_outliving_its_manager_forgets_it) {
    // Declared outside the block so that it survives the manager made inside it.
    SP<TextBuffer> buffer;
    {
        DictionaryManager manager(&loader);
        buffer = make_sp<TextBuffer>(nullptr, nullptr, &manager);
        EXPECT_EQ(buffer->dictionary_manager(), &manager);
    }
    EXPECT_EQ(buffer->dictionary_manager(), nullptr)
        << "a window's controls can hold buffers past the environment";
    // Destroys the buffer here, to show that its clean-up also works once the manager is gone.
    buffer = nullptr;
}

TEST_F(tiny_dictionaries, a_zip_package_dictionary_is_read_through_a_private_copy) {
    resources_test::write_zip(dir / "zipped.velvane-package",
                              {{"zz.aff", "SET UTF-8\n"}, {"zz.dic", "2\nzipped\nwords\n"}});
    // Repeats the two folders mounted by the fixture and adds the zip file as a package of its own
    // under a longer prefix.
    mount({{"Packages/", dir / "packages", {}},
           {"Cache/", dir / "cache", {}},
           {"Packages/Zipped/", dir / "zipped.velvane-package", {}}});
    DictionaryManager manager(&loader);
    const SP<SpellChecker> zz = manager.get_dictionary("Packages/Zipped/zz.dic");
    ASSERT_TRUE(zz);
    EXPECT_TRUE(zz->check(u32_range(std::u32string(U"zipped"))));
    // One letter away from "zipped", so the checker is shown to hold real words and not to accept
    // everything.
    EXPECT_FALSE(zz->check(u32_range(std::u32string(U"zapped"))));
    EXPECT_TRUE(cache_is_empty()) << "the private copies go once Hunspell has read them";
}

} // namespace
