// The application's commands, each found by name and run on headless windows: tabs and windows, the
// recent list, restoring closed repositories, the generic commands, and leaving the program.
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "corvane/app/support/application_fixture.h"
#include "corvane/app/support/plain_tab.h"
#include "platform/pixel_snap.h"
#include "platform/px_clipboard.h"
#include "platform/px_placement.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/window/impl/window_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

namespace {

value json(const std::string& text) {
    // Empty text stands for a command run without arguments and is not parsed at all.
    if (text.empty())
        return value();
    json_parse_result parsed = parse_json(substring(text));
    EXPECT_TRUE(parsed) << text;
    return parsed ? std::move(parsed.document) : value();
}

// Drives the commands as a user's binding would and writes a window's tabs as short text, so a
// test can compare states such as "a,b*,c" before and after a command.
class commands_test : public application_test {
protected:
    command& find(const char* name) {
        command* found = app->find_command(name);
        // A fatal ASSERT needs a function that returns void, so a missing command is reported here
        // and the test goes on.
        EXPECT_NE(found, nullptr) << name;
        // Static, because the reference handed out has to outlive the call.
        static bound_dummy missing;
        return found ? *found : missing;
    }
    // Runs the command as a binding does: only when it is enabled in context.
    bool run(const char* name, const std::string& args = "", const context_variable_map& context = {}) {
        command& c = find(name);
        const value parsed = json(args);
        // False means the command was disabled and did not run. True says only that it ran, not
        // that it changed anything.
        if (!c.is_enabled_in_context(parsed, context))
            return false;
        c.run(parsed, context);
        pump();
        return true;
    }
    std::string caption(const char* name, const std::string& args) {
        // The string is made while the buffer still exists, in case the caption points into it.
        inline_buffer buffer;
        return find(name).caption_in_context(json(args), {}, &buffer);
    }
    // The tabs of the last window by the names of their plain pages ("welcome" for others), the
    // selected one marked with '*'.
    std::string last_window_tabs() {
        root_control* root = last_root();
        if (!root)
            return "";
        std::string text;
        for (size_t i = 0; i < root->tabs().size(); ++i) {
            // The title is the starting name. A tab whose repository path is in named shows its
            // letter instead, since the path of a temporary repository differs from run to run.
            std::string name = root->tabs()[i]->title().title;
            const std::string path = tab_repository_path(*root->tabs()[i]);
            for (const auto& [letter, repository] : named)
                if (path == repository)
                    name = letter;
            text += (i ? "," : "") + name + (int32_t(i) == root->selected() ? "*" : "");
        }
        return text;
    }
    window* window_with(std::initializer_list<const char*> names) {
        window* w = app->open_window({}, {}, value(), value());
        root_control* root = root_of(w);
        // A new window starts with a welcome tab. It is held here and removed only after the
        // others are added, so the window is not left without tabs in between.
        SP<repo_client_control> welcome(root->tabs()[0]);
        for (const char* name : names)
            root->add_tab(make_plain_tab(name).get(), true);
        root->remove_tab(welcome.get());
        pump();
        return w;
    }

