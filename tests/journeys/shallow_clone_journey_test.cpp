// A shallow clone of a history with merges: the real corvane opens it without an error box and
// lists every commit the clone holds, the boundary commits as ordinary rows. Rows are found where
// the program itself reports its controls (a Control+Alt click with the control-tree report on).
#include "journey_support.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using journey::reported_control;

// Main's commits with a side branch from main~2 merged back, and one commit after the merge: a
// clone of depth 5 cuts both the main line and the side branch.
void make_merged_history(const test_support::git_repository& repository) {
    for (int i = 1; i <= 5; ++i) {
        repository.write("main.txt", "main " + std::to_string(i) + "\n");
        repository.commit_all("Main " + std::to_string(i));
    }
    repository.git({"checkout", "-q", "-b", "side", "main~2"});
    for (int i = 1; i <= 3; ++i) {
        repository.write("side.txt", "side " + std::to_string(i) + "\n");
        repository.commit_all("Side " + std::to_string(i));
    }
    repository.git({"checkout", "-q", "main"});
    repository.git({"merge", "-q", "--no-edit", "side"});
    repository.write("main.txt", "after the merge\n");
    repository.commit_all("After the merge");
}

// The history rows from the top of the column x down, each as its top edge and whether it is
// marked unreadable.
std::vector<std::pair<int, bool>> history_rows(Display* peer, const std::string& log, int x, int y0, int y1) {
    std::vector<std::pair<int, bool>> rows;
    std::set<int> seen;
    for (int y = y0; y < y1;) {
        int next = y + 6;
        bool failed = false;
        const reported_control* row = nullptr;
        const std::vector<reported_control> report = journey::controls_at(peer, log, x, y);
        for (const reported_control& control : report) {
            failed = failed || control.has_class("failed_label");
            if (control.has_class("commit_summary_control"))
                row = &control;
        }
        if (row) {
            next = std::max(next, row->box.y1 + 2);
            if (seen.insert(row->box.y0).second)
                rows.emplace_back(row->box.y0, failed);
        }
        y = next;
    }
    return rows;
}

TEST(shallow_clone_journey, a_shallow_clone_opens_without_an_error_and_lists_its_commits) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
        GTEST_SKIP() << "needs Xvfb and xwd";
    milestone::user_session user;
    ASSERT_TRUE(user.start_display());
    journey::enable_control_tree_reports();
    const auto source = journey::make_repository();
    make_merged_history(*source);
    test_support::temp_dir folder;
    const std::string clone = folder.path() + "/clone";
    test_support::git_ok(folder.path(), {"clone", "-q", "--depth", "5", "file://" + source->path(), clone});
    const std::string boundary = journey::git_text(clone, {"rev-list", "--max-parents=0", "--all"});
    ASSERT_FALSE(boundary.empty()) << "the clone has no boundary";
    // A merge shows collapsed at first: its side branch's rows come when it is expanded.
    const int commits = std::stoi(journey::git_text(clone, {"rev-list", "--count", "--all"}));
    const int main_line =
        std::stoi(journey::git_text(clone, {"rev-list", "--count", "--first-parent", "HEAD"}));

    test_support::temp_dir logs;
    const std::string log = logs.path() + "/corvane.log";
    journey::corvane_window corvane(user, clone, log);
    ASSERT_TRUE(corvane.ready()) << "no window for the shallow clone";
    Display* peer = user.peer();

    // The damaged-history box came up within a moment of the history's load; none may come now.
    EXPECT_FALSE(journey::wait_until([&] { return milestone::window_titled(peer, "Corvane"); },
                                     std::chrono::seconds(6)))
        << "an error box came up";
    milestone::keep_screenshot(user.display_name(), "journey_shallow_clone.png");

    const milestone::screen_area area = milestone::client_area(peer, corvane.window());
    std::vector<std::pair<int, bool>> rows;
    for (int attempt = 0; attempt < 3 && static_cast<int>(rows.size()) < main_line; ++attempt) {
        if (attempt > 0)
            journey::corvane_window::settle(std::chrono::seconds(2));
        rows = history_rows(peer, log, area.x + area.width / 8, area.y + 4, area.y + area.height);
    }
    EXPECT_GE(static_cast<int>(rows.size()), main_line) << "the history stops before the boundary";
    EXPECT_LE(static_cast<int>(rows.size()), commits) << "more rows than the clone has commits";
    for (const auto& [top, failed] : rows)
        EXPECT_FALSE(failed) << "the row at y " << top << " is marked unreadable";
    journey::end_reports(peer, area);
}

} // namespace
