// The spelling service over the user's Preferences: added and ignored words written at once and
// read back by a new service, lists with stray elements kept whole, and buffers that follow the
// "spell_check" and "dictionary" settings and re-mark at once when a word list changes.
#include "core/json/json_reader.h"
#include "text/buffer/spelling/dictionary_manager.h"
#include "text/buffer/spelling/tiny_dictionaries.h"
#include "text/buffer/support/buffer_fixture.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

#include <gtest/gtest.h>

namespace {

using test_support::read_file;
using test_support::tiny_dictionaries;
using test_support::write_file;

// Adds a preferences file and a restartable service to the two dictionaries of the base fixture,
// so a test can compare what the manager holds in memory with what has reached the disk.
class dictionary_words : public tiny_dictionaries {
protected:
    std::string preferences_path() const { return dir / "packages/User/Preferences.velvane-settings"; }

    // A service on a fresh settings loader, as after a restart.
    struct service {
        // Preferences are loaded and the save hook is set before set_settings, so the manager
        // starts from the stored word lists and already has a way to write them back. The hook
        // captures this, so a service must stay where it was built and not be copied or moved.
        service(resource_loader& loader) : layers(loader, nullptr), manager(&loader) {
            preferences = layers.load("Preferences.velvane-settings");
            manager.words_saved = [this] { layers.save("Preferences.velvane-settings"); };
            manager.set_settings(preferences);
        }
        // Declared before manager because members are destroyed in reverse order: the hook in
        // manager uses layers, which therefore has to outlive it.
        settings_loader layers;
        DictionaryManager manager;
        SP<settings> preferences;
    };

    // Reads the list from the file rather than from the settings object, so a match proves that
    // the word was really written. A file that does not parse and an element that is not a string
    // each give a marker text, which makes the comparison fail with a readable message.
    std::vector<std::string> saved_list(const char* key) {
        json_parse_result parsed = parse_json(read_file(preferences_path()));
        if (!parsed)
            return {"(unreadable)"};
        value& root = parsed.document;
        std::vector<std::string> out;
        for (const value& v : root.members()[key].elements())
            out.push_back(v.is_string() ? v.string_value() : "(not a string)");
        return out;
    }
};

TEST_F(dictionary_words, added_and_ignored_words_persist_across_a_restart) {
    {
        // The inner block ends this service before the second one is built, so nothing but the
        // file carries the words across.
        service first(loader);
        ASSERT_TRUE(first.preferences);
        first.manager.add_word(U"wrng");
        first.manager.ignore_word(U"zzyzx");
        // Ignored after "zzyzx" but expected before it, which shows that the list is sorted and
        // not kept in order of arrival.
        first.manager.ignore_word(U"abc\u00E9");
        EXPECT_EQ(saved_list("added_words"), (std::vector<std::string>{"wrng"}));
        EXPECT_EQ(saved_list("ignored_words"), (std::vector<std::string>{"abc\xC3\xA9", "zzyzx"}))
            << "kept sorted";
    }
    // The preferences file was written after the fixture mounted its folders, so the loader
    // rescans before the second service loads it.
    rescan_all();
    service second(loader);
    EXPECT_EQ(second.manager.added_words(), (std::vector<std::u32string>{U"wrng"}));
    EXPECT_EQ(second.manager.ignored_words(), (std::vector<std::u32string>{U"abc\u00E9", U"zzyzx"}));
    const SP<SpellChecker> en = second.manager.get_dictionary("Packages/Tiny/en.dic");
    ASSERT_TRUE(en);
    // Neither word is in en.dic, so they can pass only through the lists that were read back.
    EXPECT_TRUE(en->check(u32_range(std::u32string(U"wrng"))));
    EXPECT_TRUE(en->check(u32_range(std::u32string(U"zzyzx"))));
}

TEST_F(dictionary_words, a_stray_element_does_not_cut_the_list_that_is_saved_again) {
    write_file(preferences_path(), R"({"added_words": ["alpha", 5, "beta", null, "gamma"],
                                       "ignored_words": ["one", {"x": 1}, "two"]})");
    rescan_all();
    service s(loader);
    EXPECT_EQ(s.manager.added_words(), (std::vector<std::u32string>{U"alpha", U"beta", U"gamma"}));
    EXPECT_EQ(s.manager.ignored_words(), (std::vector<std::u32string>{U"one", U"two"}));
    // The new word goes to the end: sorted, "delta" would stand before "gamma". The strays 5 and
    // null are gone from the file, or saved_list would show them as "(not a string)".
    s.manager.add_word(U"delta");
    EXPECT_EQ(saved_list("added_words"), (std::vector<std::string>{"alpha", "beta", "gamma", "delta"}))
        << "the words after the stray elements are not lost";
    // Unlike added words, ignored words are put in sorted place, so "three" lands between "one"
    // and "two".
    s.manager.ignore_word(U"three");
    EXPECT_EQ(saved_list("ignored_words"), (std::vector<std::string>{"one", "three", "two"}));
}

