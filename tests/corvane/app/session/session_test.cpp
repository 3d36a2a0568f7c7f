// The session files: the document a save writes, which saved tree a start restores from and what it
// reopens, the throttled auto-save, failed writes, and the release notes after an older build.
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/json/json_reader.h"
#include "corvane/app/session/session_files.h"
#include "corvane/app/support/application_fixture.h"
#include "corvane/app/support/plain_tab.h"
#include "corvane/app_core/command_line/command_line.h"
#include "platform/px_placement.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/window/impl/window_list.h"

#include <gtest/gtest.h>

#include <regex>

#include <algorithm>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using test_support::read_file;
using test_support::write_file;

// Folders count as well, and links are followed: a link to a device exists here, which is why the
// full-disk test asks lstat instead.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Bad JSON fails the test but does not stop it: the caller goes on with an empty value.
value parse(const std::string& text) {
    json_parse_result parsed = parse_json(substring(text));
    EXPECT_TRUE(parsed) << text;
    return parsed ? std::move(parsed.document) : value();
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at every position and
// the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The permission bits of a saved file.
unsigned session_file_mode(const std::string& path) {
    // A missing file gives 0, which cannot pass for the 0600 the tests expect. The mask drops the
    // file type bits that st_mode also holds.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
}

// Runs the application on a state folder of its own. The folder and the repositories are members,
// so they outlast a TearDown and SetUp inside a test, which is how the tests below start the
// application anew on the same files.
class session_test : public application_test {
protected:
    // The folder is handed over before the base class sets up, so the application starts with it.
    void SetUp() override {
        state_directory = state.path();
        application_test::SetUp();
    }
    std::string file(const char* suffix) const { return session_file_path(state.path(), suffix); }

    // Each window as its tabs' names (A, B, C for the fixture's repositories, "welcome" otherwise),
    // the selected one marked with '*', windows in order separated by '|'.
    std::string shown() {
        std::string text;
        for (window* w : app->windows()) {
            if (!text.empty())
                text += "|";
            root_control* root = root_of(w);
            for (size_t i = 0; i < root->tabs().size(); ++i) {
                // A tab without a repository path reads "welcome", and a path outside the
                // fixture's repositories stays written out in full, so an unexpected tab shows up
                // in the failure message.
                const std::string path = tab_repository_path(*root->tabs()[i]);
                std::string name = path.empty() ? "welcome" : path;
                for (size_t r = 0; r < repositories.size(); ++r) {
                    // The index picks the letter: repository 0 is A, 2 is C.
                    if (path == repositories[r]->path())
                        name = std::string(1, char('A' + r));
                }
                // Two windows, the first with A and a selected B, the second with C alone, read
                // "A,B*|C*".
                text += (i ? "," : "") + name + (int32_t(i) == root->selected() ? "*" : "");
            }
        }
        return text;
    }
    // Removes every tab before it first updates: a tab that starts reading while its window goes
    // would leave its reads answering nobody.
    void drop_tabs() {
        for (window* w : app->windows()) {
            root_control* root = root_of(w);
            // Taken from the back until none is left, so no index goes stale while the list
            // shrinks.
            while (!root->tabs().empty())
                root->remove_tab(root->tabs().back().get());
        }
    }
    // The JSON text with $A, $B and $C standing for the repositories' paths.
    std::string with_paths(std::string text) {
        // Only repositories made so far are replaced, so a test creates them before it calls this;
        // with one repository "$B" would stay as it is.
        for (size_t r = 0; r < repositories.size(); ++r)
            text = replace_all(text, std::string("$") + char('A' + r), repositories[r]->path());
        return text;
    }

    test_support::temp_dir state;
    // The order of creation fixes the letters that shown() and with_paths() use.
    std::vector<std::unique_ptr<test_support::git_repository>> repositories;
};

// Compares the whole file with a golden text, so key order, indentation and number format count as
// well as the values.
TEST_F(session_test, a_save_writes_the_windows_repository_tabs_recent_entries_and_positions) {
    window* first = app->open_window({}, {}, value(), value());
    root_of(first)->add_tab(make_plain_tab("a").get(), false);
    root_of(first)->add_tab(make_plain_tab("b").get(), true);
    // This window holds only its welcome tab and must leave no trace: three windows are open, but
    // the golden text lists two.
    window* welcome_only = app->open_window({}, {}, value(), value());
    window* second = app->open_window({}, {}, value(), value());
    root_of(second)->add_tab(make_plain_tab("c").get(), true);
    root_control* second_root = root_of(second);
    // The tab the window opened with goes only after c is in, so the window is never without a
    // tab.
    second_root->remove_tab(second_root->tabs()[0].get());
    // Tab d stays unready. The golden text lists it under "windows" but in neither "recent" nor
    // "window_positions", which the other three tabs do reach.
    plain_page* unready = nullptr;
    root_of(second)->add_tab(make_plain_tab("d", &unready).get(), false);
    unready->ready = false;
    // Added before the tabs have been pumped, so it ends up last in "recent", where the newest
    // entry stands first.
    app->add_recent(parse(R"({"path": "/repos/old", "side_bar_visible": false})"));
    clock.advance(300);
    pump();
    ASSERT_EQ(tab_count(welcome_only), 1u);
    const std::vector<window*>& order = app->windows();
    ASSERT_EQ(order.size(), 3u);
    // The golden text puts the tabs of the first window before those of the second, so the
    // application's own window order has to agree.
    ASSERT_LT(std::find(order.begin(), order.end(), first), std::find(order.begin(), order.end(), second));

    app->save_session();

    const std::string placement = px_window_placement_text(second->native_window());
    ASSERT_FALSE(placement.empty());
    // Keys are in alphabetical order and the sizes keep their ".0". The project_dir line is
    // spliced in only when the application has such a folder, since an empty one is not written.
    const std::string expected =
        R"({
	"last_version": 2079,
	"new_window_session":
	{
		"window_height": 650.0,
		"window_width": 1200.0
	},
	"next_update_check": 0,)" +
        std::string(app->project_dir().empty() ? ""
                                               : "\n\t\"project_dir\": \"" + app->project_dir() + "\",") +
        R"(
	"recent":
	[
		{
			"path": "/repos/c"
		},
		{
			"path": "/repos/b"
		},
		{
			"path": "/repos/a"
		},
		{
			"path": "/repos/old",
			"side_bar_visible": false
		}
	],
	"select_repository":
	{
		"height": 0.0,
		"last_filter": "",
		"selected_items":
		[
		],
		"width": 0.0
	},
	"window_positions":
	{
		"/repos/a": "$P1",
		"/repos/b": "$P1",
		"/repos/c": "$P2"
	},
	"windows":
	[
		{
			"tabs":
			[
				{
					"path": "/repos/a",
					"selected": false
				},
				{
					"path": "/repos/b",
					"selected": true
				}
			]
		},
		{
			"tabs":
			[
				{
					"path": "/repos/c",
					"selected": true
				},
				{
					"path": "/repos/d",
					"selected": false
				}
			]
		}
	]
}
)";
    // $P1 occurs twice, because a and b share the first window and so its placement; $P2 is the
    // second window's.
    const std::string golden = replace_all(
        replace_all(expected, "$P1", px_window_placement_text(first->native_window())), "$P2", placement);
    // The next update check is a time the schedule picks (its own tests cover it).
    const std::string saved =
        std::regex_replace(read_file(file(session_file_suffix)), std::regex("\"next_update_check\": [0-9]+"),
                           "\"next_update_check\": 0");
    EXPECT_EQ(saved, golden);
    // A save writes to this neighbouring file first, and nothing of it may remain once the session
    // file is in place.
    EXPECT_FALSE(exists(file(session_file_suffix) + ".tmp"));
}

