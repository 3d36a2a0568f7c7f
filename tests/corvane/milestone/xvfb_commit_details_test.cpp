// The program on the X11 backend under Xvfb over a repository whose last commit is signed and
// modifies, adds and renames a file: an XTest click on that commit's history row shows, read back
// from the control tree, its hash, author, parent and "Valid" signature, and each file's line
// counts as `git diff --numstat` gives them, with an inline diff per file. The screenshot is kept.
#include "corvane/milestone/milestone_support.h"

#include "corvane/client/pages/browse_tab_page.h"
#include "corvane/diff/file/file_diff_control.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/diff/text/diff_text_control.h"
#include "corvane/views/support/details_fields.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "render/support/texture_files.h"
#include "platform/support/xvfb_session.h"
#include "support/loop_pump.h"
#include "support/run_command.h"
#include "ui/widgets/labels/eliding_label_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/table/table_control.h"

#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace milestone;
using views_test::controls_of;
using views_test::text_of;

// Only line ends at the back go; spaces and inner line breaks stay. Command output ends with a
// newline that the controls' text lacks, so the comparisons below need this.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Path → "-deleted +inserted" as git counts them, renames named by their new path.
std::map<std::string, std::string> numstat(const test_support::git_repository& repo) {
    // With -M a renamed file gives one line; without it the same change would count as one deleted
    // and one added file.
    std::istringstream lines(repo.git({"diff", "--numstat", "-M", "HEAD~1", "HEAD"}));
    std::map<std::string, std::string> out;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string inserted, deleted, path;
        fields >> inserted >> deleted;
        // std::ws skips the tab after the two counts, and getline then takes the rest of the line,
        // so a path with spaces stays whole where >> would cut it.
        std::getline(fields >> std::ws, path);
        // The arrow is four characters long: in "r.txt => s.txt" it is found at 5, and the text
        // from 9 on is "s.txt".
        if (const auto arrow = path.find(" => "); arrow != std::string::npos)
            path = path.substr(arrow + 4);
        // git prints the inserted count first, while the result puts the deleted one first, in the
        // form that shown_counts builds from the labels. A line with 2 inserted and 1 deleted
        // becomes "-1 +2".
        out[path] = "-" + deleted + " +" + inserted;
    }
    return out;
}

// Each shown file's counts by its path ("" until they show); renamed titles name the new path.
std::map<std::string, std::string> shown_counts(control& root) {
    // Walks the controls under each file's diff control and picks out its title and its two count
    // labels by type and class text. The labels' texts are joined as they are, so they must carry
    // their own signs to equal what numstat builds.
    std::map<std::string, std::string> out;
    for (file_diff_control* file : controls_of<file_diff_control>(root)) {
        std::string path, deleted, inserted;
        for (control* c : controls_of<control>(*file)) {
            const std::string theme = c->class_text() ? c->class_text() : "";
            // The first eliding label met gives the path; later ones in the same file are passed
            // over.
            if (auto* label = dynamic_cast<eliding_label_control*>(c); label && path.empty())
                path = label->text();
            // A rename container met before any eliding label files the entry under the fixed key
            // "renamed". The test looks there when it finds no entry for a new path.
            if (theme == "renamed_file_container" && path.empty())
                path = "renamed";
            if (auto* label = dynamic_cast<label_control*>(c)) {
                // A substring search, since the class text may hold further words.
                if (theme.find("deleted_annotation") != std::string::npos)
                    deleted = label->text();
                if (theme.find("inserted_annotation") != std::string::npos)
                    inserted = label->text();
            }
        }
        // A file with no title yet is left out, while one with a title but no deleted count is
        // kept with a blank, which the caller reads as not ready.
        if (!path.empty())
            out[path] = deleted.empty() ? std::string() : deleted + " " + inserted;
    }
    return out;
}

