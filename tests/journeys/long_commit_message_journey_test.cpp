// A commit message of 240 KB, pasted into the commit box from the clipboard as from another
// program: the commit is made and git stores the whole message.
#include "journey_support.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

namespace {

std::string long_message() {
    std::string message = "A long report\n\n";
    for (int line = 0; message.size() < 240 * 1024; ++line)
        message += "Line " + std::to_string(line) + " of the report: the measurements as they came in.\n";
    // No newline at the end, since the text read back from git is compared without one.
    return message + "The end.";
}

TEST(long_commit_message_journey, commit_a_240_kb_message) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    repository->write("README", "journey\nwith a long report\n");
    // Git refuses a commit with nothing staged.
    repository->git({"add", "README"});
    const std::string message = long_message();
    // An X selection stays with its owner, which hands the text over only when asked, so this must
    // outlive the paste.
    journey::clipboard_text clipboard(user.display_name(), message);
    ASSERT_TRUE(clipboard.owned());

    journey::corvane_window corvane(user, path);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();

    ASSERT_TRUE(journey::click_into_commit_box(user, corvane)) << "no commit box on the screen";
    journey::press(peer, {XK_Control_L, XK_v});
    // The paste arrives asynchronously; Ctrl+Enter must not overtake it.
    journey::corvane_window::settle(std::chrono::milliseconds(1000));
    milestone::keep_screenshot(user.display_name(), "journey_long_message.png");
    journey::press(peer, {XK_Control_L, XK_Return});

    std::string seen;
    // Until the commit lands, git still reports the first commit's message. Comparing the whole
    // text makes a truncated message fail too.
    EXPECT_TRUE(journey::wait_until([&] {
        seen = journey::git_text(path, {"log", "-1", "--format=%B"});
        return seen == message;
    })) << "the last commit's message has "
        << seen.size() << " bytes: " << seen.substr(0, 200);
    // Empty status shows that the staged README went into the commit.
    EXPECT_EQ(journey::git_text(path, {"status", "--porcelain"}), "");
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_long_message_committed.png");
}

} // namespace