TEST_F(session_test, a_start_restores_from_the_better_tree_and_opens_each_repository_once) {
    // Made once for all cases: the repositories survive the restart at the end of each round.
    for (int i = 0; i < 3; ++i)
        repositories.push_back(make_repository());
    // The two trees go to restore_session in this order, the auto-save first. "null" stands for a
    // file that held nothing.
    struct restore_case {
        const char* name;
        const char* auto_save;
        const char* session;
        bool command_line_opens_c;
        const char* expected;
    };
    // Only a real true selects a tab: "selected": 1 in the fourth case does not, so the first tab
    // is taken. In the case with A listed three times, the first place wins: the second window has
    // nothing left to open and vanishes, and its selected flag for A does not move the selection
    // away from B.
    const restore_case cases[] = {
        {"an auto-save with windows wins", R"({"windows": [{"tabs": [{"path": "$A", "selected": true}]}]})",
         R"({"windows": [{"tabs": [{"path": "$B", "selected": true}]}]})", false, "A*"},
        {"an auto-save without windows loses", R"({"windows": []})",
         R"({"windows": [{"tabs": [{"path": "$B", "selected": true}]}]})", false, "B*"},
        {"an auto-save that is no object loses", R"([1])",
         R"({"windows": [{"tabs": [{"path": "$B", "selected": true}]}]})", false, "B*"},
        {"no tab selected selects the first", "null",
         R"({"windows": [{"tabs": [{"path": "$A", "selected": false}, {"path": "$B", "selected": 1}]}]})",
         false, "A*,B"},
        {"the selected flag picks the tab", "null",
         R"({"windows": [{"tabs": [{"path": "$A", "selected": false}, {"path": "$B", "selected": true}]}]})",
         false, "A,B*"},
        {"a repository listed twice gets one tab at its first place", "null",
         R"({"windows": [{"tabs": [{"path": "$A"}, {"path": "$B", "selected": true}, {"path": "$A"}]},
                         {"tabs": [{"path": "$A", "selected": true}]}, {"tabs": [{"path": "$C"}]}]})",
         false, "A,B*|C*"},
        {"a window's own path opens before its tabs", "null",
         R"({"windows": [{"path": "$A", "tabs": [{"path": "$B"}]}]})", false, "A*,B"},
        {"a command line that opened a window restores none", "null",
         R"({"windows": [{"tabs": [{"path": "$A", "selected": true}]}]})", true, "C*"},
        {"nothing saved opens a welcome window", "null", "null", false, "welcome*"},
        {"a tab whose folder is gone is left out", "null",
         R"({"windows": [{"tabs": [{"path": "$A/gone", "selected": true}, {"path": "$B"}]}]})", false, "B*"},
        {"a window of gone folders alone is left out", "null",
         R"({"windows": [{"path": "$C/gone", "tabs": [{"path": "$A/gone", "selected": true}]}]})", false,
         "welcome*"},
    };
    for (const restore_case& c : cases) {
        SCOPED_TRACE(c.name);
        command_line line;
        // The action opens C before the saved tree is looked at, and an open window is enough to
        // leave that tree alone: "C*" without A.
        if (c.command_line_opens_c) {
            command_line_action open;
            open.repository = repositories[2]->path();
            line.actions.push_back(open);
        }
        app->restore_session(parse(with_paths(c.auto_save)), parse(with_paths(c.session)), line);
        EXPECT_EQ(shown(), c.expected);
        // No case may raise a message box, not even those whose folders are gone.
        EXPECT_EQ(boxes(), std::vector<std::string>{});
        // A new application for each case, so no window of one round is counted in the next. The
        // last SetUp leaves one for the test's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(session_test, a_restored_window_takes_its_saved_place_and_the_positions_start_afresh) {
    repositories.push_back(make_repository());
    const std::string placement = "0,0,1,-1,-1,-1,-1,540,120,80,920,00000000000000000000000000000000";
    // The auto-save is an empty value here, so the session tree is the one restored.
    app->restore_session(
        value(),
        parse(with_paths(R"({"window_positions": {"$A": ")" + placement +
                         R"("}, "windows": [{"tabs": [{"path": "$A", "selected": true}]}]})")),
        command_line{});
    ASSERT_EQ(shown(), "A*");
    // The window reports the very text that was saved, so the placement survives the round trip
    // unchanged.
    EXPECT_EQ(px_window_placement_text(app->windows()[0]->native_window()), placement);
    EXPECT_TRUE(app->window_positions().empty()) << "only this run's positions from now on";
    drop_tabs();
}

