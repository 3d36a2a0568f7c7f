// The program started on Xvfb over a state folder that a crash left behind: the auto-save, newer
// than the regular session file, gives the windows and tabs that come back.
#include "corvane/milestone/milestone_support.h"

#include "corvane/folders/data_folders.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace milestone;

// The titles of the top-level windows that show, for the failure messages.
std::string shown_titles(Display* display) {
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::string titles;
    // A zero return means the query failed. The list is then left alone and the result is an empty
    // string.
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            // The attributes are filled in only when the call succeeds, so the map state is tested
            // second.
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
                titles += "[" + window_title(display, children[i]) + "] ";
        }
        // Xlib allocates the list and leaves it null when the root has no children.
        if (children)
            XFree(children);
    }
    return titles;
}

// One entry of a window's tabs array: a path /r/a with true gives an object with path "/r/a" and
// selected true. The path goes in without JSON escaping, so it must hold no quotes or backslashes.
std::string tab(const std::string& path, bool selected) {
    return R"({"path": ")" + path + R"(", "selected": )" + (selected ? "true" : "false") + "}";
}

TEST(session_restore, a_start_after_a_crash_shows_the_windows_of_the_auto_save) {
    if (!test_support::on_path("Xvfb"))
        GTEST_SKIP() << "needs Xvfb";
    // Comes first, because the repositories, the state folder and the started program all take
    // their environment from it.
    user_session user;
    ASSERT_TRUE(user.start_display());
    auto a = make_history_repository("a");
    auto b = make_history_repository("b");
    auto c = make_history_repository("c");
    auto older = make_history_repository("older");

    // The program's own state folder: its name depends on where the program was built.
    data_folder_environment environment = data_folder_environment_from_process();
    // The folders are worked out for the corvane program instead of this test binary, so the files
    // below land where that program looks.
    environment.executable_file = test_support::test_binary("corvane");
    result<data_folders> folders = settle_data_folders(environment, "Corvane", false, nullptr);
    ASSERT_TRUE(folders);
    const std::string state = folders.value().state_directory;
    test_support::write_file(state + "/Session.velvane_session",
                             R"({"last_version": 2079, "windows": [{"tabs": [)" + tab(older->path(), true) +
                                 "]}]}");
    // Written after the regular session, with different repositories so the titles tell which file
    // was used. It holds two windows: A and B with B selected, then C alone.
    test_support::write_file(state + "/Auto Save Session.velvane_session",
                             R"({"last_version": 2079, "windows": [{"tabs": [)" + tab(a->path(), false) +
                                 ", " + tab(b->path(), true) + "]}, {\"tabs\": [" + tab(c->path(), true) +
                                 "]}]}");

    // Both files must be in place by now. No repository is passed, so the titles awaited below can
    // only come from saved state.
    background_program corvane({"corvane"});
    EXPECT_NE(wait_for_window(user.peer(), b->path() + " - Corvane"), 0u) << "the first window, B selected";
    EXPECT_NE(wait_for_window(user.peer(), c->path() + " - Corvane"), 0u) << "the second window";
    // An absent window cannot be waited for, so a stray one gets a moment to appear before the two
    // checks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(window_titled(user.peer(), older->path() + " - Corvane"))
        << "the older session stays closed";
    EXPECT_FALSE(window_titled(user.peer(), "Corvane - Corvane"))
        << "no welcome window: " << shown_titles(user.peer());
}

} // namespace
