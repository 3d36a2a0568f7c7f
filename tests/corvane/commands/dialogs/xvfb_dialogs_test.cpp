// The Git user and Git Flow dialogs in real windows on a private Xvfb server, driven by keys and
// clicks typed through XTest: Enter applies (the page then writes git's configuration), Escape
// closes without applying, a missing master branch shows the error box and keeps the dialog. With
// CORVANE_SCREENSHOT_DIR set, a screenshot of each dialog is kept there.
#include "../support/git_page.h"
#include "../support/moving_repository.h"
#include "core/fs/default_file_system.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/commands/dialogs/git_user_window.h"
#include "corvane/commands/dialogs/gitflow_config_window.h"
#include "platform/px_input.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/raster/skia_render_context.h"
#include "render/text/font_factory.h"
#include "support/loop_pump.h"
#include "support/xvfb.h"
#include "text/view/environment/skyline_widget_control.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/toggles/radio_button_list_control.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"
#include "ui/window/support/window_test_controls.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

using test_support::closing_owner;
using test_support::on_path;
using test_support::pump_until;
using test_support::window_dump;
using test_support::xvfb_session;

// The key press goes to whichever window has the focus on the server, so a test waits for
// focused_dialog() first. Shift is pressed before the key and released after it, because the
// server applies the modifiers held at the moment of the press.
void key(Display* peer, KeySym k, bool shift = false) {
    const KeyCode shift_code = XKeysymToKeycode(peer, XK_Shift_L);
    if (shift)
        XTestFakeKeyEvent(peer, shift_code, True, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, k), True, CurrentTime);
    XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, k), False, CurrentTime);
    if (shift)
        XTestFakeKeyEvent(peer, shift_code, False, CurrentTime);
    // Returns once the server has processed the events. The application has not necessarily read
    // them yet, so callers pump the loop until the effect shows.
    XSync(peer, False);
}

// Meant for lower-case letters, digits, '@' and '.'. The keysyms of the two signs are named "at"
// and "period", so a one-character string would not find them. Shift is pressed for '@' alone, so
// a capital letter would arrive as a small one.
void type(Display* peer, const std::string& letters) {
    for (char c : letters) {
        if (c == '@')
            key(peer, XK_at, true);
        else if (c == '.')
            key(peer, XK_period);
        else
            key(peer, XStringToKeysym(std::string(1, c).c_str()));
    }
}

// The platform on Xvfb with the raster renderer, text fields that read no packages, and an owner
// window for the dialogs.
struct dialog_session {
    // Being the first member, it is constructed before start() changes the variable and destroyed
    // after the other members.
    test_support::environment_guard fonts{{"FONTCONFIG_FILE"}};
    closing_owner owner_handler;
    // The optional members are filled by start(), since each needs something made earlier: the
    // loader takes the files, the settings take the loader, and the environment keeps company with
    // both. Keep the declaration order in step with that, as members are destroyed in reverse.
    std::optional<default_window_factory> factory;
    xvfb_session session;
    std::optional<default_file_system> files;
    std::optional<resource_loader> loader;
    std::optional<settings_loader> settings_files;
    std::optional<text_control_environment> environment;
    token_renderer_factory renderers;
    // The owner window is given a plain pointer to this control. The reference held here keeps the
    // control alive until the destructor body has closed the window.
    SP<control> owner_root = make_sp<control>();
    window* owner = nullptr;