// Saved sizes come from a file that may be damaged or from a larger set-up: a window never grows
// past the monitors (the headless one is 1920 x 1080), whatever the session says.
TEST_F(session_test, saved_window_sizes_and_places_larger_than_the_screens_are_cut_to_them) {
    repositories.push_back(make_repository());
    repositories.push_back(make_repository());
    // The two windows take different paths: $A has no saved position and gets the size for new
    // windows, while $B has a position of its own. 1e308 is a valid double but far outside any
    // integer type.
    app->restore_session(
        value(), parse(with_paths(R"({"new_window_session": {"window_width": 30000, "window_height": 1e308},
            "window_positions": {"$B": "0,0,1,-1,-1,-1,-1,65000,-65000,-65000,65000"},
            "windows": [{"tabs": [{"path": "$A", "selected": true}]}, {"tabs": [{"path": "$B", "selected": true}]}]})")),
        command_line{});
    ASSERT_EQ(shown(), "A*|B*");
    for (window* w : app->windows()) {
        // The restored size is the one a window returns to from being maximized, so a maximized
        // window could not hide an oversized value.
        const vec2 size = px_get_restored_client_size(w->native_window());
        // The lower bounds matter too: cutting must not shrink a window to nothing.
        EXPECT_GT(size.x, 100);
        EXPECT_LE(size.x, 1920);
        EXPECT_GT(size.y, 100);
        EXPECT_LE(size.y, 1080);
    }
    drop_tabs();
}

