// The program's loader over fixture packages on the headless platform: the session reads, the
// OpenGL switch, waiting for a forwarded command line, the theme-specific settings and the diff
// styles' re-application, and the text services with the packages' snippets and completion files.
#include "corvane/app/startup/app_loader.h"

#include "corvane/app/menus/app_menu_delegate.h"

#include "corvane/app/shell/main_application.h"
#include "corvane/app/support/application_fixture.h"
#include "corvane/app_core/command_line/command_line.h"
#include "corvane/palette/commands/command_loader.h"
#include "platform/menu/px_menu.h"
#include "platform/px_window.h"
#include "render/support/texture_reads.h"
#include "support/log_capture.h"
#include "support/loop_pump.h"
#include "text/buffer/completions/completion_loader.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/snippets/snippet_manager.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/window/factory/default_window_factory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using test_support::write_file;

// Builds a small package tree in a temporary folder, runs the real loader over it and checks what
// the loader holds, logs and shows. start() writes the preferences, hands over the paths and the
// command line, and pumps until the application exists. Extra package files, line settings and
// box_hook therefore have to be in place before start() is called. Time moves only as a test
// advances the clock, which makes timed waits exact. TearDown and SetUp can also be called inside
// a test to run a second loader in the same folder.
class loader_test : public app_window_test {
protected:
    void SetUp() override {
        app_window_test::SetUp();
        write_file(dir / "shipped/Default/Default.velvane-keymap", "[]");
        write_file(dir / "shipped/Default/Default.velvane-mousemap", "[]");
        write_file(dir / "shipped/Default/Scroll Bar.velvane-mousemap", "[]");
        write_file(dir / "shipped/Default/Main.velvane-menu", "[]");
        write_file(dir / "shipped/Default/Corvane.velvane-theme", "[]");
        // The size of 15 is what the colour scheme test looks for to tell that the diff settings
        // were applied.
        write_file(dir / "shipped/Default/Diff.velvane-settings", R"({"font_size": 15})");
        // The diff settings' default colour scheme, which the text services load.
        write_file(dir / "shipped/Default/Ondrel.velvane-color-scheme", R"({"globals": {}, "rules": []})");
        std::filesystem::create_directories(dir / "data/Packages/User");
        std::filesystem::create_directories(dir / "state");
    }
    void TearDown() override {
        // A test may fail before the loader or its application exists, and some tests call
        // TearDown themselves, so both are checked.
        if (loader && loader->application()) {
            // The loop runs over a copy because closing a window takes it out of the application's
            // own list.
            for (window* w : std::vector<window*>(loader->application()->windows()))
                w->close();
        }
        // Pumping lets the closes finish, and the wait lets texture reads end, while the loader is
        // still there. The loader then goes before the base class takes down the platform it runs
        // on.
        pump();
        EXPECT_TRUE(test_support::wait_for_texture_reads());
        loader.reset();
        app_window_test::TearDown();
    }

    // Starts the loader with these preferences and waits until the application exists.
    bool start(const std::string& preferences = "{}", bool text_services = false) {
        // Written on each start, so a test that starts several loaders replaces the preferences of
        // the one before.
        write_file(dir / "shipped/Default/Preferences.velvane-settings", preferences);
        app_loader_setup setup;
        setup.config.shipped_packages_path = dir / "shipped";
        setup.config.data_path = dir / "data";
        setup.config.user_packages_path = dir / "data/Packages";
        setup.config.cache_path = dir / "cache";
        setup.state_directory = dir / "state";
        // The loader gets a pointer to the fixture's own command line, so that object has to
        // outlive it. Tests change its fields before start().
        setup.line = &line;
        setup.text_services = text_services;
        loader = std::make_unique<app_loader>(std::move(setup));
        // The factory holds pointers to the loader's own bindings and is handed to that same
        // loader. It has to be set before start(), which leads to windows being made.
        loader->set_window_factory(std::make_unique<default_window_factory>(
            &loader->key_bindings(), &loader->pointer_bindings(), &loader->scroll_bar_pointer_bindings()));
        // The loader's factory installed the dialog windows again.
        px_set_dialog_box_hook(box_hook);
        loader->set_timers(std::make_unique<work_queue_timer_scheduler>(px_main_queue));
        // If start() itself fails, the loop is not pumped. A false result therefore means either a
        // failed start or an application that did not appear in time.
        return loader->start() && test_support::pump_until([&] { return loader->application() != nullptr; });
    }
    // Moving the clock does not run anything by itself; the timers that have become due run in the
    // pump.
    void advance(int64_t ms) {
        clock.advance(ms);
        pump();
    }

