// Journeys through faults a user met in the real window: cloning from the clone page and cancelling
// a clone midway, closing the release notes with Escape under the pointer, and a start without a
// display. The real corvane on a private Xvfb server, XTest keys and pointer only;
// what happened is checked with git and the file system.
#include "corvane/milestone/milestone_support.h"
#include "journeys/fault_journey_steps.h"
#include "support/delivery_pump.h"
#include "support/run_command.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace milestone;
using namespace fault_journey;

// The welcome page of a program started without a repository.
constexpr const char* welcome_title = "Corvane - Corvane";

bool folder_exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Where the clone form's parts are: the form sits in the middle of the window's client area, 15
// pixels lower once a tab strip shows; each point lies inside its part either way.
struct form_point {
    int dx, dy; // from the client area's centre
};
constexpr form_point source_field{51, -21};
constexpr form_point destination_field{3, 75};
constexpr form_point clone_button{293, 113};

void click_on(Display* display, const screen_area& area, form_point at) {
    click_at(display, area.x + area.width / 2 + at.dx, area.y + area.height / 2 + at.dy);
    pause_for(300ms);
}

// Types the source into its field and replaces the destination (which holds the last folder used).
void fill_clone_form(Display* display, const screen_area& area, const std::string& url,
                     const std::string& destination) {
    click_on(display, area, source_field);
    type_text(display, url);
    click_on(display, area, destination_field);
    press_chord(display, {XK_Control_L}, XK_End);
    for (int i = 0; i < 160; ++i)
        tap_key(display, XK_BackSpace);
    type_text(display, destination);
    pause_for(200ms);
}

class fault_journey_test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_support::on_path("Xvfb"))
            GTEST_SKIP() << "needs Xvfb";
        ASSERT_TRUE(user.start_display());
    }

    // The window's client area, with the pointer resting in it: without a window manager the
    // keyboard follows the pointer.
    screen_area enter(Window window) {
        const screen_area area = client_area(user.peer(), window);
        move_pointer(user.peer(), area.x + area.width / 2, area.y + area.height - 20);
        // The first frames come in while the page still settles its focus.
        pause_for(1500ms);
        return area;
    }

    user_session user;
};

TEST_F(fault_journey_test, clone_from_the_clone_page_and_cancel_a_second_clone_midway) {
    // A small repository to clone, and one whose packing waits long, as a slow server would.
    test_support::git_repository source;
    source.write("a.txt", "a\n");
    source.commit_all("first");
    source.write("b.txt", "b\n");
    source.commit_all("second");
    test_support::temp_dir places;
    const std::string bare = places / "origin.git";
    ASSERT_EQ(test_support::run_command({"git", "clone", "-q", "--bare", source.path(), bare}).exit_code, 0);
    const std::string slow = places / "slow-origin.git";
    ASSERT_EQ(test_support::run_command({"git", "clone", "-q", "--bare", source.path(), slow}).exit_code, 0);
    // Only the user's own configuration may name this hook; it holds the slow one's pack back.
    test_support::write_script(places / "hold-pack",
                               "case \"$PWD\" in *slow-origin*) sleep 60;; esac\nexec \"$@\"\n");
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home);
    test_support::write_file(std::string(home) + "/.gitconfig",
                             "[uploadpack]\n\tpackObjectsHook = " + places / "hold-pack" + "\n");
    const std::string destination = places / "clones";
    ASSERT_TRUE(std::filesystem::create_directories(destination));

    background_program corvane({"corvane"});
    const Window window = wait_for_window(user.peer(), welcome_title);
    ASSERT_NE(window, 0u) << "no welcome window";
    const screen_area area = enter(window);

    fill_clone_form(user.peer(), area, bare, destination);
    keep_screenshot(user.display_name(), "journey_clone_form.png");
    click_on(user.peer(), area, clone_button);
    const std::string cloned = destination + "/origin";
    ASSERT_NE(wait_for_window(user.peer(), cloned + " - Corvane"), 0u) << "the new repository never opened";
    keep_screenshot(user.display_name(), "journey_clone_opened.png");
    EXPECT_EQ(test_support::git_ok(cloned, {"rev-parse", "HEAD"}),
              test_support::git_ok(source.path(), {"rev-parse", "HEAD"}));
    EXPECT_EQ(test_support::git_ok(cloned, {"status", "--porcelain"}), "");

    // A second clone in a new tab, cancelled while git waits for the server.
    press_chord(user.peer(), {XK_Control_L}, XK_t);
    ASSERT_NE(wait_for_window(user.peer(), welcome_title), 0u);
    pause_for(1500ms);
    keep_screenshot(user.display_name(), "journey_clone_second_tab.png");
    fill_clone_form(user.peer(), area, "file://" + slow, destination);
    keep_screenshot(user.display_name(), "journey_clone_second_form.png");
    click_on(user.peer(), area, clone_button);
    const std::string half_made = destination + "/slow-origin";
    ASSERT_TRUE(wait_until([&] { return folder_exists(half_made); })) << "the second clone never started";
    pause_for(300ms);
    keep_screenshot(user.display_name(), "journey_clone_running.png");
    // The same button now says Cancel.
    click_on(user.peer(), area, clone_button);
    EXPECT_TRUE(wait_until([&] { return !folder_exists(half_made); }, 10s)) << "the half-made clone stayed";
    keep_screenshot(user.display_name(), "journey_clone_cancelled.png");
    EXPECT_TRUE(window_titled(user.peer(), welcome_title)) << "the tab did not come back to the form";
    EXPECT_TRUE(test_support::process_alive(corvane.pid()));
}

} // namespace

