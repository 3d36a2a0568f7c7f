// A repository whose commit in the middle of history is cut short (git fsck calls it corrupt): the
// real corvane tells the user in an error box, marks the commit's row as unreadable and shows the
// read error in place of the commit's details. Rows and labels are found where the program itself
// reports its controls (a Control+Alt click with the control-tree report on).
#include "journey_support.h"

#include "support/temp_dir.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using journey::reported_control;

// Keeps the first half of the commit's loose object file, as a disk that lost its end would.
void cut_commit_short(const std::string& repository, const std::string& commit) {
    const std::filesystem::path file =
        repository + "/.git/objects/" + commit.substr(0, 2) + "/" + commit.substr(2);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
}

// The first report that holds a control of that class, probing the column x from y0 down to y1
// a history row at a time (each probe skips past the row it landed in).
std::vector<reported_control> find_report_down(Display* peer, const std::string& log, int x, int y0, int y1,
                                               const std::string& name) {
    for (int y = y0; y < y1;) {
        int next = y + 6;
        const std::vector<reported_control> report = journey::controls_at(peer, log, x, y);
        for (const reported_control& control : report) {
            if (control.has_class(name))
                return report;
            if (control.has_class("commit_summary_control"))
                next = std::max(next, control.box.y1 + 2);
        }
        y = next;
    }
    return {};
}

const reported_control* reported_with_class(const std::vector<reported_control>& report,
                                            const std::string& name) {
    for (const reported_control& control : report)
        if (control.has_class(name))
            return &control;
    return nullptr;
}

TEST(damaged_commit_journey, a_commit_cut_short_is_reported_in_the_window) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    journey::enable_control_tree_reports();
    const auto repository = journey::make_repository();
    const std::string& path = repository->path();
    for (const char* name : {"Second", "Third", "Fourth", "Fifth"}) {
        repository->write(std::string(name) + ".txt", std::string(name) + "\n");
        repository->commit_all(name);
    }
    cut_commit_short(path, journey::git_text(path, {"rev-parse", "main~2"}));
    ASSERT_NE(test_support::git(path, {"fsck"}).exit_code, 0) << "git sees no damage";

    test_support::temp_dir logs;
    const std::string log = logs.path() + "/corvane.log";
    journey::corvane_window corvane(user, path, log);
    ASSERT_TRUE(corvane.ready()) << "no window for the repository";
    Display* peer = user.peer();

    // The error box, titled with the program's name, comes up by itself.
    const Window box = milestone::wait_for_window(peer, "Corvane");
    ASSERT_NE(box, 0u) << "no error box for the damaged commit";
    journey::corvane_window::settle();
    milestone::keep_screenshot(user.display_name(), "journey_damaged_notice.png");
    XSetInputFocus(peer, box, RevertToParent, CurrentTime);
    XSync(peer, False);
    journey::corvane_window::settle(std::chrono::milliseconds(200));
    journey::press(peer, {XK_Return});
    EXPECT_TRUE(journey::wait_until([&] { return !milestone::window_titled(peer, "Corvane"); }))
        << "the error box stays";
    corvane.focus();

    // The damaged commit's row says it cannot be read, in the look of a failure.
    const milestone::screen_area area = milestone::client_area(peer, corvane.window());
    const std::vector<reported_control> row = find_report_down(peer, log, area.x + area.width / 8, area.y + 4,
                                                               area.y + area.height, "failed_label");
    const reported_control* row_label = reported_with_class(row, "failed_label");
    ASSERT_TRUE(row_label) << "no history row is marked unreadable";
    EXPECT_TRUE(row_label->has_class("message_label")) << row_label->classes;
    EXPECT_TRUE(reported_with_class(row, "commit_summary_control")) << "the mark is not a history row's";

    // Selected, the commit shows the read error where its details would be.
    journey::end_reports(peer, area);
    journey::click_at(peer, row_label->box.centre_x(), row_label->box.centre_y());
    journey::corvane_window::settle(std::chrono::milliseconds(800));
    milestone::keep_screenshot(user.display_name(), "journey_damaged_details.png");
    const std::vector<reported_control> details = find_report_down(
        peer, log, area.x + area.width * 2 / 3, area.y + 4, area.y + area.height, "failed_label");
    ASSERT_TRUE(reported_with_class(details, "failed_label")) << "the details show no read error";
    EXPECT_TRUE(reported_with_class(details, "details_panel")) << "the error is not in the details";
    EXPECT_TRUE(reported_with_class(details, "failed_read_container"))
        << "the details are not the unreadable commit's";
    journey::end_reports(peer, area);
}

} // namespace
