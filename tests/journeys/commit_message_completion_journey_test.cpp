// Completing a word in the commit message: a few words typed, then the start of one of them,
// Control+Space opens the completion list, Enter takes its entry, and Control+Return commits. git
// stores the message with the whole word where only its start was typed.
#include "journey_support.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace {

TEST(commit_message_completion_journey, a_word_completed_from_the_list_reaches_the_commit) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    repository->write("README", "journey\nwith a completed word\n");
    repository->git({"add", "README"});

    journey::corvane_window corvane(user, path);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();

    ASSERT_TRUE(journey::click_into_commit_box(user, corvane)) << "no commit box on the screen";
    journey::type_text(peer, "Measure the dispatcher queue then disp");
    journey::corvane_window::settle();
    journey::press(peer, {XK_Control_L, XK_space});
    journey::corvane_window::settle(std::chrono::milliseconds(800));
    milestone::keep_screenshot(user.display_name(), "journey_completion_list.png");
    journey::press(peer, {XK_Return});
    journey::corvane_window::settle();
    journey::press(peer, {XK_Control_L, XK_Return});

    const std::string expected = "Measure the dispatcher queue then dispatcher";
    std::string seen;
    EXPECT_TRUE(journey::wait_for_git(path, {"log", "-1", "--format=%B"}, expected, &seen))
        << "the last commit's message is \"" << seen << "\"";
    EXPECT_EQ(journey::git_text(path, {"status", "--porcelain"}), "");
}

} // namespace