    // The texts of the boxes shown since the last call, once the loop has run what was posted.
    std::vector<std::string> boxes() {
        pump();
        std::vector<std::string> texts;
        for (const px_dialog_box& box : px_headless_dialogs_shown())
            texts.push_back(box.text);
        px_headless_clear_dialogs();
        return texts;
    }

    test_support::temp_dir dir;
    command_line line;
    std::unique_ptr<app_loader> loader;
    // Tests that expect boxes record them (scripted_box closes each); any other box fails the test.
    px_dialog_box_hook box_hook = unexpected_box;
};

// A session file that is there but gives no session is moved aside before any save can replace it,
// and the user is told where it went: one that does not parse (its place logged) and one that
// cannot be read at all (a folder in its place).
TEST_F(loader_test, an_unusable_session_file_is_logged_kept_beside_as_bad_and_shown) {
    const std::string session = dir / "state/Session.velvane_session";
    const std::string auto_save = dir / "state/Auto Save Session.velvane_session";
    write_file(session, "{\n  \"windows\": ,\n}");
    // The folder gets something inside it so that the test can tell it was moved with its
    // contents.
    std::filesystem::create_directories(auto_save + "/inside");
    // Waiting for a command line holds back the restore, which leaves the session values there to
    // be looked at after start().
    line.wait = 1;
    box_hook = scripted_box;
    px_headless_clear_dialogs();
    test_support::log_capture log;
    ASSERT_TRUE(start());
    EXPECT_EQ(log.count_starting_with("error parsing session: "), 1);
    bool placed = false;
    for (const std::string& text : log.lines()) {
        if (text.starts_with("error parsing session: ")) {
            placed = text.ends_with(" at: 2:14");
            EXPECT_TRUE(placed) << text;
        }
    }
    // The restore waits: both values are still held, and both are empty.
    EXPECT_TRUE(loader->session().is_null());
    EXPECT_TRUE(loader->auto_save_session().is_null());

    std::vector<std::string> shown = boxes();
    // Sorting makes the check independent of which file is reported first. Both paths share a
    // folder, so "Auto Save Session" comes before "Session".
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown,
              (std::vector<std::string>{
                  "The session file " + auto_save +
                      " could not be used (it cannot be read). It was kept as " + auto_save + ".bad.",
                  "The session file " + session +
                      " could not be used (error parsing session: Expected value at: 2:14). It was kept "
                      "as " +
                      session + ".bad.",
              }));
    EXPECT_EQ(test_support::read_file(session + ".bad"), "{\n  \"windows\": ,\n}");
    EXPECT_TRUE(std::filesystem::is_directory(auto_save + ".bad/inside"));
    // The old names must be gone too, which shows the files were moved and not copied.
    EXPECT_FALSE(std::filesystem::exists(session));
    EXPECT_FALSE(std::filesystem::exists(auto_save));
}

// A missing session file is no problem and is not mentioned.
TEST_F(loader_test, a_missing_session_file_is_not_mentioned) {
    // The recording hook replaces the one that fails on a box, so here the empty list is what
    // shows that nothing was reported.
    box_hook = scripted_box;
    px_headless_clear_dialogs();
    ASSERT_TRUE(start());
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(dir / "state/Session.velvane_session.bad"));
}

// Settings, theme and colour-scheme files that do not read are shown in a box each, as key map,
// pointer map and menu errors are, and the program goes on with what did read.
TEST_F(loader_test, settings_theme_and_colour_scheme_errors_are_shown) {
    // The three files fail in different ways: the theme is well-formed JSON with a number where a
    // rule belongs, the colour scheme is malformed, and the preferences passed to start() have a
    // doubled comma.
    write_file(dir / "shipped/Default/Default.velvane-theme", "[1]");
    write_file(dir / "shipped/Default/Diff.velvane-settings",
               R"({"font_size": 15, "color_scheme": "Broken.velvane-color-scheme"})");
    write_file(dir / "shipped/Default/Broken.velvane-color-scheme", "{,}");
    box_hook = scripted_box;
    px_headless_clear_dialogs();
    // The text services are switched on because they are what loads the colour scheme named in the
    // diff settings.
    ASSERT_TRUE(start("{\"a\": 1,, }", true));
    const std::vector<std::string> shown = boxes();
    // Only the start of a text is compared, as the rest carries the details of the error. One
    // match for each of three starts and a total of three leave no room for a further box.
    const auto count = [&](const std::string& start) {
        return std::count_if(shown.begin(), shown.end(),
                             [&](const std::string& t) { return t.starts_with(start); });
    };
    EXPECT_EQ(count("Error trying to parse settings: "), 1) << testing::PrintToString(shown);
    EXPECT_EQ(count("Errors parsing theme:\n"), 1) << testing::PrintToString(shown);
    EXPECT_EQ(count("Error loading colour scheme Broken.velvane-color-scheme: "), 1)
        << testing::PrintToString(shown);
    EXPECT_EQ(shown.size(), 3u) << testing::PrintToString(shown);
    EXPECT_NE(loader->application(), nullptr);
}

