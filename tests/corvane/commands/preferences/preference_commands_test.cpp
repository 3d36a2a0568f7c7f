// The preference commands on recorded settings files: what is set, what is saved and how often,
// the checked states, the captions, and the file names refused.
#include "../support/command_fixture.h"
#include "corvane/commands/preferences/preference_commands.h"
#include "ui/resources/settings/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using commands_test::command_fixture;
using commands_test::json;

struct recording_files final : settings_files {
    std::map<std::string, SP<settings>> files;
    std::vector<std::string> loads;
    std::vector<std::string> saves;

    SP<settings> load(substring name) override {
        loads.push_back(name.to_string());
        // Indexing the map inserts a null pointer for a name not seen before; the check below
        // fills it, so later loads of that name return the same object.
        SP<settings>& file = files[name.to_string()];
        if (!file)
            file = make_sp<settings>();
        return file;
    }
    bool save(substring name) override {
        // Only the name is logged. The changed value already sits in the shared object, so a save
        // has nothing to copy.
        saves.push_back(name.to_string());
        return true;
    }
    // Reads through load, so each lookup also adds a name to loads; a test that counts loads must
    // clear the log or avoid this helper first.
    const value* get(const std::string& file, const char* key) {
        return load(substring(file))->get(substring(key));
    }
};

std::string caption_of(const command& c, const value& args) {
    inline_buffer buffer;
    return c.caption(args, &buffer);
}

TEST(set_preference, saves_a_changed_value_once_and_checks_it_by_kind_and_content) {
    auto files = std::make_shared<recording_files>();
    set_preference_command set(files);
    const value args = json(R"({"setting": "font_size", "value": 12})");
    EXPECT_FALSE(set.is_checked(args));
    set.run(args);
    EXPECT_EQ(files->saves, std::vector<std::string>{"Preferences.velvane-settings"});
    ASSERT_NE(files->get("Preferences.velvane-settings", "font_size"), nullptr);
    EXPECT_TRUE(files->get("Preferences.velvane-settings", "font_size")->equals(value(12)));
    // The stored 12 already equals the argument, so this run must not save again: the count stays
    // at 1.
    set.run(args);
    EXPECT_EQ(files->saves.size(), 1u);
    EXPECT_TRUE(set.is_checked(args));
    // 12 and 12.0 are numerically equal but differ in kind, integer against floating point, and
    // the check tells them apart.
    EXPECT_FALSE(set.is_checked(json(R"({"setting": "font_size", "value": 12.0})")));

    const value wrap = json(R"({"file": "Diff.velvane-settings", "setting": "word_wrap", "value": false})");
    // The setting is still absent here, and absent does not count as false: the command is
    // unchecked until false is really stored.
    EXPECT_FALSE(set.is_checked(wrap));
    // Stored directly, without a save, so the checked state follows the loaded settings and the
    // save count asserted at the end stays 1.
    files->load(substring("Diff.velvane-settings"))->set(substring("word_wrap"), value(false));
    EXPECT_TRUE(set.is_checked(wrap));

    // Missing arguments: nothing read, nothing saved, never checked.
    files->loads.clear();
    for (const char* incomplete : {R"({"setting": "font_size"})", R"({"value": 12})"}) {
        set.run(json(incomplete));
        EXPECT_FALSE(set.is_checked(json(incomplete)));
    }
    EXPECT_TRUE(files->loads.empty());
    EXPECT_EQ(files->saves.size(), 1u);
}

TEST(toggle_preference, flips_a_boolean_and_treats_anything_else_as_false) {
    const struct {
        const char* before;
        // Only a stored true turns into false. The number 1 and the string "yes" are not booleans,
        // so they are read as false and become true.
        bool after;
    } rows[] = {{nullptr, true}, {R"("yes")", true}, {"true", false}, {"false", true}, {"1", true}};
    for (const auto& row : rows) {
        // New files for each row keep the save count at exactly one per toggle.
        auto files = std::make_shared<recording_files>();
        if (row.before)
            files->load(substring("Preferences.velvane-settings"))
                ->set(substring("gutter"), json(row.before));
        toggle_preference_command toggle(files);
        toggle.run(json(R"({"setting": "gutter"})"));
        EXPECT_TRUE(files->get("Preferences.velvane-settings", "gutter")->equals(value(row.after)))
            << (row.before ? row.before : "absent");
        EXPECT_EQ(files->saves.size(), 1u);
        // Toggling does not report a checked state, even in the rows where the setting has just
        // become true.
        EXPECT_FALSE(toggle.is_checked(json(R"({"setting": "gutter"})")));
    }
}

