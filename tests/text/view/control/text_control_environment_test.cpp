// The shared text services: made from the resource and settings loaders, buffers made on them,
// the Preferences' "ignored_snippets" followed while the environment lives and not after, and the
// text commands and inline diff phantoms its controls are handed.
#include "render/text/font_factory.h"
#include "support/temp_dir.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/snippets/snippet_manager.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds the shared services for text controls on a temporary package folder and checks that they
// are wired to each other. The fixtures write the preferences and mount the folders; each test
// then makes an environment, loads its settings and takes buffers or control data from it. Changes
// travel both ways: an edit of the preferences object reaches the environment, and a word added to
// the dictionary ends up in the preferences file. The environment must be gone before the settings
// loader it was given, which its place inside the tests ensures.
class environment_test : public resources_test::resource_fixture {
public:
    environment_test() {
        std::filesystem::create_directories(dir / "cache");
        test_support::write_file(dir / "packages/User/Preferences.velvane-settings",
                                 "{\"ignored_snippets\": [\"old.velvane-snippet\"]}");
        mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}});
    }
    // Member initialisers run before the constructor's body, so this loader exists before the
    // folders are mounted. The settings themselves are loaded later, in the tests.
    settings_loader layers{loader, nullptr};
};

TEST_F(environment_test, makes_the_services_and_follows_the_preferences) {
    // Declared outside the block so that the settings object outlives the environment and can
    // still be changed afterwards.
    SP<settings> preferences;
    {
        text_control_environment environment(&loader, &layers, nullptr, nullptr, true);
        ASSERT_TRUE(environment.syntax_finder && environment.syntax_loader && environment.styler_manager &&
                    environment.meta_info_manager && environment.font_factory);
        ASSERT_TRUE(environment.snippet_manager && environment.completions);
        const text_control_init_data init = environment.init_data();
        EXPECT_EQ(init.snippet_manager, environment.snippet_manager);
        EXPECT_EQ(init.completions, environment.completions);
        EXPECT_EQ(init.syntax_finder, environment.syntax_finder.get());
        // The cast to the base type makes both sides pointers to the same class, so the comparison
        // is about the object.
        EXPECT_EQ(init.fonts, static_cast<FontFactory*>(environment.font_factory.get()));

        SP<TextBuffer> buffer = environment.create_buffer();
        EXPECT_EQ(buffer->size(), 0);
        // A new buffer starts with the plain text syntax rather than with none.
        EXPECT_EQ(buffer->storage().syntax(), environment.syntax_loader->plain_text());

        environment.load_settings();
        EXPECT_EQ(environment.ignored_snippets, (std::vector<std::string>{"old.velvane-snippet"}));
        // The list holds a bare file name while the question is about a full resource path, so the
        // match goes by the name.
        EXPECT_TRUE(environment.snippet_manager->is_ignored("Packages/old.velvane-snippet"))
            << "the snippet index follows the list";
        // Loading by name gives the settings that the environment follows, so a change made
        // through this pointer reaches it.
        preferences = layers.load("Preferences.velvane-settings");
        ASSERT_TRUE(preferences);
        value::array names;
        names.push_back(value("new.velvane-snippet"));
        preferences->set("ignored_snippets", value(std::move(names)));
        // Setting a value and announcing it are two steps; the environment's list is compared
        // after the announcement.
        preferences->notify_changed();
        EXPECT_EQ(environment.ignored_snippets, (std::vector<std::string>{"new.velvane-snippet"}))
            << "a change of the Preferences takes effect at once";
    }
    // After the environment, a change of the Preferences calls nothing of it (ASan reports one that does).
    preferences->set("ignored_snippets", value(value::array{}));
    preferences->notify_changed();
}

TEST_F(environment_test, its_controls_take_the_text_commands_and_the_inline_diff_phantoms) {
    text_control_environment environment(&loader, &layers, nullptr, nullptr, false);
    struct made {
        const char* name;
        text_control_init_data init;
        bool whole;
    };
    // Both cases use the same environment for their buffers and differ only in the data the
    // control is made with.
    const made cases[] = {
        {"from the environment", environment.init_data(), true},
        {"bare", text_control_init_data{}, false},
    };
    for (const made& c : cases) {
        // Each case needs a buffer of its own. The phantom factory is stored on the buffer, so one
        // left by the first case would make the bare one look equipped.
        SP<TextBufferView> view = make_sp<TextBufferView>(environment.create_buffer(), environment.views);
        SP<skyline_text_control> text = make_sp<skyline_text_control>(view.get(), c.init);
        EXPECT_EQ(text->find_command("select_all") != nullptr, c.whole) << c.name;
        EXPECT_EQ(text->find_command("toggle_inline_diff") != nullptr, c.whole) << c.name;
        EXPECT_EQ(bool(view->buffer().inline_diff_phantom_factory), c.whole) << c.name;
    }
}

} // namespace

namespace {

// The package holds a minimal Hunspell pair: the .aff file names the encoding, and the .dic file
// gives the number of words, 2, followed by the words. The preferences start as an empty object,
// so what is found in the file later was written by the test's own steps.
class environment_spelling : public resources_test::resource_fixture {
public:
    environment_spelling() {
        std::filesystem::create_directories(dir / "cache");
        test_support::write_file(dir / "packages/User/Preferences.velvane-settings", "{}");
        test_support::write_file(dir / "packages/Language - English/en_US.aff", "SET UTF-8\n");
        test_support::write_file(dir / "packages/Language - English/en_US.dic", "2\ngood\nword\n");
        mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}});
    }
    settings_loader layers{loader, nullptr};
};

TEST_F(environment_spelling, buffers_spell_check_and_added_words_reach_the_preferences_file) {
    text_control_environment environment(&loader, &layers, nullptr, nullptr, false);
    ASSERT_NE(environment.dictionary_manager, nullptr);
    EXPECT_EQ(environment.snippet_manager, nullptr) << "made without snippets: no snippet index";
    EXPECT_EQ(environment.completions, nullptr) << "and no completion loader";
    environment.load_settings();
    SP<TextBuffer> buffer = environment.create_buffer();
    const std::u32string text = U"good wrod word";
    buffer->insertCharacters(0, u32_range(text), true, true);
    // Spell checking is switched on through the buffer's settings, and the selector has to match
    // the scope of plain text for any word to be looked at.
    SP<settings> values = make_sp<settings>();
    values->set("spell_check", value(true));
    values->set("spelling_selector", value("text"));
    buffer->apply_settings(values);
    // Of the three words only "wrod" is missing from the dictionary, so the count is 1.
    EXPECT_EQ(buffer->misspelling_count(), 1u) << "the default dictionary of the English package";

    // One call does both jobs: it clears the mark in a buffer that is already open and stores the
    // word for later sessions.
    environment.dictionary_manager->add_word(U"wrod");
    EXPECT_EQ(buffer->misspelling_count(), 0u) << "every buffer is marked again at once";
    // The file is read back from disk with no save call in between, so adding the word has to
    // write it out by itself.
    const std::string saved = test_support::read_file(dir / "packages/User/Preferences.velvane-settings");
    EXPECT_NE(saved.find("\"added_words\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"wrod\""), std::string::npos) << saved;
}

} // namespace