TEST_F(loader_test, opengl_in_any_letter_case_switches_new_windows_to_opengl) {
    struct acceleration {
        const char* preferences;
        bool opengl;
    };
    for (const acceleration& c :
         {acceleration{R"({"hardware_acceleration": "OpenGL"})", true},
          acceleration{R"({"hardware_acceleration": "opengl"})", true},
          acceleration{R"({"hardware_acceleration": "directx"})", false}, acceleration{"{}", false}}) {
        ASSERT_TRUE(start(c.preferences));
        EXPECT_EQ(loader->opengl(), c.opengl) << c.preferences;
        // Each case needs a fresh loader, as the preferences are read at start. The SetUp after
        // the last case leaves a complete fixture for the TearDown that the test framework runs at
        // the end.
        TearDown();
        SetUp();
    }
}

TEST_F(loader_test, waiting_for_a_forwarded_command_line_gives_up_after_40_steps_of_25_ms) {
    line.wait = 1;
    test_support::log_capture log;
    ASSERT_TRUE(start());
    // After 39 steps 975 ms have passed and the loader still waits with no window open. The next
    // step reaches 40 * 25 = 1000 ms, which logs the timeout and lets the restore run.
    for (int i = 0; i < 39; ++i)
        advance(25);
    EXPECT_FALSE(log.contains("Error: Timeout waiting for IPC connection"));
    EXPECT_TRUE(loader->application()->windows().empty());
    advance(25);
    EXPECT_TRUE(log.contains("Error: Timeout waiting for IPC connection"));
    EXPECT_EQ(loader->application()->windows().size(), 1u) << "the restore ran and opened a window";
}

TEST_F(loader_test, a_repository_forwarded_while_waiting_opens_before_the_restore) {
    auto repository = std::make_unique<test_support::git_repository>();
    repository->write("a.txt", "a\n");
    repository->commit_all("first");
    line.wait = 1;
    test_support::log_capture log;
    ASSERT_TRUE(start());
    // Four steps' worth of time has passed, well inside the limit of 1000 ms, so the loader is
    // still waiting when the command line comes.
    advance(100);
    command_line forwarded;
    command_line_action open;
    open.repository = repository->path();
    forwarded.actions.push_back(open);
    loader->application()->handle_command_line(forwarded);
    advance(25);
    // With the step before the loop this adds 51 * 25 = 1275 ms, 1375 ms in all. That is past the
    // limit, so a wait that had not ended would have logged its timeout by now.
    for (int i = 0; i < 50; ++i)
        advance(25);
    EXPECT_FALSE(log.contains("Error: Timeout waiting for IPC connection"));
    ASSERT_EQ(loader->application()->windows().size(), 1u) << "the restore opened no second window";
    EXPECT_EQ(tab_repository_path(*main_application::current_tab(loader->application()->windows()[0])),
              repository->path());
}

TEST_F(loader_test, theme_specific_settings_take_the_theme_companion_as_their_parent) {
    // The word Theme in the settings name is replaced by the theme's file name without folder or
    // extension, so Packages/Dusk/Dusk.velvane-theme gives Dusk.
    EXPECT_EQ(theme_settings_companion("Diff - Theme.velvane-settings", "Corvane.velvane-theme"),
              "Diff - Corvane.velvane-settings");
    EXPECT_EQ(
        theme_settings_companion("File Mode - Theme.velvane-settings", "Packages/Dusk/Dusk.velvane-theme"),
        "File Mode - Dusk.velvane-settings");
    ASSERT_TRUE(start());
    settings_loader& files = *loader->settings_files();
    for (const char* file : {"Commit Message", "File Mode", "Diff"}) {
        // The fixture writes none of these layered files or their companions; the parent link has
        // to be there even so.
        SP<settings> layered = files.load(std::string(file) + " - Theme.velvane-settings");
        EXPECT_TRUE(layered->has_parent(files.load(std::string(file) + " - Corvane.velvane-settings")))
            << file;
    }
}