    // Call once, before anything else. After false the session is unusable, but the destructor
    // still works, because owner is then null.
    bool start() {
        // Set before the server, the environment and its font factory are made, so that text is
        // measured with the fonts of the test tree and not those of the machine. The final 1
        // replaces a value that is already set.
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
        factory.emplace(nullptr, nullptr, nullptr);
        if (!session.start())
            return false;
        install_raster_renderer();
        files.emplace(px_main_queue, 1);
        loader.emplace(*files, resources_test::package_order, ".velvane-package");
        settings_files.emplace(*loader, nullptr);
        environment.emplace(&*loader, &*settings_files, nullptr, nullptr, false);
        // Both are plain pointers: the fonts belong to the environment itself, the layouts to the
        // renderers member of this struct.
        environment->views.fonts = environment->font_factory.get();
        environment->views.layouts = &renderers;
        owner = factory->create_window(nullptr, 600, 500, "Corvane owner", 0, owner_root.get());
        if (!owner)
            return false;
        owner->set_handler(&owner_handler);
        owner->show();
        return true;
    }

    // The body runs before any member is destroyed, so the handler, the root control and the
    // environment still exist while the loop finishes closing the windows.
    ~dialog_session() {
        if (owner)
            owner->close();
        pump_until([] { return window_list().empty(); });
    }

    // The newest window once it is on the screen with the focus. Without a window manager the
    // focus moves only to a mapped window: it is asked for again until it arrives.
    window_impl* focused_dialog(size_t count = 2) {
        // The count includes the owner, so the default of 2 means the owner and one dialog. With
        // fewer windows the wait goes on, which keeps the owner from being taken for the dialog.
        window_impl* found = nullptr;
        const bool focused = pump_until([&] {
            if (window_list().size() < count)
                return false;
            found = window_list().back();
            if (px_window_has_focus(found->native_window()))
                return true;
            px_set_focus(found->native_window());
            return false;
        });
        // A wait that fails may already have set found to a window without the focus, so the
        // outcome decides and not the pointer.
        return focused ? found : nullptr;
    }

    // The owner stays open during a test, so closed_to(1) waits for the dialogs to be gone.
    bool closed_to(size_t count) {
        return pump_until([&] { return window_list().size() == count; });
    }

    // Keeps a screenshot of the window (as a PPM) when asked to; answers its distinct colours.
    size_t screenshot(window* w, const std::string& name) {
        // Lets pending paint work run before the picture is taken.
        for (int attempt = 0; attempt < 3; ++attempt)
            px_pump_message_loop(20);
        std::optional<window_dump> shot = test_support::take_screenshot(session.display_name);
        // Zero colours makes the callers' "more than 4" checks fail, so a missing picture does not
        // pass for a drawn dialog.
        if (!shot)
            return 0;
        // The shot covers the whole display; this origin and the client size cut the window out of
        // it.
        const vec2 origin = px_client_to_screen(w->native_window());
        const vec2 size = px_get_client_size(w->native_window());
        std::set<uint32_t> colours;
        // The header of a binary PPM: a client area of 300 by 200 gives "P6", "300 200" and the
        // maximum value 255, followed by three bytes for each pixel, row by row.
        std::string ppm =
            "P6\n" + std::to_string(int(size.x)) + " " + std::to_string(int(size.y)) + "\n255\n";
        for (int y = 0; y < int(size.y); ++y)
            for (int x = 0; x < int(size.x); ++x) {
                const int sx = int(origin.x) + x, sy = int(origin.y) + y;
                // A pixel beyond the right or lower edge of the screen is written as black.
                // Skipping it would leave fewer bytes than the header promises.
                const uint32_t c =
                    sx < int(shot->width()) && sy < int(shot->height()) ? shot->rgb(sx, sy) : 0;
                colours.insert(c);
                // Each cast keeps the low eight bits, so 0x336699 is written as the bytes 0x33,
                // 0x66 and 0x99, in the order red, green, blue.
                ppm += char(c >> 16);
                ppm += char(c >> 8);
                ppm += char(c);
            }
        // The colours are counted whether or not a folder is given, so the checks on them do not
        // depend on the variable.
        if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR"))
            test_support::write_file(std::string(folder) + "/" + name + ".ppm", ppm);
        return colours.size();
    }

