// The preferences page over a package fixture: opening and closing writes nothing, each key lands
// in its own file (also on a flush), a value changed back writes nothing; the setter's conversions,
// the radio selection, the restart note and "Browse..." through a queued picker answer.
#include "corvane/client/loop/basic_pages.h"
#include "corvane/client/messages/repo_client_changes.h"
#include "corvane/client/pages/preferences/preference_setter.h"
#include "corvane/client/pages/preferences/preference_tables.h"
#include "corvane/client/pages/preferences/preference_widgets.h"

#include "core/json/json_reader.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_changes.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/messages/repo_client_message.h"
#include "platform/px_dialog.h"
#include "support/temp_dir.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/menus/dropdown_list_button.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace resources_test {
namespace {

using test_support::write_file;
namespace fs = std::filesystem;

// Drives the preferences page, its setter and its widgets against settings files in a temporary
// directory, with a shipped package layer and a user layer over it. A test loads a settings file
// through the fixture's loader, hands widget text to set_preference_text and then looks at the
// loaded values, the files on disk or the dialogs shown. The page's environment is given the same
// loader, so a value set on a loaded file is what the page writes on a flush, a save or its
// closing. The later tests drop this fixture and hold the typed preference records against the
// packages in the source tree and against the section tables.
class preferences_fixture : public resource_fixture {
protected:
    void SetUp() override {
        // Later tests count on these exact values: the text "11" must leave font_size without an
        // own value, and "Disabled" must change nothing since "none" is already in effect.
        write_file(dir / "shipped/Default/Preferences.velvane-settings",
                   R"({"font_size": 11, "diff_style": "auto", "hardware_acceleration": "none"})");
        write_file(dir / "shipped/Default/Diff.velvane-settings", R"({"draw_white_space": "selection"})");
        write_file(dir / "shipped/Default/Commit Message.velvane-settings", R"({"rulers": [72]})");
        // Preferences alone gets a user file up front. Diff and Commit Message have none, so the
        // existence of theirs is proof that something was written.
        write_file(user_file("Preferences"), R"({"theme": "auto"})");
        mount({{"Packages/", dir / "shipped", {}}, {"Packages/", dir / "user", {}}});
        // The record of shown dialogs outlives a test, and restart_notes() would count what an
        // earlier one left in it.
        px_headless_clear_dialogs();
    }
    std::string user_file(const std::string& stem) {
        return dir / ("user/User/" + stem + ".velvane-settings");
    }
    static bool exists(const std::string& path) { return fs::exists(path); }
    // Reads past the loader, so it shows what was really written. A missing file gives an empty
    // string, in which every find() returns npos.
    static std::string on_disk(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Nanoseconds, with the seconds scaled up: 2 s and 5 ns give 2000000005. Whole seconds would
    // miss a second write within the same second. A missing file gives -1, so a before and after
    // comparison also notices a file that appears.
    static int64_t mtime(const std::string& path) {
        struct stat s {};
        return ::stat(path.c_str(), &s) == 0 ? int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec
                                             : -1;
    }
    SP<settings> load(const char* file) { return settings_files.load(file); }
    // The lookup is dereferenced without a check, so a test may pass only keys that
    // preference_type knows.
    static pref_type_data type(const char* key) { return *preference_type(key); }
    // Counts by the exact text, so other dialogs do not disturb the number. It is a running total
    // since SetUp.
    size_t restart_notes() const {
        size_t n = 0;
        for (const px_dialog_box& box : px_headless_dialogs_shown())
            n += box.text == restart_note_text;
        return n;
    }

    // Declared before environment, which is given its address: members are destroyed in reverse
    // order, so the loader outlives the environment.
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
};

TEST_F(preferences_fixture, opening_and_closing_writes_nothing_and_changes_land_in_their_files) {
    // Taken before the page exists, because both its constructor and its destructor must leave the
    // file alone.
    const int64_t before = mtime(user_file("Preferences"));
    { preferences_page untouched(&environment); }
    EXPECT_EQ(mtime(user_file("Preferences")), before);
    EXPECT_FALSE(exists(user_file("Diff")));
    EXPECT_FALSE(exists(user_file("Commit Message")));

    {
        preferences_page page(&environment);
        // Both shown in "Diffs": diff_style lives in Preferences, draw_white_space in Diff.
        set_preference_text(type("diff_style"), "Side by side", *load(preference_file_of("diff_style", 2)));
        set_preference_text(type("draw_white_space"), "Always visible",
                            *load(preference_file_of("draw_white_space", 2)));
        // The files are read below while the page is still open, so only the flush can have
        // written them.
        page.flush();
        // The widget gives the caption "Side by side", while the file holds the stored form
        // "side-by-side". The search text includes the blank after the colon, so it also depends
        // on how the writer lays out its JSON.
        EXPECT_NE(on_disk(user_file("Preferences")).find("\"diff_style\": \"side-by-side\""),
                  std::string::npos);
        EXPECT_NE(on_disk(user_file("Diff")).find("\"draw_white_space\": \"all\""), std::string::npos);
        // A flush must not create the file of a section in which nothing was changed.
        EXPECT_FALSE(exists(user_file("Commit Message")));

        // Changed and changed back after the flush: nothing more is written.
        const int64_t flushed = mtime(user_file("Diff"));
        // On disk the value is "all" since the flush, and it ends as "all" again. A page that
        // still compared with the values it was opened with would see a difference here and write
        // a second time.
        set_preference_text(type("draw_white_space"), "Never visible", *load("Diff.velvane-settings"));
        set_preference_text(type("draw_white_space"), "Always visible", *load("Diff.velvane-settings"));
        page.save();
        EXPECT_EQ(mtime(user_file("Diff")), flushed);
    }
    {
        preferences_page page(&environment);
        // No flush comes between the two changes, so the closing of the page is the only occasion
        // to write. The empty text removes the own [50, 72], which leaves the shipped [72] in
        // effect as before.
        set_preference_text(type("rulers"), "50, 72", *load("Commit Message.velvane-settings"));
        set_preference_text(type("rulers"), "", *load("Commit Message.velvane-settings"));
    }
    EXPECT_FALSE(exists(user_file("Commit Message"))) << "a value changed back writes nothing";
}

TEST_F(preferences_fixture, the_setter_converts_and_checks_what_the_widgets_give) {
    const SP<settings> prefs = load("Preferences.velvane-settings");
    const SP<settings> commit = load("Commit Message.velvane-settings");
    const SP<settings> diff = load("Diff.velvane-settings");
    // The rows run in order on shared settings objects, so each starts from what the rows before
    // it left. The 12 of the first row is still stored after "12.5" and "big" are refused, and
    // goes only with the empty text. Moving a row changes what the next ones expect.
    const struct {
        const char* key;
        SP<settings> values;
        const char* text;
        const char* stored; // JSON of the own value afterwards; null: none
    } rows[] = {
        {"font_size", prefs, "12", "12"},
        {"font_size", prefs, "12.5", "12"}, // a double is refused
        {"font_size", prefs, "big", "12"},
        {"rulers", commit, "50, 72", "[50, 72]"},
        {"rulers", commit, "abc", "[50, 72]"},
        {"editor_argument_format", prefs, "${file}:${line}", "\"${file}:${line}\""},
        {"editor_path", prefs, "C:\\tools\\ed \"x\".exe", "\"C:\\\\tools\\\\ed \\\"x\\\".exe\""},
        {"side_bar_layout", prefs, "Two columns, files on left", "\"commit_graph_as_column\""},
        {"word_wrap", diff, "Auto - apply word wrapping to text files only", "\"auto\""},
        {"word_wrap", diff, "Enabled", "true"},
        {"font_size", prefs, "", nullptr},
        // The value in effect (inherited) creates no own value.
        {"font_size", prefs, "11", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.key) + " <- " + r.text);
        set_preference_text(type(r.key), r.text, *r.values);
        // Holds the own values alone: after the empty text font_size is absent here although 11 is
        // still inherited. It is kept in a local because found and end() must come from the same
        // members object.
        const value own = r.values->to_value();
        const auto found = own.members().find(r.key);
        if (r.stored) {
            // An ASSERT, since the next line dereferences found and a missing key would make that
            // end().
            ASSERT_NE(found, own.members().end());
            EXPECT_EQ(json_text(found->second), r.stored);
        } else {
            EXPECT_EQ(found, own.members().end());
        }
    }
    // Relies on the rows above having left [50, 72] in commit, and closes the round trip from
    // field text to list and back.
    EXPECT_EQ(preference_field_text(type("rulers"), *commit->get("rulers")), "50, 72");
    // A title is built from the key, with blanks for underscores and each word capitalised. The
    // last check shows an exception: that rule would give "Diff Style", but the key has a title of
    // its own.
    EXPECT_EQ(preference_title("font_face"), "Font Face");
    EXPECT_EQ(preference_title("trim_trailing_white_space_on_save"), "Trim Trailing White Space On Save");
    EXPECT_EQ(preference_title("diff_style"), "Text Diff Style");
}

TEST_F(preferences_fixture, radio_selection_falls_back_to_the_default_and_then_to_none) {
    const SP<settings> prefs = load("Preferences.velvane-settings");
    const pref_type_data style = type("diff_style");
    // The captions are made in the order of the choices, so an index into options is also an index
    // into the choices: "inline" is 1 and the default "auto" is 0.
    std::vector<std::string> options;
    for (const std::string& choice : preference_choices("diff_style"))
        options.push_back(preference_value_caption(style, choice));
    EXPECT_EQ(selected_preference_option(style, value("inline"), options, *prefs, prefs.get()), 1u);
    EXPECT_EQ(selected_preference_option(style, value(), options, *prefs, prefs.get()), 0u) << "the default";
    // With no caption to match, the result is the number of options, one past the last index: 2
    // for these two. Callers must take that as no selection and not index with it.
    const std::vector<std::string> foreign = {"One", "Two"};
    EXPECT_EQ(selected_preference_option(style, value(), foreign, *prefs, prefs.get()), 2u);
    // git_binary's default is plain text, so no caption matches: the placeholder reads bundled.
    EXPECT_EQ(preference_value_caption(type("git_binary"),
                                       preference_default_text(type("git_binary"), *prefs, prefs.get())),
              "bundled");
    EXPECT_EQ(preference_field_text(type("git_binary"), value("system")), "system");
}

TEST_F(preferences_fixture, the_restart_note_shows_once_per_change_and_browse_stores_a_path) {
    const SP<settings> prefs = load("Preferences.velvane-settings");
    const pref_type_data acceleration = type("hardware_acceleration");
    set_preference_text(acceleration, "Disabled", *prefs); // already in effect
    EXPECT_EQ(restart_notes(), 0u);
    set_preference_text(acceleration, "Enabled - OpenGL", *prefs);
    EXPECT_EQ(restart_notes(), 1u);
    // The same text again is no change, so the running total stays at 1.
    set_preference_text(acceleration, "Enabled - OpenGL", *prefs);
    EXPECT_EQ(restart_notes(), 1u);
    // This value does change, from 11 to 14. The unchanged total shows that the note depends on
    // the key and not on every change.
    set_preference_text(type("font_size"), "14", *prefs);
    EXPECT_EQ(restart_notes(), 1u);

    px_headless_dialog_answer picked;
    picked.paths = std::vector<std::string>{"/opt/git/bin/git"};
    // Queued ahead of the click, because the headless picker takes its answer from the queue when
    // it opens.
    px_headless_queue_dialog_answer(picked);
    // Two captions go in and three entries come out: for a path preference the widget appends
    // "Browse..." by itself. The null value means that no own path is set yet.
    std::unique_ptr<control_builder> input = render_text_input(
        type("git_binary"), value(), {"System", "Bundled"}, prefs, prefs.get(), &environment);
    // The static casts rest on the structure that render_text_input builds, a linear container
    // whose second child is the dropdown. The asserts check only the counts, so a new structure
    // there needs new casts here.
    auto& row = static_cast<linear_container_builder&>(*input);
    ASSERT_EQ(row.children.size(), 2u);
    auto& list = static_cast<dropdown_list_button_builder&>(*row.children[1]);
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries.back().first, "Browse...");
    // Calls the list's handler with the caption, as a choice by the user would. What gets stored
    // must be the path picked, not the text "Browse...".
    list.on_select("Browse...");
    std::string stored;
    EXPECT_TRUE(prefs->get_string("git_binary", stored));
    EXPECT_EQ(stored, "/opt/git/bin/git");
}