TEST_F(loader_test, a_changed_colour_scheme_of_the_diff_settings_reapplies_them_an_added_one_does_not) {
    ASSERT_TRUE(start());
    EXPECT_EQ(loader->current_theme()->font_size(), 15) << "the diff settings' font size";
    struct change {
        const char* path;
        bool added;
        bool reapplies;
    };
    // A modified file counts when its name matches the scheme's without regard to folder, letter
    // case or extension, so ONDREL.tmTheme in another package matches Ondrel. The first row has a
    // matching name but is an addition, and the last has a different name.
    for (const change& c : {change{"Packages/User/Ondrel.velvane-color-scheme", true, false},
                            change{"Packages/User/Ondrel.velvane-color-scheme", false, true},
                            change{"Packages/Dusk/ONDREL.tmTheme", false, true},
                            change{"Packages/User/Other.velvane-color-scheme", false, false}}) {
        // Read before the loop runs again: a re-application may also start a theme reload.
        SP<compiled_theme> theme = loader->current_theme();
        // The 9 is a marker: a re-application puts back 15 from the diff settings, and otherwise
        // the 9 stays. The paths are passed straight to the loader, so no such files need to
        // exist.
        theme->set_font_size(9);
        if (c.added)
            loader->file_added(c.path);
        else
            loader->file_modified(c.path);
        EXPECT_EQ(theme->font_size(), c.reapplies ? 15 : 9) << c.path;
        pump();
    }
}

} // namespace

namespace {

TEST_F(loader_test, the_ready_application_installs_the_menu_delegate_and_reads_the_command_files) {
    write_file(dir / "shipped/Default/Default.velvane-commands",
               R"([{"caption": "Fetch", "command": "fetch"}])");
    ASSERT_TRUE(start());
    ASSERT_NE(loader->menu_delegate(), nullptr);
    EXPECT_EQ(px_default_menu_delegate(), loader->menu_delegate());
    ASSERT_NE(loader->commands(), nullptr);
    // The command files are read in the background, so the entries may not be there as soon as the
    // application is.
    ASSERT_TRUE(test_support::pump_until([&] { return !loader->commands()->loading(); }));
    ASSERT_EQ(loader->commands()->entries().size(), 1u);
    EXPECT_EQ(loader->commands()->entries()[0].command_text.to_string(), "fetch");
    // Without a window the application's own commands answer.
    command* found = loader->menu_delegate()->find_enabled_command("new_window", value(), {}, nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->name(), "new_window");
    // Taking the fixture down inside the test makes it possible to check that the platform no
    // longer points to the delegate of a loader that is gone. SetUp then gives the framework's own
    // TearDown something to take down.
    TearDown();
    EXPECT_EQ(px_default_menu_delegate(), nullptr);
    SetUp();
}

TEST_F(loader_test, the_text_services_index_the_packages_snippets_and_load_their_completion_files) {
    write_file(dir / "shipped/Default/loop.velvane-snippet",
               "<snippet><content>for ($1) {}</content><tabTrigger>for</tabTrigger></snippet>");
    write_file(dir / "shipped/Default/words.velvane-completions", R"({"completions": ["forward"]})");
    ASSERT_TRUE(start("{}", true));
    text_control_environment* text = loader->text_environment();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->snippet_manager, nullptr) << "the application asks for snippets";
    ASSERT_NE(text->completions, nullptr);
    // The snippet is looked up by its package path, not its place on disk, and without waiting, as
    // indexing belongs to the start. The completion files below load in the background and do need
    // the wait.
    EXPECT_NE(text->snippet_manager->find("Packages/Default/loop.velvane-snippet"), nullptr)
        << "the files already there are indexed at start";
    ASSERT_TRUE(test_support::pump_until([&] { return !text->completions->loading(); }));
    std::vector<completion_entry> entries;
    // The query is matched loosely: the f and w of "fw" occur in that order in "forward", though
    // not side by side.
    text->completions->query("fw", substring("source.c"), entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].trigger.to_string(), "forward");
}

} // namespace