TEST_F(session_test, a_start_in_safe_mode_says_so_a_quarter_second_later) {
    // The flag has to be set before SetUp, so the application made for this test is dropped and
    // another one started.
    TearDown();
    safe_mode = true;
    SetUp();
    command_line line;
    line.safe_mode = 1;
    app->restore_session(value(), value(), line);
    // 249 ms must show nothing and one more makes 250, which pins the delay to the millisecond.
    clock.advance(249);
    pump();
    EXPECT_TRUE(boxes().empty());
    clock.advance(1);
    pump();
    // boxes() hands over the messages gathered so far and starts afresh, so they are kept here for
    // both checks.
    const std::vector<std::string> shown_boxes = boxes();
    ASSERT_EQ(shown_boxes.size(), 1u);
    EXPECT_TRUE(shown_boxes[0].starts_with("Safe Mode\n\nCorvane has been started in safe mode."))
        << shown_boxes[0];
}

TEST_F(session_test, plain_path_recent_entries_become_objects_with_their_window_entry_state) {
    // Three kinds of recent entry: "/r/a" is a plain path with a window entry, "/r/b" is already
    // an object, and "/r/c" is a plain path that no window mentions.
    app->load_session_state(value(), parse(R"({
        "recent": ["/r/a", {"path": "/r/b", "mark": 1}, "/r/c"],
        "windows": [{"path": "/r/a", "position": "0,0", "side_bar_visible": false, "tabs": []}],
        "previous_commit_messages": ["one", "two", 3, "four"],
        "window_positions": {"/r/a": "1,2"},
        "new_window_session": {"window_width": 900, "window_height": 500}})"));
    // "/r/a" takes over the members of its window entry except "position"; "/r/b" is unchanged;
    // "/r/c" becomes an object with its path alone. The order of the file is kept.
    value::array expected = parse(R"([
        {"path": "/r/a", "side_bar_visible": false, "tabs": []},
        {"path": "/r/b", "mark": 1},
        {"path": "/r/c"}])")
                                .elements();
    // Stops the test on a wrong count, because the loop below indexes both lists.
    ASSERT_EQ(app->recent().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(app->recent()[i].equals(expected[i])) << i;
    // The value comes from "window_positions", not from the "0,0" in the window entry.
    EXPECT_EQ(app->window_position_for("/r/a"), "1,2");
    EXPECT_TRUE(app->new_window_session().equals(parse(R"({"window_width": 900, "window_height": 500})")));
}

