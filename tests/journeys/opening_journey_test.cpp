// Opening what is not a repository yet: corvcmd on a plain folder answers at once while the
// running program shows why, and New Repository makes a folder that does not exist. The real
// corvane on a private Xvfb server, XTest keys only; outcomes checked with git and the processes'
// exit codes.
#include "journey_support.h"

#include "support/delivery_pump.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace std::chrono_literals;

// corvcmd with a limit far below a user's patience: a call that waits for a box is killed and
// fails the test.
test_support::command_output corvcmd(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{test_support::test_binary("corvcmd")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test_support::run_command(argv, "", "", {}, 10000);
}

// The program running on a repository, as the user left it.
class opening_journey : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
            GTEST_SKIP() << "needs Xvfb and xwd";
        ASSERT_TRUE(user.start_display());
        repository = journey::make_repository();
        corvane = std::make_unique<journey::corvane_window>(user, repository->path());
        ASSERT_TRUE(corvane->ready()) << "no window for the repository";
        peer = user.peer();
    }

    milestone::user_session user;
    std::unique_ptr<test_support::git_repository> repository;
    std::unique_ptr<journey::corvane_window> corvane;
    Display* peer = nullptr;
};

TEST_F(opening_journey, corvcmd_on_a_plain_folder_answers_at_once_and_the_window_says_why) {
    test_support::temp_dir plain;

    const auto started = std::chrono::steady_clock::now();
    const test_support::command_output refused = corvcmd({plain.path()});
    EXPECT_EQ(refused.exit_code, 1) << refused.out << refused.err;
    EXPECT_NE(refused.out.find("Unable to find a git repository at " + plain.path()), std::string::npos)
        << refused.out;
    // The box the program shows is titled with its name alone.
    const Window box = milestone::wait_for_window(peer, "Corvane");
    ASSERT_NE(box, 0u) << "the program did not say why";
    milestone::keep_screenshot(user.display_name(), "journey_corvcmd_plain_folder.png");
    // More calls while the box is open: each is answered, none waits for the box.
    for (int i = 0; i < 3; ++i) {
        const test_support::command_output again = corvcmd({plain.path()});
        EXPECT_EQ(again.exit_code, 1) << i << ": " << again.err;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);

    // Return answers the box (it has the keyboard); the program carries on.
    journey::press(peer, {XK_Return});
    EXPECT_TRUE(journey::wait_until([&] { return !milestone::window_titled(peer, "Corvane"); }, 10s))
        << "the box stayed, or another one opened behind it";
    journey::corvane_window::settle();
    EXPECT_FALSE(milestone::window_titled(peer, "Corvane")) << "a box per call";
    const test_support::command_output opened = corvcmd({repository->path()});
    EXPECT_EQ(opened.exit_code, 0) << opened.err;
    EXPECT_TRUE(milestone::window_titled(peer, repository->path() + " - Corvane"));
}

TEST_F(opening_journey, new_repository_makes_a_folder_that_does_not_exist_yet) {
    test_support::temp_dir places;
    const std::string made = places / "projects/fresh";

    // File › New Repository…: the folder prompt, whose line starts with the current folder.
    journey::choose_menu_entry(peer, XK_f, XK_n);
    ASSERT_NE(milestone::wait_for_window(peer, "Select Folder"), 0u) << "no folder prompt";
    journey::corvane_window::settle();
    for (int i = 0; i < 300; ++i)
        journey::press(peer, {XK_BackSpace});
    journey::type_text(peer, made);
    milestone::keep_screenshot(user.display_name(), "journey_new_repository_prompt.png");
    journey::press(peer, {XK_Return});

    EXPECT_NE(milestone::wait_for_window(peer, made + " - Corvane"), 0u) << "the new repository did not open";
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_new_repository_opened.png");
    EXPECT_EQ(journey::git_text(made, {"rev-parse", "--show-toplevel"}), made);
    EXPECT_FALSE(milestone::window_titled(peer, "Select Folder")) << "the prompt refused the folder";
}

// A start whose key map does not read shows why in a box; while the box waits for the user, the
// running program answers corvcmd and opens the repository it names.
TEST(opening_journey_with_a_box, corvcmd_is_answered_while_a_start_up_error_box_is_open) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(config, nullptr);
    // A program under a "build/bin" folder keeps its data apart as a development build.
    for (const char* product : {"Corvane", "Corvane Development"})
        test_support::write_file(std::string(config) + "/" + product +
                                     "/Packages/User/Default.velvane-keymap",
                                 "[{\"keys\": [\"ctrl+b\"],,]");
    const auto repository = journey::make_repository();
    Display* peer = user.peer();

    milestone::background_program corvane({"corvane"});
    ASSERT_NE(milestone::wait_for_window(peer, "Corvane"), 0u) << "no box about the key map";
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_corvcmd_start_up_box.png");
    const test_support::command_output opened = corvcmd({repository->path()});
    EXPECT_EQ(opened.exit_code, 0) << opened.out << opened.err;
    EXPECT_NE(milestone::wait_for_window(peer, repository->path() + " - Corvane"), 0u)
        << "the repository did not open";
    EXPECT_TRUE(milestone::window_titled(peer, "Corvane")) << "the box went away unanswered";
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_corvcmd_answered_under_the_box.png");
}

} // namespace