    // Returned by find when a name is unknown. Apart from its empty name it behaves as the base
    // class does.
    struct bound_dummy final : command {
        const char* name() const override { return ""; }
    };
    // Letter to repository path, filled by the test and read by last_window_tabs.
    std::map<std::string, std::string> named;
    // Owned by the fixture, so the repositories are still there while TearDown closes the
    // application.
    std::vector<std::unique_ptr<test_support::git_repository>> repositories;
};

TEST_F(commands_test, every_application_command_is_found_by_name_in_its_order) {
    const char* names[] = {"new_tab",
                           "restore_tab",
                           "close_tab",
                           "next_tab",
                           "prev_tab",
                           "prompt_new_repository",
                           "display_clone_page",
                           "prompt_open_repository",
                           "quick_open_repository",
                           "quick_switch_repository",
                           "new_window",
                           "open_preferences",
                           "close_preferences",
                           "exit",
                           "generate_debug_info",
                           "open_repository",
                           "open_recent",
                           "clear_recent",
                           "clear_recent_missing",
                           "update_check",
                           "copy_to_clipboard",
                           "open_dir",
                           "open_url",
                           "open_in_editor",
                           "open_dir_in_quillon",
                           "show_about_window",
                           "show_changelog",
                           "redo_or_repeat",
                           "resize_window"};
    for (const char* name : names) {
        command* found = app->find_command(name);
        ASSERT_NE(found, nullptr) << name;
        // Comparing the name as well catches a lookup that returns some other command.
        EXPECT_STREQ(found->name(), name);
    }
    // The lookup needs the exact name: case counts, and a prefix is not enough.
    EXPECT_EQ(app->find_command("New_tab"), nullptr);
    EXPECT_EQ(app->find_command("new_ta"), nullptr);

    // Every tab reaches them after its own commands.
    window* w = app->open_window({}, {}, value(), value());
    // Both lookups must give the same object, not a second command of that name.
    EXPECT_EQ(main_application::current_tab(w)->find_command("new_window"), app->find_command("new_window"));
}

TEST_F(commands_test, tab_and_window_commands_act_on_the_last_window) {
    // Tabs are written in order with commas between them, and '*' follows the selected one.
    struct tab_case {
        const char* command;
        const char* args;
        const char* before;
        const char* after;
    };
    // Going past either end wraps around. Closing the selected b selects c, which moves into its
    // place, and a new tab goes to the end and is selected.
    const tab_case cases[] = {
        {"next_tab", "", "a,b,c*", "a*,b,c"}, {"prev_tab", "", "a*,b,c", "a,b,c*"},
        {"next_tab", "", "a,b*,c", "a,b,c*"}, {"close_tab", "", "a,b*,c", "a,c*"},
        {"new_tab", "", "a*", "a,New Tab*"},  {"display_clone_page", "", "a*", "a,New Tab*"},
    };
    for (const tab_case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " on " + c.before);
        std::vector<const char*> names;
        std::string before(c.before);
        std::vector<std::string> parts;
        // Splits at commas, with a missing comma clamped to the end of the text. "a,b*,c" has six
        // characters: the pieces start at 0, 2 and 5, then at becomes 7 and the loop ends.
        for (size_t at = 0; at <= before.size();) {
            const size_t comma = std::min(before.find(',', at), before.size());
            parts.push_back(before.substr(at, comma - at));
            at = comma + 1;
        }
        window* w = app->open_window({}, {}, value(), value());
        root_control* root = root_of(w);
        SP<repo_client_control> welcome(root->tabs()[0]);
        int32_t selected = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            // The star is only a mark. It is cut off before the name becomes a tab title.
            if (parts[i].ends_with('*')) {
                selected = int32_t(i);
                parts[i].pop_back();
            }
            root->add_tab(make_plain_tab(parts[i]).get(), false);
        }
        root->remove_tab(welcome.get());
        // Done after the welcome tab is gone, because only then do the tab positions match those
        // in parts.
        root->select_tab(selected);
        pump();
        // Checks the starting state first, so a wrong setup is not blamed on the command.
        ASSERT_EQ(last_window_tabs(), c.before);
        EXPECT_TRUE(run(c.command, c.args));
        EXPECT_EQ(last_window_tabs(), c.after);
        // Gives each case a fresh application. The SetUp after the last case is matched by the
        // TearDown the test framework runs itself.
        TearDown();
        SetUp();
    }

    // On a welcome tab the clone page is there already.
    app->open_window({}, {}, value(), value());
    EXPECT_TRUE(run("display_clone_page"));
    EXPECT_EQ(last_window_tabs(), "New Tab*");
    EXPECT_TRUE(run("new_window"));
    EXPECT_EQ(app->windows().size(), 2u);
}

TEST_F(commands_test, without_a_window_the_window_commands_do_nothing_or_open_one) {
    EXPECT_FALSE(run("close_tab")) << "disabled";
    EXPECT_FALSE(run("restore_tab")) << "disabled";
    // Unlike the two above, these stay enabled without a window. They run, find nothing to act on
    // and open nothing.
    for (const char* name : {"next_tab", "prev_tab", "resize_window", "generate_debug_info"})
        EXPECT_TRUE(run(name)) << name;
    EXPECT_TRUE(app->windows().empty());
    EXPECT_TRUE(run("new_tab"));
    EXPECT_EQ(app->windows().size(), 1u) << "a new window holds the new tab";
}

TEST_F(commands_test, restore_tab_reopens_the_closed_repositories_newest_first) {
    for (const char* letter : {"A", "B"})
        named[letter] = repositories.emplace_back(make_repository())->path();
    app->open_window({}, {}, value(), value());
    app->open_repository(named["A"], true);
    app->open_repository(named["B"], true);
    // The history may fill only after some turns of the loop, and a tab closed before that could
    // leave nothing to restore.
    ASSERT_TRUE(test_support::pump_until([&] { return last_root()->repository_history().size() == 2; }));
    // This tab keeps the window from running out of tabs when both repositories are closed.
    app->new_tab();
    pump();
    ASSERT_EQ(last_window_tabs(), "A,B,New Tab*");
    root_control* root = last_root();
    for (int i = 0; i < 2; ++i) {
        // Closing position 0 twice closes A, then B, which has moved up. B is therefore the newest
        // and must come back first.
        root->select_tab(0);
        EXPECT_TRUE(run("close_tab"));
    }
    ASSERT_EQ(last_window_tabs(), "New Tab*");

    EXPECT_TRUE(run("restore_tab"));
    EXPECT_EQ(last_window_tabs(), "B*") << "the welcome tab gives way";
    EXPECT_TRUE(run("restore_tab"));
    EXPECT_EQ(last_window_tabs(), "B,A*");
    // The command is still enabled with nothing left to reopen, and then changes nothing.
    EXPECT_TRUE(run("restore_tab"));
    EXPECT_EQ(last_window_tabs(), "B,A*") << "every remembered repository is open";
}