    // A click on the middle of the control.
    void click(window* w, control& c) {
        // These bounds are relative to the window, while XTest wants screen positions, so the
        // window's origin is added. A control from x 20 to 120 in a window at x 100 is clicked at
        // 100 + 70 = 170.
        const rect r = c.bounds_in_window();
        const vec2 origin = px_client_to_screen(w->native_window());
        // The pointer moves first, because a button event carries no position and lands where the
        // pointer is. The -1 stands for the screen the pointer is already on.
        XTestFakeMotionEvent(session.peer, -1, int(origin.x + (r.x0 + r.x1) / 2),
                             int(origin.y + (r.y0 + r.y1) / 2), CurrentTime);
        XTestFakeButtonEvent(session.peer, 1, True, CurrentTime);
        XTestFakeButtonEvent(session.peer, 1, False, CurrentTime);
        XSync(session.peer, False);
    }
};

// The root of a dialog window: the title bar's content.
template <class dialog>
dialog* content_of(window_impl* w) {
    // Looks at the direct children of the root and not deeper, and answers null when none has the
    // wanted type. The pointer belongs to the window's tree, so it must be fetched again for each
    // window opened.
    control* root = w->get_root_control();
    for (control* child = root->first_child(); child; child = child->next_sibling())
        if (auto* found = dynamic_cast<dialog*>(child))
            return found;
    return nullptr;
}

// The page's handling of the answer, run against the repository.
void apply_through_page(commands_test::git_page& page, browse_page_message&& message) {
    // The message passes through the page's update, which may post further messages and return
    // effects. Both end up in page.posted, and run_posted() then carries them out in git.
    repo_client_context context;
    browse_page_changes changes;
    std::vector<app_effect> effects;
    // Messages from an earlier call would otherwise run again with the new ones.
    page.posted.clear();
    page.page.update(
        &changes, &effects, [&](browse_page_message&& next) { page.posted.push_back(std::move(next)); },
        std::move(message));
    // Git commands the page hands to the repository service directly run after those it posted.
    for (app_effect& effect : effects)
        if (auto* repository = std::get_if<repository_effect>(&effect.payload))
            if (auto* run = std::get_if<repository_run>(&repository->payload))
                page.posted.push_back(browse_messages::run_git_command{run->command});
    // Each result is checked, so a git command that fails is reported with its message even if the
    // configuration looks right afterwards.
    for (const operation_result& result : page.run_posted())
        EXPECT_TRUE(result.success) << result.message;
}

