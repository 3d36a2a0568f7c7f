// Staging and committing end to end on Xvfb with XTest input only: the program opens a repository
// with an untracked file, a file changed in two hunks and a file with a several-line hunk; the
// user lists the untracked files, stages the untracked file, the first hunk and one line of the
// several-line hunk, types a two-line message and commits, and git shows exactly that commit with
// the rest left in the work tree.
#include "corvane/milestone/milestone_support.h"

#include "corvane/app/shell/main_application.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "corvane/client/service/repository_service.h"
#include "corvane/diff/file/file_diff_control.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/text/diff_text_control.h"
#include "corvane/views/commit/commit_message_view.h"
#include "corvane/views/commit_dialog/commit_dialog_section.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "support/loop_pump.h"
#include "support/run_command.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"
#include <typeinfo>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace milestone;

TEST(commit_end_to_end, stages_a_file_a_hunk_and_a_line_and_commits) {
    if (!test_support::on_path("Xvfb"))
        GTEST_SKIP() << "needs Xvfb";
    user_session user;
    ASSERT_TRUE(user.start_display());
    ASSERT_TRUE(px_init("Corvane", "com.corvane"));
    test_support::git_repository repository;
    // The program commits as the repository's configured user.
    repository.git({"config", "user.name", "Test Author"});
    repository.git({"config", "user.email", "author@example.com"});
    std::string a_text;
    for (int i = 1; i <= 30; ++i)
        a_text += "a line " + std::to_string(i) + "\n";
    repository.write("A.txt", a_text);
    repository.write("B.txt", "b one\nb two\n");
    repository.commit_all("base");
    std::string a_changed = a_text;
    a_changed.replace(a_changed.find("a line 2\n"), 9, "a line 2 changed\n");
    a_changed.replace(a_changed.find("a line 28\n"), 10, "a line 28 changed\n");
    repository.write("A.txt", a_changed);
    repository.write("B.txt", "b one\nnew 1\nnew 2\nnew 3\nb two\n");
    repository.write("U.txt", "untracked\n");
    // The session in a function of its own, so that every way out of it reaches px_shutdown.
    auto run = [&] {
        test_support::temp_dir home;
        in_process_application shell(home.path());
        ASSERT_TRUE(shell.started());
        shell.app().open_repository(repository.path(), true);
        window* w = shell.app().windows()[0];
        repo_client_control* tab = main_application::current_tab(w);
        auto* browse = dynamic_cast<browse_tab_page*>(tab->model().page());
        ASSERT_TRUE(test_support::pump_until(
            [&] { return tab->model().is_ready() && browse && browse->page().repository_loaded; }));
        const Window x_window = wait_for_window(user.peer(), repository.path() + " - Corvane");
        ASSERT_NE(x_window, 0u);
        control* root = w->get_root_control();
        auto settle = [&] {
            for (int i = 0; i < 60; ++i)
                px_pump_message_loop(5);
        };
        settle();
        const screen_area area = client_area(user.peer(), x_window);
        // Scrolls c into its scroll area's view with the wheel.
        auto reveal = [&](control* c) {
            ASSERT_TRUE(c);
            // What its scroll area clips is brought in with the wheel, over the scroll area's middle
            // (the message box above the file list scrolls on its own).
            for (int turn = 0; turn < 80; ++turn) {
                const rect at = c->bounds_in_window();
                // The ancestors' common area, and the last part of it still on screen (the scroll
                // area the control lies in, when the control is outside it).
                std::vector<control*> chain;
                for (control* a = c->parent(); a; a = a->parent())
                    chain.push_back(a);
                rect shown = chain.back()->bounds_in_window();
                rect pointer_over = shown;
                for (auto a = chain.rbegin(); a != chain.rend(); ++a) {
                    const rect b = (*a)->bounds_in_window();
                    shown = {std::max(shown.x0, b.x0), std::max(shown.y0, b.y0), std::min(shown.x1, b.x1),
                             std::min(shown.y1, b.y1)};
                    if (shown.y0 < shown.y1 && shown.x0 < shown.x1)
                        pointer_over = shown;
                }
                const int button = at.y1 > shown.y1 ? 5 : at.y0 < shown.y0 ? 4 : 0;
                if (!button)
                    break;
                XTestFakeMotionEvent(user.peer(), -1, area.x + int((pointer_over.x0 + pointer_over.x1) / 2),
                                     area.y + int((pointer_over.y0 + pointer_over.y1) / 2), CurrentTime);
                XTestFakeButtonEvent(user.peer(), button, True, CurrentTime);
                XTestFakeButtonEvent(user.peer(), button, False, CurrentTime);
                XFlush(user.peer());
                for (int i = 0; i < 10; ++i)
                    px_pump_message_loop(5);
            }
        };
        auto press = [&](int x, int y, int times) {
            XTestFakeMotionEvent(user.peer(), -1, area.x + x, area.y + y, CurrentTime);
            for (int i = 0; i < times; ++i) {
                XTestFakeButtonEvent(user.peer(), 1, True, CurrentTime);
                XTestFakeButtonEvent(user.peer(), 1, False, CurrentTime);
            }
            XFlush(user.peer());
            settle();
        };
        // Rows move while a rescan or a file's diff is still arriving, and under load a layout pass
        // may still be pending after settle(): a click is aimed only once the page is quiet, so that
        // it lands where the control still is when the press is handled.
        auto laid_out = [&] {
            repository_service* service = tab->service().repository_service();
            ASSERT_TRUE(test_support::pump_until([&] {
                const auto& diffs = browse->page().file_diffs;
                const bool diffs_waiting =
                    std::any_of(diffs.begin(), diffs.end(), [](const loaded_file_diff& d) {
                        return d.state == loaded_file_diff::load_state::waiting;
                    });
                return !(service && service->rescan_running()) && !diffs_waiting && !root->state_dirty() &&
                       !root->descendant_state_dirty() && !root->layout_dirty() &&
                       !root->descendant_layout_dirty();
            })) << "the page never became quiet";
            settle();
        };
        auto click = [&](control* c) {
            reveal(c);
            ASSERT_TRUE(c);
            laid_out();
            const rect r = c->bounds_in_window();
            ASSERT_GT(r.x1 - r.x0, 0) << "a control with no width cannot be clicked";
            const int x = area.x + int((r.x0 + r.x1) / 2);
            const int y = area.y + int((r.y0 + r.y1) / 2);
            XTestFakeMotionEvent(user.peer(), -1, x, y, CurrentTime);
            XTestFakeButtonEvent(user.peer(), 1, True, CurrentTime);
            XTestFakeButtonEvent(user.peer(), 1, False, CurrentTime);
            XFlush(user.peer());
            settle();
        };
        auto labelled = [](control* c, const std::string& text) {
            auto* l = dynamic_cast<label_control*>(c);
            return l && l->text() == text;
        };
        auto button_labelled = [&](control* within, const std::string& text) -> control* {
            return find_control(within, [&](control* c) {
                return dynamic_cast<button_control*>(c) && c->first_child() &&
                       find_control(c, [&](control* l) { return labelled(l, text); });
            });
        };
        auto file_row = [&](const std::string& path) -> control* {
            return find_control(root, [&](control* c) {
                auto* f = dynamic_cast<file_diff_control*>(c);
                return f && f->path() == path;
            });
        };

        // A row of the section with the given title.
        auto row_in = [&](const std::string& title, const std::string& path) -> control* {
            control* section = find_control(root, [&](control* c) {
                return dynamic_cast<commit_dialog_section_control*>(c) &&
                       find_control(c, [&](control* l) { return labelled(l, title); });
            });
            return section ? find_control(section,
                                          [&](control* c) {
                                              auto* f = dynamic_cast<file_diff_control*>(c);
                                              return f && f->path() == path;
                                          })
                           : nullptr;
        };
        // After a change the rows move once the rescan lands; a click aimed before that may hit
        // whatever moved under it. Waits for the rescan and for the row's new place.
        auto placed = [&](const std::string& title, const std::string& path) {
            repository_service* service = tab->service().repository_service();
            ASSERT_TRUE(test_support::pump_until([&] {
                return row_in(title, path) != nullptr && !(service && service->rescan_running());
            })) << path
                << " never listed under " << title;
            settle();
        };

        // The untracked files are listed once their section's header is toggled (the side bar's
        // table of contents names the group too).
        control* section_untracked = find_control(root, [&](control* c) {
            return dynamic_cast<commit_dialog_section_control*>(c) &&
                   find_control(c, [&](control* l) { return labelled(l, "Untracked Files"); });
        });
        ASSERT_TRUE(section_untracked);
        control* untracked_header =
            find_control(section_untracked, [&](control* c) { return labelled(c, "Untracked Files"); });
        click(untracked_header);
        ASSERT_TRUE(test_support::pump_until([&] { return file_row("U.txt") != nullptr; }))
            << "U.txt never listed";
        click(button_labelled(file_row("U.txt"), "Stage"));
        ASSERT_TRUE(test_support::pump_until([&] {
            return repository.git({"status", "--porcelain", "--", "U.txt"}) == "A  U.txt\n";
        }));
        placed("Staged Files", "U.txt");

        // A's first hunk.
        control* a_row = file_row("A.txt");
        ASSERT_TRUE(a_row);
        control* first_hunk =
            find_control(a_row, [](control* c) { return dynamic_cast<hunk_container*>(c); });
        ASSERT_TRUE(first_hunk);
        click(button_labelled(first_hunk, "Stage Hunk"));
        ASSERT_TRUE(test_support::pump_until([&] {
            return !repository.git({"diff", "--cached", "A.txt"}).empty();
        }));
        placed("Staged Files", "A.txt");

        // One line of B's three-line hunk, selected by a triple click on it.
        control* b_row = file_row("B.txt");
        ASSERT_TRUE(b_row);
        auto* b_text = static_cast<diff_text_control*>(
            find_control(b_row, [](control* c) { return dynamic_cast<diff_text_control*>(c) != nullptr; }));
        ASSERT_TRUE(b_text);
        reveal(b_text);
        laid_out();
        const size_t line_at = b_text->text().find("new 2");
        ASSERT_NE(line_at, std::string::npos) << b_text->text();
        {
            const rect box = b_text->bounds_in_window();
            const vec2 origin = b_text->text_origin();
            const vec2 p = b_text->view().text_to_layout(int64_t(line_at));
            press(int(box.x0 + origin.x + p.x + 4),
                  int(box.y0 + origin.y + p.y + b_text->view().line_height() / 2), 3);
        }
        // The hunk's buttons take the line captions once the selection has reached them.
        ASSERT_TRUE(test_support::pump_until([&] {
            return button_labelled(b_row, "Stage Lines") != nullptr;
        })) << "the triple click selected no line of B.txt";
        click(button_labelled(b_row, "Stage Lines"));
        ASSERT_TRUE(test_support::pump_until([&] {
            return !repository.git({"diff", "--cached", "B.txt"}).empty();
        }));

        // The message, typed.
        settle();
        control* message =
            find_control(root, [](control* c) { return dynamic_cast<commit_message_control*>(c); });
        // Without a window manager nothing gives the window the keyboard; do what one would.
        XSetInputFocus(user.peer(), x_window, RevertToParent, CurrentTime);
        XFlush(user.peer());
        click(message);
        ASSERT_TRUE(test_support::pump_until([&] { return px_window_has_focus(w->native_window()); }))
            << "the window never got the keyboard";
        EXPECT_TRUE(is_focused(*message)) << "the click focuses the message box";
        // Two lines: the shipped key map makes Return a line break in the message.
        for (const char* key :
             {"S", "u", "b", "j", "e", "c", "t", "space", "l", "i", "n", "e", "Return", "B", "o", "d", "y"}) {
            const bool upper =
                std::string(key).size() == 1 && std::isupper(static_cast<unsigned char>(key[0]));
            const KeyCode code = XKeysymToKeycode(user.peer(), XStringToKeysym(key));
            const KeyCode shift = XKeysymToKeycode(user.peer(), XK_Shift_L);
            if (upper)
                XTestFakeKeyEvent(user.peer(), shift, True, CurrentTime);
            XTestFakeKeyEvent(user.peer(), code, True, CurrentTime);
            XTestFakeKeyEvent(user.peer(), code, False, CurrentTime);
            if (upper)
                XTestFakeKeyEvent(user.peer(), shift, False, CurrentTime);
            XSync(user.peer(), False);
            for (int i = 0; i < 4; ++i)
                px_pump_message_loop(5);
        }
        ASSERT_TRUE(test_support::pump_until([&] {
            return browse->page().commit_message == "Subject line\nBody";
        })) << "model: "
            << browse->page().commit_message
            << " control: " << static_cast<skyline_text_control*>(message)->text();

        // Commit.
        click(button_labelled(root, "Commit 3 files"));
        ASSERT_TRUE(test_support::pump_until([&] {
            return repository.git({"log", "-1", "--format=%B"}) == "Subject line\nBody\n\n";
        })) << repository.git({"log", "-1", "--format=%B"});
        settle();
        keep_screenshot(user.display_name(), "commit_end_to_end.png");
    };
    run();
    px_shutdown();
    if (HasFatalFailure())
        return;
    const std::string shown = repository.git({"show", "--format=%s", "HEAD"});
    EXPECT_NE(shown.find("+untracked"), std::string::npos) << "U whole";
    EXPECT_NE(shown.find("+a line 2 changed"), std::string::npos) << "A's first hunk";
    EXPECT_EQ(shown.find("a line 28 changed"), std::string::npos) << "not A's second hunk";
    EXPECT_NE(shown.find("+new 2"), std::string::npos) << "B's chosen line";
    EXPECT_EQ(shown.find("+new 1"), std::string::npos) << "not B's other lines";
    EXPECT_EQ(shown.find("+new 3"), std::string::npos) << "not B's other lines";
    EXPECT_EQ(repository.git({"status", "--porcelain"}), " M A.txt\n M B.txt\n");
    const std::string left = repository.git({"diff"});
    EXPECT_NE(left.find("+a line 28 changed"), std::string::npos);
    EXPECT_NE(left.find("+new 1"), std::string::npos);
    EXPECT_NE(left.find("+new 3"), std::string::npos);
}

} // namespace