TEST_F(commands_test, the_recent_commands_read_their_index_and_keep_entries_without_a_path) {
    test_support::temp_dir existing;
    // With an empty list, index 0 is already out of range and both clearing commands are disabled.
    EXPECT_FALSE(find("open_recent").is_visible_in_context(json(R"({"index": 0})"), {}));
    EXPECT_EQ(caption("open_recent", R"({"index": 0})"), "");
    EXPECT_FALSE(run("clear_recent"));
    EXPECT_FALSE(run("clear_recent_missing"));

    // Five entries: 0 and 3 name missing folders, 2 an existing one, 1 is an object without a path
    // and 4 is a plain string.
    app->recent_entries() = json(R"([{"path": "/no/such/one"}, {"mark": 1}, {"path": ")" + existing.path() +
                                 R"("}, {"path": "/no/such/two"}, "plain"])")
                                .elements();
    struct index_case {
        const char* args;
        bool visible;
        std::string caption;
    };
    // Fractions are cut off, so 1.9 reads entry 1, which is visible with an empty caption because
    // it has no path, and 2.9 reads entry 2. An index past the end, below zero, of another kind or
    // absent hides the command.
    for (const index_case& c :
         {index_case{R"({"index": 0})", true, "/no/such/one"}, index_case{R"({"index": 1.9})", true, ""},
          index_case{R"({"index": 2.9})", true, existing.path()}, index_case{R"({"index": 5})", false, ""},
          index_case{R"({"index": -1})", false, ""}, index_case{R"({"index": "2"})", false, ""},
          index_case{"", false, ""}}) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(find("open_recent").is_visible_in_context(json(c.args), {}), c.visible);
        EXPECT_EQ(caption("open_recent", c.args), c.caption);
    }

    EXPECT_TRUE(run("clear_recent_missing"));
    // Only entries 0 and 3 are removed. The ASSERT stops the test before the lines below index a
    // shorter list.
    ASSERT_EQ(app->recent().size(), 3u);
    EXPECT_TRUE(app->recent()[0].members().count("mark"));
    EXPECT_EQ(app->recent()[1].members().at("path").string_value(), existing.path());
    EXPECT_TRUE(app->recent()[2].is_string()) << "an entry without a path string stays";
    EXPECT_TRUE(run("clear_recent"));
    EXPECT_TRUE(app->recent().empty());
}

TEST_F(commands_test, generic_commands_expand_their_arguments_and_check_what_they_need) {
    // A $name in an argument is replaced from this map, so "$folder/$file" becomes
    // "/tmp/x/notes.txt".
    const context_variable_map context{{"file", "notes.txt"}, {"folder", "/tmp/x"}};
    EXPECT_TRUE(run("copy_to_clipboard", R"({"text": "$folder/$file"})", context));
    std::string copied;
    EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &copied, {}, nullptr));
    EXPECT_EQ(copied, "/tmp/x/notes.txt");

    // The command needs a folder once its arguments are expanded. A bare file name has none, and
    // neither does a variable that is not in the map.
    EXPECT_FALSE(run("open_dir", R"({"path": "notes.txt"})", context)) << "no folder part";
    EXPECT_FALSE(run("open_dir", R"({"dir": "$missing", "file": "a"})", context));
    // Only asks whether the command is enabled, because running it could open a real folder on the
    // desktop.
    EXPECT_TRUE(find("open_dir").is_enabled_in_context(json(R"({"path": "$folder/$file"})"), context));
    EXPECT_TRUE(find("open_dir").is_enabled_in_context(json(R"({"dir": "/tmp"})"), context));
    EXPECT_FALSE(find("open_dir_in_quillon").is_enabled_in_context(json(R"({"dir": ""})"), context));
    EXPECT_TRUE(find("open_dir_in_quillon").is_enabled_in_context(json(R"({"dir": "$folder"})"), context));

    EXPECT_EQ(caption("redo_or_repeat", ""), "Redo");
    EXPECT_TRUE(run("redo_or_repeat"));
    EXPECT_EQ(caption("open_url", ""), "Open Url");

    // Capturing starts before show_changelog runs, so its message cannot be missed.
    test_support::log_capture log;
    EXPECT_TRUE(run("show_about_window"));
    // Counted after the about window is asked for, so that window is not taken for a later one.
    const std::size_t windows_before = window_list().size();
    for (const char* name : {"show_changelog", "generate_debug_info", "quick_open_repository",
                             "quick_switch_repository", "open_preferences"})
        EXPECT_TRUE(run(name)) << name;
    // The notes are read off the main thread. A development build reads the notes of the source tree and
    // opens their window; otherwise no notes lie beside the test program, which is logged.
    const auto asked = [&, windows_before] {
        const std::vector<std::string> lines = log.lines();
        return window_list().size() > windows_before ||
               std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                   // Searching backwards from position 0 can match only at the start of the line.
                   return l.rfind("changelog: unable to read ", 0) == 0;
               });
    };
    // Each round pumps, so that work finished on another thread can reach the main loop. The limit
    // of 1000 rounds keeps a failure from hanging the test.
    for (int i = 0; i < 1000 && !asked(); ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(asked());
}