// ASSERT_TRUE returns from this helper alone, so a failed capture marks the test as failed but the
// caller goes on.
void keep_screenshot(const std::string& display, const std::string& name) {
    std::string error;
    std::optional<test_support::window_dump> dump = test_support::take_screenshot(display, &error);
    ASSERT_TRUE(dump) << error;
    const std::string png = test_support::png_of(dump->width(), dump->height(), [&](unsigned x, unsigned y) {
        // The dump's colour gets a full alpha byte, so the picture is opaque.
        return 0xFF000000u | dump->rgb(int(x), int(y));
    });
    std::ofstream(std::string(CORVANE_BIN_DIR) + "/" + name, std::ios::binary) << png;
}

// Builds a signed commit with git and gpg, opens the repository in an application inside this
// process, clicks the commit over a second X connection, then compares the controls' text with
// git's own answers.
TEST(commit_details_window, a_click_on_a_signed_commit_shows_its_details_and_git_s_counts) {
    if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd") || !test_support::on_path("gpg"))
        GTEST_SKIP() << "needs Xvfb, xwd and gpg";
    user_session user;
    ASSERT_TRUE(user.start_display());
    test_support::temp_dir keys;
    test_support::environment_guard gnupg({"GNUPGHOME"});
    // Set before the key is made, because gpg finds its keyring through this variable, both here
    // and when git signs the commit.
    setenv("GNUPGHOME", keys.path().c_str(), 1);
    const auto made = test_support::run_command({"gpg", "--batch", "--passphrase", "", "--quick-gen-key",
                                                 "Signer <signer@example.com>", "ed25519", "sign", "never"});
    ASSERT_EQ(made.exit_code, 0) << made.err;

    test_support::git_repository repo;
    repo.write("m.txt", "one\ntwo\nthree\n");
    repo.write("r.txt", "a line long enough that the rename is found\nand another one\nand a third\n");
    repo.commit_all("base");
    // One line is replaced and one appended, which git counts as 2 inserted and 1 deleted. The new
    // a.txt gives 1 and 0, and the pure rename 0 and 0.
    repo.write("m.txt", "one\ntwo and a half\nthree\nfour\n");
    repo.write("a.txt", "added\n");
    repo.git({"mv", "r.txt", "s.txt"});
    // git mv has staged the rename already; this stages the edit and the untracked file, since the
    // commit below takes only what is in the index.
    repo.git({"add", "-A"});
    repo.git({"-c", "user.signingkey=signer@example.com", "commit", "-q", "-S", "-m", "signed change"});
    const std::map<std::string, std::string> expected = numstat(repo);
    // Three entries also prove that the rename was detected: as a deletion and an addition it
    // would have made four.
    ASSERT_EQ(expected.size(), 3u);

    ASSERT_TRUE(px_init("Corvane", "com.corvane"));
    {
        // The inner block destroys the application, and then its home folder, before px_shutdown
        // runs.
        test_support::temp_dir home;
        in_process_application shell(home.path());
        ASSERT_TRUE(shell.started());
        ASSERT_TRUE(shell.app().open_repository(repo.path(), true));
        window* w = shell.app().windows()[0];
        repo_client_control* tab = main_application::current_tab(w);
        auto* browse = dynamic_cast<browse_tab_page*>(tab->model().page());
        ASSERT_TRUE(browse);
        table_control* table = nullptr;
        // The table is looked up again in each round until it has a row height, which the click
        // position is computed from, and until both commits are in the history.
        ASSERT_TRUE(test_support::pump_until([&] {
            for (table_control* t : controls_of<table_control>(*w->get_root_control()))
                if (t->class_text() && std::string(t->class_text()) == "commit_table")
                    table = t;
            return tab->model().is_ready() && browse->page().repository_loaded && table &&
                   table->row_height() > 0 && browse->page().history.rows.size() == 2;
        }));
        const Window x_window = wait_for_window(user.peer(), repo.path() + " - Corvane");
        ASSERT_NE(x_window, 0u);

        // Row 0 is the working directory; row 1 the signed commit.
        const rect bounds = table->bounds_in_window();
        const screen_area area = client_area(user.peer(), x_window);
        const int x = area.x + int((bounds.x0 + bounds.x1) / 2);
        // The table's bounds are relative to the window and XTest wants screen positions, so the
        // client area's origin is added. One and a half row heights is the middle of the second
        // row: with rows 20 high, 30 below the table's top, between 20 and 40.
        const int y = area.y + int(bounds.y0 + table->row_height() * 1.5);
        XTestFakeMotionEvent(user.peer(), -1, x, y, CurrentTime);
        XTestFakeButtonEvent(user.peer(), 1, True, CurrentTime);
        XTestFakeButtonEvent(user.peer(), 1, False, CurrentTime);
        // Xlib buffers requests, so the click must be pushed out before the loop below waits for
        // its effect.
        XFlush(user.peer());

        // The details' rows are made as they scroll into view: each round scrolls a little further
        // and gathers the files seen so far.
        std::map<std::string, std::string> fields;
        // Kept outside the predicate, so counts gathered in earlier rounds outlive the rows that
        // scroll away.
        std::map<std::string, std::string> counts;
        double scrolled = 0;
        const bool shown = test_support::pump_until([&] {
            fields = views_test::details_fields(*w->get_root_control());
            // A blank is stored only for a path not seen before, so it cannot wipe out a count
            // that an earlier round read.
            for (const auto& [path, count] : shown_counts(*w->get_root_control()))
                if (!count.empty() || !counts.count(path))
                    counts[path] = count;
            if (!fields.empty()) {
                control* grid = controls_of<grid_container_control>(*w->get_root_control()).front();
                // Climbs from the grid to the nearest enclosing scroll area and moves that one 40
                // further in each round: 40, 80, 120 and so on.
                for (control* up = grid; up; up = up->parent())
                    if (auto* area = dynamic_cast<scroll_area_control*>(up)) {
                        scrolled += 40;
                        area->scroll_to({0, scrolled}, false, true);
                        break;
                    }
            }
            // The index operator adds a blank entry when the field is missing, so the emptiness
            // test above has to come first. The map is filled anew in each round.
            if (fields["Signature"] != "Valid" || counts.size() < 3)
                return false;
            for (const auto& [path, count] : counts)
                if (count.empty() && path != "renamed")
                    return false;
            return true;
        });
        // An EXPECT, so after a timeout the comparisons and the screenshot still run and show how
        // far the window came.
        EXPECT_TRUE(shown) << "signature " << fields["Signature"] << ", files " << counts.size() << ", stats "
                           << fields["Stats"] << ", headers "
                           << controls_of<file_diff_header_control>(*w->get_root_control()).size() << ", window "
                           << w->get_root_control()->bounds().y1;
        EXPECT_EQ(fields["Commit Hash"], trimmed(repo.git({"rev-parse", "HEAD"})));
        EXPECT_EQ(fields["Author"], trimmed(repo.git({"log", "-1", "--format=%an <%ae>"})));
        EXPECT_EQ(fields["Parent"], trimmed(repo.git({"rev-parse", "HEAD~1"})));
        EXPECT_EQ(fields["Signature"], "Valid");
        // The loop runs over git's list, so a file that never showed fails here too.
        for (const auto& [path, count] : expected) {
            if (counts.count(path))
                EXPECT_EQ(counts[path], count) << path;
            else
                EXPECT_EQ(counts["renamed"], count) << path << " shown under its rename title";
        }
        // Each file's diff shows inline, in the diff text controls.
        EXPECT_FALSE(controls_of<diff_text_control>(*w->get_root_control()).empty());
        keep_screenshot(user.display_name(), "commit_details_signed_commit.png");
    }
    // Comes after the block, when the application and its windows are gone.
    px_shutdown();
}

} // namespace