TEST(xvfb_dialogs, the_git_user_dialog_applies_on_enter_and_cancels_on_escape) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    // Without Xvfb the test is skipped, but with Xvfb and no xwd it fails, because the screenshot
    // checks could not pass.
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    commands_test::moving_repository r;
    // With both keys gone from the repository, the values read at the end can only come from the
    // dialog's answer.
    r.repo.git({"config", "--unset", "user.name"});
    r.repo.git({"config", "--unset", "user.email"});
    r.commit("a");
    commands_test::git_page page(r.repo);
    dialog_session s;
    ASSERT_TRUE(s.start()) << "Xvfb or the platform did not start";
    Display* peer = s.session.peer;

    // Escape after editing applies nothing.
    int answers = 0;
    ASSERT_TRUE(show_git_user_window(*s.environment, s.owner, *s.factory, nullptr, "", "", false, false,
                                     [&](std::string, std::string, bool) { ++answers; }));
    window_impl* first = s.focused_dialog();
    ASSERT_TRUE(first);
    // Kept for the second dialog, which must be taller because of its notice.
    const double height_without_notice = px_get_client_size(first->native_window()).y;
    // Nothing is clicked first, so this also checks that the name field has the focus when the
    // dialog opens.
    type(peer, "zed");
    git_user_window* dialog = content_of<git_user_window>(first);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->scope_list().selected(), 1u) << "the local item, for a local identity";
    // The keys arrive through the event loop. Waiting for the text makes sure that the Escape
    // below really follows an edit.
    EXPECT_TRUE(pump_until([&] { return dialog->name_field().text() == "zed"; }))
        << dialog->name_field().text();
    key(peer, XK_Escape);
    EXPECT_TRUE(s.closed_to(1));
    EXPECT_EQ(answers, 0);

    // The notice adds a row; type a name, Tab to the e-mail field, pick the local item, Enter.
    std::optional<std::tuple<std::string, std::string, bool>> answer;
    ASSERT_TRUE(show_git_user_window(
        *s.environment, s.owner, *s.factory, nullptr, "", "", true, true,
        [&](std::string name, std::string email, bool global) { answer.emplace(name, email, global); }));
    window_impl* second = s.focused_dialog();
    ASSERT_TRUE(second);
    // The earlier pointer went with the first window, so the content is looked up again.
    dialog = content_of<git_user_window>(second);
    ASSERT_TRUE(dialog);
    EXPECT_GT(px_get_client_size(second->native_window()).y, height_without_notice)
        << "the notice adds a row";
    EXPECT_EQ(dialog->scope_list().selected(), 0u);
    type(peer, "ann");
    key(peer, XK_Tab);
    type(peer, "ann@example.com");
    // The full address in this field shows that Tab moved the focus and that '@' and '.' were
    // typed correctly.
    EXPECT_TRUE(pump_until([&] { return dialog->email_field().text() == "ann@example.com"; }))
        << dialog->email_field().text();
    // The last radio item is the local one, index 1. The dialog opened with item 0 selected, so
    // the click has to change the choice.
    s.click(second, *dialog->scope_list().last_child());
    EXPECT_TRUE(pump_until([&] { return dialog->scope_list().selected() == 1; }));
    EXPECT_GT(s.screenshot(second, "git_user_window"), 4u);
    // The keypad's Enter is used here and the main Return key in the Git Flow tests, so both keys
    // are covered.
    key(peer, XK_KP_Enter);
    EXPECT_TRUE(s.closed_to(1));
    ASSERT_TRUE(answer);
    // The last value is the "global" flag, false after the click on the local item.
    EXPECT_EQ(*answer, std::make_tuple(std::string("ann"), std::string("ann@example.com"), false));

    // The dialog has only reported its answer so far; this step is what writes it.
    apply_through_page(page, browse_messages::set_git_user{std::get<0>(*answer), std::get<1>(*answer),
                                                           std::get<2>(*answer)});
    // "--local" reads the repository's own file, so a name written to the user's global
    // configuration would not satisfy the check.
    EXPECT_EQ(r.repo.git({"config", "--local", "user.name"}), "ann\n");
    EXPECT_EQ(r.repo.git({"config", "--local", "user.email"}), "ann@example.com\n");
}