TEST_F(session_test, the_auto_save_is_written_once_two_minutes_after_the_first_change) {
    window* w = app->open_window({}, {}, value(), value());
    // Adding the tab is the change that arms the timer; nothing here calls schedule_auto_save.
    root_of(w)->add_tab(make_plain_tab("a").get(), true);
    pump();
    ASSERT_TRUE(app->auto_save_armed());
    // One millisecond short of the delay, so the next step shows that the write comes exactly on
    // time.
    clock.advance(auto_save_delay_ms - 1);
    pump();
    EXPECT_FALSE(exists(file(auto_save_file_suffix)));
    clock.advance(1);
    pump();
    ASSERT_TRUE(exists(file(auto_save_file_suffix)));
    EXPECT_FALSE(exists(file(auto_save_temp_file_suffix)));
    // The timer is not armed again by its own write; only a new change does that.
    EXPECT_FALSE(app->auto_save_armed());
    // The session keeps commit messages: only the owner may read it.
    EXPECT_EQ(session_file_mode(file(auto_save_file_suffix)), 0600u);
    const value saved = parse(read_file(file(auto_save_file_suffix)));
    EXPECT_EQ(saved.members().at("windows").elements().size(), 1u);

    // Changes inside the next two minutes make one more write, two minutes after the first.
    delete_file(file(auto_save_file_suffix).c_str());
    app->schedule_auto_save();
    clock.advance(60000);
    pump();
    app->new_tab();
    // A second request at 60000 ms must not restart the wait. 60000 + 59999 = 119999 ms is still
    // too early and one more reaches the two minutes; a restarted timer would not write until
    // 180000 ms.
    app->schedule_auto_save();
    clock.advance(59999);
    pump();
    EXPECT_FALSE(exists(file(auto_save_file_suffix)));
    clock.advance(1);
    pump();
    EXPECT_TRUE(exists(file(auto_save_file_suffix)));

    // A regular save replaces the session file and removes the auto-save.
    app->schedule_auto_save();
    clock.advance(auto_save_delay_ms);
    pump();
    ASSERT_TRUE(exists(file(auto_save_file_suffix)));
    // Called while an auto-save lies on the disk: once the session file holds the newer state, the
    // auto-save must not win the next start.
    app->save_session();
    EXPECT_TRUE(exists(file(session_file_suffix)));
    EXPECT_EQ(session_file_mode(file(session_file_suffix)), 0600u);
    EXPECT_FALSE(exists(file(auto_save_file_suffix)));
}

TEST_F(session_test, a_failed_write_is_logged_and_keeps_the_older_session_and_the_auto_save) {
    // Neither text is JSON: the test only checks whether the files are touched, so any
    // recognisable content will do.
    write_file(file(session_file_suffix), "old session");
    write_file(file(auto_save_file_suffix), "newest state");
    // A folder where the temporary file goes: the write fails, also for root.
    ASSERT_TRUE(create_directory((file(session_file_suffix) + ".tmp").c_str()));
    app->open_window({}, {}, value(), value());
    test_support::log_capture log;
    app->save_session();
    EXPECT_TRUE(log.contains("Unable to write session file: " + file(session_file_suffix) + ".tmp"));
    // The old file is replaced only after the temporary one is complete, so a failure before that
    // leaves it whole. The auto-save goes only after a successful save and therefore stays too.
    EXPECT_EQ(read_file(file(session_file_suffix)), "old session");
    EXPECT_EQ(read_file(file(auto_save_file_suffix)), "newest state");

    // The backup copy is written before the regular file, and fails on its own.
    write_file(file(backup_session_file_suffix), "old backup");
    // The obstacles change places: now the backup's temporary file is blocked and the regular one
    // is free again.
    ASSERT_TRUE(create_directory((file(backup_session_file_suffix) + ".tmp").c_str()));
    remove_directory((file(session_file_suffix) + ".tmp").c_str());
    // With true the save writes the backup as well.
    app->save_session(true);
    EXPECT_TRUE(log.contains("Unable to write session file: " + file(backup_session_file_suffix) + ".tmp"));
    EXPECT_EQ(read_file(file(backup_session_file_suffix)), "old backup");
    // The failed backup does not hold up the regular save, which replaces the old session and,
    // having worked, removes the auto-save.
    EXPECT_NE(read_file(file(session_file_suffix)), "old session");
    EXPECT_FALSE(exists(file(auto_save_file_suffix)));
}