TEST_F(dictionary_words, a_preferences_change_is_followed_and_failed_dictionaries_retried) {
    service s(loader);
    // Asked for before its files exist, so that the manager has a failure to remember and later to
    // drop.
    EXPECT_FALSE(s.manager.get_dictionary("Packages/Later/en.dic"));
    write_file(dir / "packages/Later/en.aff", "SET UTF-8\n");
    write_file(dir / "packages/Later/en.dic", "1\nlater\n");
    rescan_all();
    s.preferences->set("added_words", value(value::array{value("extra")}));
    // The manager takes up the new list and forgets failed dictionaries on this notification, so
    // it has to come after both the value and the files are in place.
    s.preferences->notify_changed();
    EXPECT_EQ(s.manager.added_words(), (std::vector<std::u32string>{U"extra"}));
    const SP<SpellChecker> later = s.manager.get_dictionary("Packages/Later/en.dic");
    ASSERT_TRUE(later) << "a dictionary that failed is tried again after a settings change";
    // The word is not in the .dic file, so this shows that added words are also given to a
    // dictionary loaded after they were set.
    EXPECT_TRUE(later->check(u32_range(std::u32string(U"extra"))));
}

TEST_F(dictionary_words, buffers_follow_their_settings_and_re_mark_at_once) {
    // Declared before the buffer, so the buffer is destroyed first. No settings are given to this
    // manager; the buffer gets its own through apply.
    DictionaryManager manager(&loader);
    test_syntax_loader syntaxes;
    const SP<TextBuffer> buffer = make_sp<TextBuffer>(make_sp<Syntax>(&syntaxes), nullptr, &manager);
    const std::u32string text = U"hello wrld caf\u00E9 qqq";
    buffer->insertCharacters(0, u32_range(text), true, true);
    // Returns the text of the marked regions in the order the buffer reports them, read afresh on
    // each call so that a change made in between shows.
    auto marked = [&] {
        std::vector<text_region> regions;
        buffer->misspelled_regions(regions);
        std::vector<std::string> out;
        for (const text_region& r : regions)
            out.push_back(buffer->region_text(r));
        return out;
    };
    // ASSERT_TRUE returns only from this lambda, so after a parse failure the test would go on
    // with the settings applied before.
    auto apply = [&](const char* json) {
        json_parse_result parsed = parse_json(json);
        ASSERT_TRUE(parsed.ok());
        value& v = parsed.document;
        // A new object each time, so no key from an earlier call lingers.
        const SP<settings> values = make_sp<settings>();
        for (auto& [key, item] : v.members())
            values->set(key, item);
        buffer->apply_settings(values);
    };
    apply(R"({"spell_check": false, "spelling_selector": "source", "dictionary": "Packages/Tiny/en.dic"})");
    EXPECT_TRUE(marked().empty()) << "spell_check off: no checkers";
    apply(R"({"spell_check": true, "spelling_selector": "source", "dictionary": "Packages/Tiny/en.dic"})");
    EXPECT_EQ(marked(), (std::vector<std::string>{"wrld", "caf\xC3\xA9", "qqq"}));
    // The Latin dictionary accepts "café", which clears that mark. The third dictionary does not
    // exist and changes nothing: it neither accepts words nor stops the other two from being used.
    apply(R"({"spell_check": true, "spelling_selector": "source",
              "dictionary": ["Packages/Tiny/en.dic", "Packages/Latin/la.dic", "Packages/None/x.dic"]})");
    EXPECT_EQ(marked(), (std::vector<std::string>{"wrld", "qqq"}))
        << "a word is marked when no dictionary takes it";
    manager.ignore_word(U"qqq");
    EXPECT_EQ(marked(), (std::vector<std::string>{"wrld"})) << "ignoring re-marks the buffer at once";
    manager.add_word(U"wrld");
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(buffer->misspelling_count(), 0u);
}

} // namespace