TEST(xvfb_dialogs, the_gitflow_dialog_checks_the_master_branch_applies_on_enter_and_cancels_on_escape) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(on_path("xwd")) << "xwd (x11-apps) is needed for the screenshot";
    commands_test::moving_repository r;
    r.commit("a");
    commands_test::git_page page(r.repo);
    dialog_session s;
    ASSERT_TRUE(s.start()) << "Xvfb or the platform did not start";
    Display* peer = s.session.peer;

    std::vector<gitflow::config> answers;
    const auto record = [&](gitflow::config c) { answers.push_back(std::move(c)); };

    // Escape: nothing.
    ASSERT_TRUE(show_gitflow_config_window(*s.environment, s.owner, *s.factory, nullptr,
                                           gitflow_dialog_reads(page.page), gitflow::default_config(), true,
                                           record));
    ASSERT_TRUE(s.focused_dialog());
    key(peer, XK_Escape);
    EXPECT_TRUE(s.closed_to(1));
    EXPECT_TRUE(answers.empty());

    // The defaults name "master", which this repository lacks: Enter shows the error box, which
    // Return dismisses, and the dialog stays.
    ASSERT_TRUE(show_gitflow_config_window(*s.environment, s.owner, *s.factory, nullptr,
                                           gitflow_dialog_reads(page.page), gitflow::default_config(), true,
                                           record));
    window_impl* flow = s.focused_dialog();
    ASSERT_TRUE(flow);
    gitflow_config_window* dialog = content_of<gitflow_config_window>(flow);
    ASSERT_TRUE(dialog);
    EXPECT_GT(s.screenshot(flow, "gitflow_config_window"), 4u);
    bool error_seen = false;
    // Looks again every 10 units of the timer until a third window, after the owner and the
    // dialog, has the focus. It then types Return into that window and does not arm itself again.
    // Waiting for the focus matters: an early Return would go to the dialog and not to the error
    // box.
    std::function<void()> dismiss = [&] {
        if (window_list().size() >= 3 && px_window_has_focus(window_list().back()->native_window())) {
            error_seen = true;
            s.screenshot(window_list().back(), "gitflow_master_error");
            key(peer, XK_Return);
            return;
        }
        px_set_timeout(dismiss, 10);
    };
    // Armed before Return is typed, so the check is already pending when the error box opens.
    px_set_timeout(dismiss, 10);
    key(peer, XK_Return);
    // Two windows are also open before the error box appears, so the count alone would end the
    // wait at once; error_seen shows that the box came and went.
    EXPECT_TRUE(pump_until([&] { return error_seen && window_list().size() == 2; }));
    EXPECT_TRUE(answers.empty());

    // Master named "main": Enter applies, and the page's handling writes the nine keys.
    dialog->field(0).set_text("main", false);
    // The focus has to return from the closed error box to the same dialog before Return is typed.
    // This also proves that the dialog was kept and not opened anew.
    ASSERT_EQ(s.focused_dialog(), flow);
    key(peer, XK_Return);
    EXPECT_TRUE(s.closed_to(1));
    // One answer in total: neither the Escape nor the refused Enter called record.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].master_branch, "main");
    // A field that was not touched keeps its default in the answer.
    EXPECT_EQ(answers[0].feature_prefix, "feature/");
    apply_through_page(page, browse_messages::set_gitflow_config{answers[0]});
    // The pattern git sees is "^gitflow\.", with a literal dot. Git prints one line for each
    // matching key, so counting the newlines below counts the keys.
    const std::string keys = test_support::git(r.repo.path(), {"config", "--get-regexp", "^gitflow\\."}).out;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), '\n'), 9) << keys;
    EXPECT_NE(keys.find("gitflow.branch.master main"), std::string::npos) << keys;
    // rev-parse exits with 0 if the ref exists, so the page's handling must leave a "develop"
    // branch as well as the keys.
    EXPECT_EQ(
        test_support::git(r.repo.path(), {"rev-parse", "--verify", "-q", "refs/heads/develop"}).exit_code, 0);
}

// The same defaults are refused in the test above, where the repository has a commit but no
// "master". With no commits, Enter is accepted at once and no error box has to be dismissed. No
// screenshot is taken, so xwd is not required.
TEST(xvfb_dialogs, the_gitflow_dialog_initialises_a_repository_without_commits) {
    if (!on_path("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    commands_test::moving_repository r;
    commands_test::git_page page(r.repo);
    dialog_session s;
    ASSERT_TRUE(s.start()) << "Xvfb or the platform did not start";
    std::vector<gitflow::config> answers;
    ASSERT_TRUE(show_gitflow_config_window(*s.environment, s.owner, *s.factory, nullptr,
                                           gitflow_dialog_reads(page.page), gitflow::default_config(), true,
                                           [&](gitflow::config c) { answers.push_back(std::move(c)); }));
    ASSERT_TRUE(s.focused_dialog());
    key(s.session.peer, XK_Return);
    EXPECT_TRUE(s.closed_to(1));
    ASSERT_EQ(answers.size(), 1u);
    // The answer must equal the defaults in full. It is not applied to the repository here.
    EXPECT_EQ(answers[0], gitflow::default_config());
}

} // namespace