// The file is looked up in the user's own folder: a name that leaves it, or is no settings file,
// must not be written.
TEST(preference_files, only_plain_settings_file_names_are_used) {
    const struct {
        const char* file;
        bool used;
    } rows[] = {
        {"Mine.velvane-settings", true},
        {"../Mine.velvane-settings", false},
        {"sub/Mine.velvane-settings", false},
        {"..\\Mine.velvane-settings", false},
        {"/etc/Mine.velvane-settings", false},
        {".velvane-settings", false},
        {"Mine.json", false},
        {"Mine.velvane-settings/..", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(is_settings_file_name(row.file), row.used);
        auto files = std::make_shared<recording_files>();
        value args = json(R"({"setting": "s", "value": 1})");
        // Assigned as a member, so the backslash in a row's name needs no JSON escaping.
        args.members()["file"] = row.file;
        set_preference_command(files).run(args);
        toggle_preference_command(files).run(args);
        // An accepted name is saved twice: set stores 1 where nothing was, then toggle reads that
        // 1 as not true and stores true. A refused name must stop both commands before they even
        // load.
        EXPECT_EQ(files->saves.size(), row.used ? 2u : 0u);
        EXPECT_EQ(files->loads.empty(), !row.used);
    }
}

TEST(set_word_wrap, caption_is_the_json_text_and_the_diff_settings_hold_the_choice) {
    auto files = std::make_shared<recording_files>();
    set_word_wrap_command wrap(files);
    EXPECT_EQ(caption_of(wrap, json(R"({"word_wrap": "auto"})")), "\"auto\"");
    EXPECT_EQ(caption_of(wrap, json(R"({"word_wrap": true})")), "true");
    EXPECT_EQ(caption_of(wrap, json("{}")), "null");

    wrap.run(json(R"({"word_wrap": "auto"})"));
    // Unlike set_preference, this command saves on each run even when the value is unchanged,
    // hence two entries below.
    wrap.run(json(R"({"word_wrap": "auto"})"));
    EXPECT_EQ(files->saves, (std::vector<std::string>{"Diff.velvane-settings", "Diff.velvane-settings"}));
    EXPECT_TRUE(wrap.is_checked(json(R"({"word_wrap": "auto"})")));
    EXPECT_FALSE(wrap.is_checked(json(R"({"word_wrap": false})")));
    EXPECT_FALSE(wrap.is_checked(json("{}")));

    // With no settings files at all, running must do nothing and the checked state must be false.
    set_word_wrap_command without(nullptr);
    without.run(json(R"({"word_wrap": true})"));
    EXPECT_FALSE(without.is_checked(json(R"({"word_wrap": "auto"})")));
}

TEST(toggle_ignore_diff_whitespace, caption_names_the_change_and_the_run_flips_the_page_flag) {
    command_fixture f;
    command* toggle = f.find("toggle_ignore_diff_whitespace");
    EXPECT_EQ(caption_of(*toggle, value::make_object()), "Hide Whitespace Changes");
    ASSERT_TRUE(f.run("toggle_ignore_diff_whitespace"));
    EXPECT_TRUE(f.payload<browse_messages::set_ignore_whitespace>().ignore);
    // The run only posted a message, so the page flag is set by hand to reach the opposite
    // caption.
    f.page.ignore_diff_white_space = true;
    EXPECT_EQ(caption_of(*toggle, value::make_object()), "Show Whitespace Changes");
    ASSERT_TRUE(f.run("toggle_ignore_diff_whitespace"));
    // Index 1 picks the second posted message; the first run's message is still at index 0.
    EXPECT_FALSE(f.payload<browse_messages::set_ignore_whitespace>(1).ignore);
}

} // namespace