TEST_F(preferences_fixture, messages_select_sections_and_ask_to_close) {
    preferences_page page(&environment);
    repo_client_context context;
    repo_client_changes changes;
    std::vector<app_effect> effects;
    page_posts posts;
    // The effects are shared by all sends and never cleared, so the size checks below count over
    // the whole test so far.
    const auto send = [&](preferences_page_message m) {
        repo_client_message message;
        message.payload = m;
        page.update(context, changes, &effects, posts, std::move(message));
    };
    send(preferences_messages::show_section{preferences_page_section::commit_messages});
    EXPECT_EQ(page.section(), 4);
    // One past the last section and one before the first. Both casts give values the enum does not
    // name, and the page must stay where it was, at 4.
    send(preferences_messages::show_section{preferences_page_section(7)});
    send(preferences_messages::show_section{preferences_page_section(-1)});
    EXPECT_EQ(page.section(), 4) << "sections stay within 0 to 6";
    EXPECT_TRUE(effects.empty());
    // The page only asks for the closing through an effect and stays usable, as the loop after it
    // still switches and renders sections.
    send(preferences_messages::close_window{});
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<close_window_effect>(effects[0].payload));
    for (int32_t section = 0; section < preferences_section_count; ++section) {
        send(preferences_messages::show_section{preferences_page_section(section)});
        EXPECT_NE(page.render(context, changes, posts), nullptr);
    }
}