namespace {

TEST_F(fault_journey_test, escape_closes_the_release_notes_under_the_pointer_and_the_program_lives_on) {
    test_support::git_repository repository;
    repository.write("a.txt", "one\n");
    repository.commit_all("first");
    // An installed program's folder: the program, its packages and its release notes with a link,
    // which the pointer is over when the window closes.
    const std::string folder = std::string(CORVANE_BIN_DIR) + "/journey-program-" + std::to_string(getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::error_code linked;
    std::filesystem::create_hard_link(test_support::test_binary("corvane"), folder + "/corvane", linked);
    if (linked)
        std::filesystem::copy_file(test_support::test_binary("corvane"), folder + "/corvane");
    std::filesystem::create_directory_symlink(CORVANE_SOURCE_DIR "/res", folder + "/Packages");
    std::string notes_text = "<html><body>";
    for (int i = 0; i < 40; ++i)
        notes_text += "<p><a href='https://example.com/" + std::to_string(i) + "'>Release " +
                      std::to_string(i) + "</a> with its changes</p>";
    test_support::write_file(folder + "/changelog.txt", notes_text + "</body></html>");
    struct remove_folder {
        std::string path;
        ~remove_folder() { std::filesystem::remove_all(path); }
    } cleanup{folder};

    started_program corvane({folder + "/corvane", repository.path()});
    const Window window = wait_for_window(user.peer(), repository.path() + " - Corvane");
    ASSERT_NE(window, 0u);
    enter(window);
    // Help > Release Notes through the menu bar's access letters.
    press_chord(user.peer(), {XK_Alt_L}, XK_h);
    pause_for(500ms);
    keep_screenshot(user.display_name(), "journey_notes_menu.png");
    tap_key(user.peer(), XK_Return);
    const Window notes = wait_for_window(user.peer(), "Changelog");
    keep_screenshot(user.display_name(), "journey_notes_opened.png");
    ASSERT_NE(notes, 0u) << "the release notes never opened";
    const screen_area area = client_area(user.peer(), notes);
    // The pointer over the notes, then moving within them while Escape closes the window.
    move_pointer(user.peer(), area.x + area.width / 2, area.y + area.height / 2);
    pause_for(500ms);
    keep_screenshot(user.display_name(), "journey_release_notes.png");
    tap_key(user.peer(), XK_Escape);
    for (int step = 0; step < 10; ++step) {
        move_pointer(user.peer(), area.x + area.width / 2 + step, area.y + area.height / 2 + step);
        pause_for(30ms);
    }
    EXPECT_TRUE(wait_until([&] { return !window_titled(user.peer(), "Changelog"); }, 5s));
    pause_for(1s);
    EXPECT_TRUE(test_support::process_alive(corvane.pid())) << "the program died with the window";
    EXPECT_TRUE(window_titled(user.peer(), repository.path() + " - Corvane"));
}

// No X display at all: the program says so and ends, rather than running unseen for ever.
TEST(fault_journey_without_display, corvane_says_it_cannot_open_the_display_and_fails) {
    test_support::git_repository repository;
    repository.write("a.txt", "one\n");
    repository.commit_all("first");
    test_support::temp_dir home;
    const test_support::command_output out = test_support::run_command(
        {test_support::test_binary("corvane"), repository.path()}, home.path(), "",
        {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home / "config", "XDG_CACHE_HOME=" + home / "cache",
         "XDG_RUNTIME_DIR=" + home.path(), "DISPLAY=", "CORVANE_PLATFORM="},
        20000);
    EXPECT_NE(out.exit_code, 0);
    EXPECT_NE(out.exit_code, -1) << "still running after 20 s: " << out.err;
    EXPECT_NE(out.err.find("Unable to open the display"), std::string::npos) << out.err;
}

} // namespace