TEST_F(commands_test, resize_window_sizes_the_last_window_in_scaled_units) {
    window* w = app->open_window({}, {}, value(), value());
    struct size_case {
        const char* args;
        double width, height;
    };
    // A missing width is 1200 and a missing height 650, whatever the window's size is: the second
    // case gives 1200 although the first left it at 1000. Fractions are cut off, so 900.7 gives
    // 900.
    for (const size_case& c : {size_case{R"({"width": 1000})", 1000, 650}, size_case{"", 1200, 650},
                               size_case{R"({"width": 900.7, "height": 500})", 900, 500}}) {
        SCOPED_TRACE(c.args);
        EXPECT_TRUE(run("resize_window", c.args));
        const vec2 size = px_get_restored_client_size(w->native_window());
        // The expected size goes through the same scaling, so the check does not depend on the
        // scale in use.
        EXPECT_EQ(size.x, ui_scaled(c.width));
        EXPECT_EQ(size.y, ui_scaled(c.height));
    }
}

TEST_F(commands_test, exit_flushes_the_pages_saves_and_ends_the_loop_with_0) {
    plain_page* page = nullptr;
    window* w = app->open_window({}, {}, value(), value());
    root_of(w)->add_tab(make_plain_tab("a", &page).get(), true);
    pump();
    // Compared as a difference, since opening the window and adding a tab may have saved already.
    const int saves = app->session_saves();
    // Called directly and not through run, whose own pump would take the end of the loop and
    // discard the exit code checked below.
    find("exit").run(value(), {});
    EXPECT_EQ(page->flushes, 1) << "the page writes what it holds before the process ends";
    EXPECT_EQ(app->session_saves(), saves + 1);
    // Starts at -1, so a 0 afterwards must have been written by the pump.
    int exit_code = -1;
    EXPECT_FALSE(pump(&exit_code));
    EXPECT_EQ(exit_code, 0);
}

TEST_F(commands_test, the_restart_for_an_update_flushes_the_pages_and_saves_before_it_goes_on) {
    plain_page* page = nullptr;
    window* w = app->open_window({}, {}, value(), value());
    root_of(w)->add_tab(make_plain_tab("a", &page).get(), true);
    pump();
    const int saves = app->session_saves();
    // Both are read inside the callback, since only there do they show what was done before going
    // on. A value still at -1 means the callback never ran.
    int flushes_seen = -1, saves_seen = -1;
    bool go_on = false;
    app->prepare_restart([&](bool yes) {
        go_on = yes;
        flushes_seen = page->flushes;
        saves_seen = app->session_saves();
    });
    // Checked without a pump: the callback has run by the time prepare_restart returns.
    EXPECT_TRUE(go_on);
    EXPECT_EQ(flushes_seen, 1) << "an open page writes what it holds before the installer starts";
    EXPECT_EQ(saves_seen, saves + 1);
}

TEST_F(commands_test, closing_the_last_window_flushes_its_pages_before_the_save) {
    plain_page* page = nullptr;
    window* first = app->open_window({}, {}, value(), value());
    window* second = window_with({"a"});
    root_of(second)->add_tab(make_plain_tab("b", &page).get(), false);
    int flushes = 0;
    // The page may be destroyed along with its window, so it counts into a local that can still be
    // read afterwards.
    page->flushes_outside = &flushes;
    pump();
    // Closes the window without the counted page, so the page's own window is the last one left.
    px_headless_close(first->native_window());
    pump();
    EXPECT_EQ(flushes, 0) << "other windows are still open";
    px_headless_close(second->native_window());
    pump();
    EXPECT_EQ(flushes, 1);
}

} // namespace