TEST_F(preferences_fixture, the_default_shown_comes_from_the_typed_record_else_from_the_layers) {
    // This local and the namespace prefs get along: a name before :: is looked up only among
    // namespaces and types, so prefs::theme below still means the namespace.
    const SP<settings> prefs = load("Preferences.velvane-settings");
    const struct {
        const char* key;
        const char* shown;
    } rows[] = {
        {prefs::diff_style.key, "\"auto\""}, // typed text, as JSON
        {prefs::editor_argument_format.key, "\"${file}:${line}:${col}\""},
        {prefs::auto_diff_style_min_chars.key, "80"}, // typed number
        {prefs::render_commit_dialog_message_at_top.key, "true"},
        {prefs::git_binary.key, "bundled"}, // a path's default as plain text
        {prefs::ssh_path.key, "None"},      // no default value: the caption
        {prefs::font_size.key, "11"},       // a layered default: what the packages give
        {prefs::theme.key, ""},             // set in the user's own file only
    };
    for (const auto& r : rows)
        EXPECT_EQ(preference_default_text(type(r.key), *prefs, prefs.get()), r.shown) << r.key;
}

// The packages as shipped: each typed default is the shipped value in the key's own file, so the
// readers, the page and the files agree on it; a key without one is left to the files.
class shipped_preferences_test : public resource_fixture {
protected:
    // No user layer is mounted here, so a value that get() finds can only be the shipped one.
    void SetUp() override { mount({{"Packages/", CORVANE_SOURCE_DIR "/res", {}}}); }

