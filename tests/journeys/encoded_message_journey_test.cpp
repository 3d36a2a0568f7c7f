// A commit whose message git stored in Latin-1 (an "encoding ISO-8859-1" header): the real
// corvane shows its subject and body as git shows them. The text is read out of the window the way
// a user takes it: the details' message field selected with the keyboard and copied, then read by
// another program (xclip). The message field, the details' text control, is found where the program
// reports its controls.
#include "journey_support.h"

#include "support/encoded_commits.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using journey::reported_control;

// The first control of the class under the column x, probing from y0 down to y1.
const reported_control* find_down(Display* peer, const std::string& log, int x, int y0, int y1,
                                  const std::string& name, std::vector<reported_control>& report) {
    for (int y = y0; y < y1; y += 8) {
        report = journey::controls_at(peer, log, x, y);
        for (const reported_control& control : report)
            if (control.has_class(name))
                return &control;
    }
    return nullptr;
}

TEST(encoded_message_journey, a_latin1_message_reads_as_git_shows_it) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd") || !test_support::on_path("xclip"))
        GTEST_SKIP() << "needs Xvfb, xwd and xclip";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    journey::enable_control_tree_reports();
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    test_support::commit_encoded(*repository, test_support::encoded_messages()[0]);
    // What git shows: its own conversion to UTF-8, the line ends around it dropped as the field does.
    const std::string git_shows = journey::git_text(path, {"log", "-1", "--format=%B"});
    ASSERT_EQ(git_shows.substr(0, git_shows.find('\n')), "Caf\xc3\xa9 na\xc3\xafve \xc3\xbc"
                                                         "ber d\xc3\xa9j\xc3\xa0 vu");

    test_support::temp_dir logs;
    const std::string log = logs.path() + "/corvane.log";
    journey::corvane_window corvane(user, path, log);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();
    const milestone::screen_area area = milestone::client_area(peer, corvane.window());

    // The newest commit's row, selected: the first row is the working changes' ("No changes"), so
    // the commit's is the next row down.
    std::vector<reported_control> report;
    const int column = area.x + area.width / 8;
    const reported_control* row =
        find_down(peer, log, column, area.y + 4, area.y + area.height, "commit_summary_control", report);
    ASSERT_TRUE(row) << "no history row";
    const int below_first = row->box.y1 + 2;
    row = find_down(peer, log, column, below_first, area.y + area.height, "commit_summary_control", report);
    ASSERT_TRUE(row) << "no commit row below the working changes";
    const journey::screen_box row_box = row->box;
    journey::end_reports(peer, area);
    journey::click_at(peer, row_box.centre_x(), row_box.centre_y());
    journey::corvane_window::settle(std::chrono::milliseconds(800));
    milestone::keep_screenshot(user.display_name(), "journey_latin1_message.png");

    const reported_control* field = find_down(peer, log, area.x + area.width * 2 / 3, area.y + 4,
                                              area.y + area.height, "skyline_text_control", report);
    ASSERT_TRUE(field) << "no commit message in the details";
    const journey::screen_box field_box = field->box;
    journey::end_reports(peer, area);
    journey::click_at(peer, field_box.x0 + 20, field_box.y0 + 6);
    journey::corvane_window::settle();
    journey::press(peer, {XK_Control_L, XK_a});
    journey::press(peer, {XK_Control_L, XK_c});
    journey::corvane_window::settle();

    std::string copied;
    EXPECT_TRUE(journey::wait_until([&] {
        const test_support::command_output read = test_support::run_command(
            {"xclip", "-o", "-selection", "clipboard"}, "", "", {"DISPLAY=" + user.display_name()}, 5000);
        copied = read.out;
        return read.exit_code == 0 && copied == git_shows;
    })) << "the window shows \""
        << copied << "\"";
}

} // namespace