// A full disk: the temporary files lead to a device that takes no bytes. The cut-off temporary file
// is removed and the user is told once, however often the saves and auto-saves try again, until a
// write succeeds; a later failure is told again.
TEST_F(session_test, a_full_disk_is_shown_once_and_leaves_no_temporary_file) {
    write_file(file(session_file_suffix), "old session");
    const std::string temporary = file(session_file_suffix) + ".tmp";
    // The auto-save has one more stage: its temporary file is itself written through a ".tmp"
    // neighbour, so that is the name to block.
    const std::string auto_temporary = file(auto_save_temp_file_suffix) + ".tmp";
    // Writes to /dev/full fail with "No space left on device" although opening it works. Needed
    // anew before each save that should fail, because a failed save removes the link it wrote to.
    // The unlink clears a link left from an earlier call, as symlink does not overwrite.
    const auto disk_full = [&] {
        for (const std::string& path : {temporary, auto_temporary}) {
            unlink(path.c_str());
            ASSERT_EQ(symlink("/dev/full", path.c_str()), 0) << path;
        }
    };
    const auto gone = [](const std::string& path) {
        struct stat st {};
        // lstat looks at the link itself; stat would follow it to the device, which is there at
        // all times.
        return lstat(path.c_str(), &st) != 0;
    };
    app->open_window({}, {}, value(), value());
    disk_full();
    app->save_session();
    // The message names the session file, not the temporary one that failed.
    EXPECT_EQ(boxes(), std::vector<std::string>{"Unable to save the session to " + file(session_file_suffix) +
                                                ": No space left on device"});
    EXPECT_TRUE(gone(temporary));
    EXPECT_EQ(read_file(file(session_file_suffix)), "old session");

    disk_full();
    // Two more failures, a regular save and then an auto-save, must both stay silent: they share
    // one notice.
    app->save_session();
    app->schedule_auto_save();
    clock.advance(auto_save_delay_ms);
    pump();
    EXPECT_EQ(boxes(), std::vector<std::string>{}) << "told once";
    EXPECT_TRUE(gone(temporary));
    EXPECT_TRUE(gone(auto_temporary));
    EXPECT_FALSE(exists(file(auto_save_file_suffix)));

    // No disk_full() before this one: the failed saves took the links away, so this save writes a
    // real file. Its success also makes the next failure worth telling again.
    app->save_session();
    EXPECT_NE(read_file(file(session_file_suffix)), "old session");
    disk_full();
    app->save_session();
    EXPECT_EQ(boxes().size(), 1u) << "a new failure after a save that worked";
    EXPECT_TRUE(gone(temporary));
}

// The save at exit on a full disk says so before the program ends, even when an auto-save on the
// same disk told already: what the session holds is lost once the window is gone. The old file
// stays.
TEST_F(session_test, an_exit_that_cannot_save_says_so_before_the_program_ends) {
    write_file(file(session_file_suffix), "old session");
    // Both temporary names are blocked, so the auto-save and the save at exit fail alike.
    const auto disk_full = [&] {
        for (const std::string& path :
             {file(session_file_suffix) + ".tmp", file(auto_save_temp_file_suffix) + ".tmp"}) {
            unlink(path.c_str());
            ASSERT_EQ(symlink("/dev/full", path.c_str()), 0) << path;
        }
    };
    // The auto-save's failure uses up the single notice; the exit must show this text all the
    // same.
    const std::vector<std::string> told{"Unable to save the session to " + file(session_file_suffix) +
                                        ": No space left on device"};
    app->open_window({}, {}, value(), value());
    disk_full();
    app->schedule_auto_save();
    clock.advance(auto_save_delay_ms);
    pump();
    // Reading the boxes here also empties them, so the later check sees only what the exit adds.
    EXPECT_EQ(boxes().size(), 1u) << "the auto-save says so";

    // The auto-save consumed its own link, while the session's is still there; the unlink inside
    // makes a second call possible.
    disk_full();
    command* exit = app->find_command("exit");
    ASSERT_NE(exit, nullptr);
    exit->run(value(), {});
    EXPECT_EQ(boxes(), told);
    EXPECT_EQ(read_file(file(session_file_suffix)), "old session");
    // Starts at -1 so that the 0 below can only come from pump(), which returns false once the
    // loop has been told to quit.
    int exit_code = -1;
    EXPECT_FALSE(pump(&exit_code)) << "the program goes on after the box";
    EXPECT_EQ(exit_code, 0);
}