    settings_loader settings_files{loader, nullptr};
};

TEST_F(shipped_preferences_test, each_typed_default_is_the_shipped_value_in_the_keys_own_file) {
    for (const preference_record& record : preference_records()) {
        const shown_preference& pref = record.preference;
        SCOPED_TRACE(pref.key);
        // Held in a local for the whole round, as found points to a value obtained from it.
        const SP<settings> layered = settings_files.load(pref.file);
        const value* found = layered->get(pref.key);
        if (record.default_caption) {
            // The caption tells what happens while the key is unset, so no file may set it.
            EXPECT_TRUE(pref.default_value.is_null());
            // Only paths may describe their unset state by a caption, as ssh_path does with
            // "None".
            EXPECT_TRUE(record.path);
            // The message dereferences found, but gtest evaluates it only on a failure, which is
            // just the case where found is not null.
            EXPECT_EQ(found, nullptr) << pref.file << ": " << json_text(*found);
            continue;
        }
        // Also asked of a record without a typed default: the shipped file is then the one source
        // of its default.
        ASSERT_NE(found, nullptr) << pref.file << " has no " << pref.key;
        if (!pref.default_value.is_null()) {
            EXPECT_TRUE(found->equals(pref.default_value))
                << pref.file << ": " << json_text(*found) << ", typed " << json_text(pref.default_value);
        }
    }
}

// The "Diffs" section shows four keys kept with the other preferences, and the rest in its own file.
TEST(preference_tables_test, each_key_is_shown_once_and_kept_in_its_file) {
    std::vector<std::string> shown;
    for (int32_t section = 0; section < preferences_section_count; ++section) {
        for (const char* key : preference_section(section).keys)
            shown.emplace_back(key);
    }
    // Equal sizes together with exactly one hit per record mean that no key is shown twice and
    // that no shown key lacks a record.
    ASSERT_EQ(shown.size(), preference_records().size());
    for (const preference_record& record : preference_records())
        EXPECT_EQ(std::count(shown.begin(), shown.end(), record.preference.key), 1) << record.preference.key;
    const std::vector<std::string> diffs(preference_section(2).keys.begin(),
                                         preference_section(2).keys.end());
    // The order is compared too, so moving a key within the section has to be followed here.
    EXPECT_EQ(diffs,
              (std::vector<std::string>{prefs::diff_style.key, prefs::image_diff_style.key,
                                        prefs::auto_diff_style_min_chars.key, prefs::word_wrap.key,
                                        prefs::draw_white_space.key, prefs::ignore_diff_white_space.key}));
    for (const char* key : {prefs::diff_style.key, prefs::image_diff_style.key,
                            prefs::auto_diff_style_min_chars.key, prefs::ignore_diff_white_space.key})
        EXPECT_STREQ(preference_file_of(key, 2), "Preferences.velvane-settings") << key;
    for (const char* key : {prefs::word_wrap.key, prefs::draw_white_space.key})
        EXPECT_STREQ(preference_file_of(key, 2), "Diff.velvane-settings") << key;
    EXPECT_STREQ(preference_file_of(prefs::rulers.key, 4), "Commit Message.velvane-settings");
    // A key that is not shown gets the file of the section passed in. The section is only the
    // fallback: with section 2, diff_style above still gives Preferences and not Diff.
    EXPECT_STREQ(preference_file_of("not_shown", 4), "Commit Message.velvane-settings") << "the section's";
    EXPECT_TRUE(is_path_preference(prefs::git_binary.key));
    EXPECT_FALSE(is_path_preference(prefs::theme.key));
}

} // namespace
} // namespace resources_test