TEST_F(session_test, a_session_of_an_older_build_shows_the_release_notes_a_second_after_start) {
    struct version_case {
        const char* session;
        bool shown;
    };
    // The running build is 2079. Any smaller number counts as older, also 1.5e3, which is 1500,
    // and the negative one. The same number, a string and a missing key show nothing.
    for (const version_case& c :
         {version_case{R"({"last_version": 2078})", true}, version_case{R"({"last_version": 1.5e3})", true},
          version_case{R"({"last_version": -4})", true}, version_case{R"({"last_version": 2079})", false},
          version_case{R"({"last_version": "2078"})", false}, version_case{"{}", false}}) {
        SCOPED_TRACE(c.session);
        test_support::log_capture log;
        app->restore_session(value(), parse(c.session), command_line{});
        // Stops at 999 ms; the single millisecond further down completes the second.
        clock.advance(999);
        pump();
        // A development build reads the notes of the source tree and opens their window; otherwise
        // no notes lie beside the test program, which is logged.
        const std::size_t windows_before = window_list().size();
        // True once either outcome is seen, a new window or the log line, so the test does not
        // depend on where it runs. rfind with position 0 matches only at the start of a line.
        const auto asked = [&, windows_before] {
            const std::vector<std::string> lines = log.lines();
            return window_list().size() > windows_before ||
                   std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                       return l.rfind("changelog: unable to read ", 0) == 0;
                   });
        };
        // Advancing the test clock does not hurry a file read, so this waits in real time: up to
        // 50 rounds of 2 ms, about a tenth of a second.
        const auto settle = [&] {
            for (int i = 0; i < 50 && !asked(); ++i) {
                pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        settle();
        // Notes requested too early would have shown up during the settling.
        EXPECT_FALSE(asked());
        clock.advance(1);
        pump();
        if (c.shown) {
            // An expected result gets up to 1000 rounds, about two seconds, but ends the wait as
            // soon as it arrives.
            for (int i = 0; i < 1000 && !asked(); ++i) {
                pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } else {
            // An absence cannot be waited for, so the short fixed wait has to do.
            settle();
        }
        EXPECT_EQ(asked(), c.shown);
        TearDown();
        SetUp();
    }
}

TEST_F(session_test, an_application_dropped_after_its_auto_save_comes_back_with_its_windows_and_tabs) {
    for (int i = 0; i < 3; ++i)
        repositories.push_back(make_repository());
    // The older session file names C alone. Restoring from it would give "C*", so the final check
    // tells which file was used.
    write_file(file(session_file_suffix), with_paths(R"({"windows": [{"tabs": [{"path": "$C"}]}]})"));
    window* first = app->open_window({}, {}, value(), value());
    app->open_repository(repositories[0]->path(), true);
    app->open_repository(repositories[1]->path(), true);
    window* second = app->open_window({}, {}, value(), value());
    app->open_repository(repositories[2]->path(), true);
    // Two and one: the opened repositories took the place of the welcome tabs, and each went to
    // the window opened last.
    ASSERT_EQ(tab_count(first), 2u);
    ASSERT_EQ(tab_count(second), 1u);
    // Goes on only when every tab in every window has finished loading, so the auto-save and the
    // teardown meet no tab halfway through its reading.
    ASSERT_TRUE(test_support::pump_until([&] {
        for (window* w : app->windows()) {
            for (const SP<repo_client_control>& tab : root_of(w)->tabs()) {
                if (!tab->model().is_ready())
                    return false;
            }
        }
        return true;
    }));
    clock.advance(auto_save_delay_ms);
    pump();
    ASSERT_TRUE(exists(file(auto_save_file_suffix)));

    // What the crash leaves: the state folder as it is now, never saved again.
    test_support::temp_dir left;
    // Copied before TearDown, so that whatever the shutdown writes to the state folder cannot
    // reach the files restored below.
    for (const char* suffix : {session_file_suffix, auto_save_file_suffix})
        write_file(session_file_path(left.path(), suffix), read_file(file(suffix)));
    TearDown();
    SetUp();

    // The new application opens no window by itself, so the ones checked at the end come from the
    // restore.
    ASSERT_TRUE(app->windows().empty());
    app->restore_session(parse(read_file(session_file_path(left.path(), auto_save_file_suffix))),
                         parse(read_file(session_file_path(left.path(), session_file_suffix))),
                         command_line{});
    // B was opened last in the first window, so it is the selected tab there and comes back as
    // such.
    EXPECT_EQ(shown(), "A,B*|C*");
}

} // namespace
