// The command palette, the repository chooser and a search field's history in real windows on
// Xvfb, driven by XTest keys over the shipped packages and a command file of the test's own: the
// palette lists the file's rows, a two-step command shows its chips and runs with what was
// answered, "commit" through the palette commits in git, the chooser opens the recent repository
// typed and picked, and Up and Down step through the search field's entries.
#include "corvane/milestone/milestone_support.h"

#include "corvane/app/shell/main_application.h"
#include "corvane/app/startup/app_loader.h"
#include "corvane/app/windows/filter_window.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "corvane/palette/commands/command_loader.h"
#include "corvane/views/commit/commit_message_view.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/window/command_string.h"
#include "support/loop_pump.h"
#include "support/run_command.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/builders/fields/history_input_builders.h"
#include "text/builders/palette/multi_step_input_control.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/phantoms/html_phantom.h"
#include "ui/controls/commands/input_command.h"
#include "ui/controls/tree/control_listener.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/filter/filter_source.h"
#include "ui/widgets/table/table_control.h"
#include "ui/widgets/title_bar/title_bar_control.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/impl/window_list.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace milestone;

// The palette rows of the test's package: the fixture command and the repository's commit.
constexpr const char* fixture_commands = R"([
    {"caption": "Fixture <Two> & Steps…", "command": "fixture_two_steps"},
    {"caption": "Commit…", "command": "commit"}
])";
// The caption matches the JSON above byte for byte, because SetUp waits for an entry with this
// text and the first test compares rows with it. Its angle brackets and ampersand are there for
// the escaping check on the chip.
constexpr const char* fixture_caption = "Fixture <Two> & Steps…";

// The list step: which remote. The text step after it: a message.
class message_step : public command_input_handler {
public:
    // A step's name becomes the key of its answer in the command's arguments, so this one ends up
    // as "message" in the recorded run.
    std::string name() const override { return "message"; }
    // No items are filled in, and the first test expects the palette to have no list in this step:
    // what is typed is the answer itself.
    int32_t items(const value&, const context_variable_map&, input_items& out) override {
        out.caption = "Message";
        return 0;
    }
};

class remote_step : public command_input_handler {
public:
    std::string name() const override { return "remote"; }
    // The rows appear in the order given here, which the first test compares as "origin",
    // "upstream".
    int32_t items(const value&, const context_variable_map&, input_items& out) override {
        out.caption = "Remote";
        out.items = {{"origin", ""}, {"upstream", ""}};
        return 1;
    }
    // Chains the steps. With a message already among the arguments there is nothing left to ask;
    // otherwise the message step follows the remote.
    next_step next_input(const value& args) override {
        if (args.is_object() && args.members().count("message"))
            return next_step::done();
        return next_step::to(std::make_unique<message_step>());
    }
};

// Records the command text of every run.
class fixture_command : public command, public input_command {
public:
    // The command keeps a reference to the listener's vector, not a copy, so the listener has to
    // outlive any run of the command.
    explicit fixture_command(std::vector<std::string>& runs) : runs_(runs) {}
    const char* name() const override { return "fixture_two_steps"; }
    // Writes name and arguments as one line of text, so that a single string comparison in the
    // test covers both.
    void run(const value& args) override {
        std::string text;
        format_command_string(name(), args, text);
        runs_.push_back(text);
    }
    // Arguments that already hold a remote get no input step here. Without one, the palette starts
    // at the remote step, which itself leads on to the message.
    std::unique_ptr<command_input_handler> input(const value& args) override {
        if (args.is_object() && args.members().count("remote"))
            return nullptr;
        return std::make_unique<remote_step>();
    }

private:
    std::vector<std::string>& runs_;
};

// Gives the control it listens to the fixture command.
class fixture_command_listener : public control_listener {
public:
    // The record lives in the listener because create_commands makes a new command on each call;
    // the runs of all of them gather here.
    std::vector<std::string> runs;
    // Nothing to do, since the test detaches the listener itself before it goes out of scope.
    void control_destroyed(control&) override {}
    void create_commands(std::vector<std::unique_ptr<command>>& list) override {
        list.push_back(std::make_unique<fixture_command>(runs));
    }
};

// Finds a control of type T by asking find_control for one that passes the dynamic_cast. The
// static_cast relies on that check having passed, and a null result stays null, which callers test
// for.
template <typename T>
T* find_of(control* root) {
    return static_cast<T*>(find_control(root, [](control* c) { return dynamic_cast<T*>(c) != nullptr; }));
}

// Pumps the loop a fixed number of times without waiting for a condition. It serves where the
// tests have no state to poll, such as before a screenshot; where there is a state, they use
// pump_until.
void settle() {
    for (int i = 0; i < 20; ++i)
        px_pump_message_loop(5);
}

class xvfb_palette : public ::testing::Test {
protected:
    // Order matters here: the display is started before the platform layer, and the command file
    // is written before the application starts, so that the first read of the packages can find
    // it.
    void SetUp() override {
        // A skip leaves SetUp at once and the test body does not run, but gtest still calls
        // TearDown, which therefore has to cope with nothing having been set up.
        if (!test_support::on_path("Xvfb") || !test_support::on_path("xwd"))
            GTEST_SKIP() << "needs Xvfb and xwd";
        user_ = std::make_unique<user_session>();
        ASSERT_TRUE(user_->start_display());
        ASSERT_TRUE(px_init("Corvane", "com.corvane"));
        // Set after px_init has succeeded, so that TearDown shuts down only what was really
        // started.
        initialised_ = true;
        test_support::write_file(home_ / "data/Packages/Fixture/Fixture.velvane-commands", fixture_commands);
        shell_ = std::make_unique<in_process_application>(home_.path());
        ASSERT_TRUE(shell_->started());
        // The first read of the command files runs beside the start; the palette takes what it
        // has when it opens.
        ASSERT_TRUE(test_support::pump_until([&] {
            // The loader may not have its command list yet, and while a read is running the
            // entries may be incomplete. Waiting for the fixture's own caption also proves that
            // this file was among those read.
            command_loader* commands = shell_->loader().commands();
            if (!commands || commands->loading())
                return false;
            for (const command_entry& e : commands->entries())
                if (e.caption == substring(fixture_caption))
                    return true;
            return false;
        })) << "the fixture command file was never read";
    }
    void TearDown() override {
        // The application goes before the platform layer it runs on. After a skip shell_ is still
        // null and the reset does nothing.
        shell_.reset();
        if (initialised_)
            px_shutdown();
    }

    Display* peer() const { return user_->peer(); }
    main_application& app() { return shell_->app(); }

    // Opens the repository in a window, waits for its history and gives the window the keyboard,
    // as a window manager would.
    void open(const std::string& path) {
        // A failed ASSERT in this helper returns from the helper alone, so the tests wrap the call
        // in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(app().open_repository(path, true));
        window_ = app().windows()[0];
        tab_ = main_application::current_tab(window_);
        browse_ = dynamic_cast<browse_tab_page*>(tab_->model().page());
        ASSERT_TRUE(browse_);
        // The tab being ready does not say that the history is there, so both are awaited before a
        // test sends keys.
        ASSERT_TRUE(test_support::pump_until(
            [&] { return tab_->model().is_ready() && browse_->page().repository_loaded; }));
        // The X window is looked up by its title over the test's own connection. Its id is what
        // the focus request and the click coordinates need later.
        x_window_ = wait_for_window(peer(), path + " - Corvane");
        ASSERT_NE(x_window_, 0u);
        give_focus(x_window_, window_);
    }
    void give_focus(Window x_window, window* w) {
        // Xlib buffers the request, so it is flushed before the wait. The wait then asks the
        // application's side whether the focus has arrived, since keys sent earlier could go
        // astray.
        XSetInputFocus(peer(), x_window, RevertToParent, CurrentTime);
        XFlush(peer());
        ASSERT_TRUE(test_support::pump_until([&] { return px_window_has_focus(w->native_window()); }))
            << "the window never got the keyboard";
        settle();
    }

    // Presses the keys in order and releases them in reverse, so the modifiers enclose the last
    // key: {Control, Shift, p} goes down as Control, Shift, p and comes up as p, Shift, Control.
    void press(const std::vector<KeySym>& chord) {
        for (KeySym key : chord)
            XTestFakeKeyEvent(peer(), XKeysymToKeycode(peer(), key), True, CurrentTime);
        for (auto key = chord.rbegin(); key != chord.rend(); ++key)
            XTestFakeKeyEvent(peer(), XKeysymToKeycode(peer(), *key), False, CurrentTime);
        // XSync returns once the server has processed the fake events; the pumps after it give the
        // application a chance to handle them.
        XSync(peer(), False);
        for (int i = 0; i < 4; ++i)
            px_pump_message_loop(5);
    }
    // Letters, digits and blanks.
    void type(const std::string& text) {
        for (char c : text) {
            // XStringToKeysym takes keysym names. A letter or digit is its own name, but a blank
            // is called "space" and needs its own case. Capitals are typed as Shift with the small
            // letter, so "P" becomes Shift and p.
            if (c == ' ')
                press({XK_space});
            else if (std::isupper(static_cast<unsigned char>(c)))
                press({XK_Shift_L, XStringToKeysym(std::string(1, char(std::tolower(c))).c_str())});
            else
                press({XStringToKeysym(std::string(1, c).c_str())});
        }
    }
    void click(control* c) {
        ASSERT_TRUE(c);
        // A control that exists but has not been laid out has no width, and its centre would be a
        // meaningless point, hence the check.
        const rect r = c->bounds_in_window();
        ASSERT_GT(r.x1 - r.x0, 0) << "a control with no width cannot be clicked";
        // XTest wants screen coordinates, so the centre of the control is added to the origin of
        // the client area: bounds from 10 to 110 in a window at x 5 give 65. The area is that of
        // x_window_, so this clicks in the main window, not in the chooser.
        const screen_area area = client_area(peer(), x_window_);
        XTestFakeMotionEvent(peer(), -1, area.x + int((r.x0 + r.x1) / 2), area.y + int((r.y0 + r.y1) / 2),
                             CurrentTime);
        XTestFakeButtonEvent(peer(), 1, True, CurrentTime);
        XTestFakeButtonEvent(peer(), 1, False, CurrentTime);
        XFlush(peer());
        settle();
    }

    // Ctrl+Shift+P, the shipped binding; answers the palette once its list shows.
    multi_step_input_control* open_palette() {
        // The pointer is answered only when the page reports the palette overlay, the control is
        // in the tree and its list exists. After a timeout the answer is null, which the tests
        // assert on.
        press({XK_Control_L, XK_Shift_L, XK_p});
        multi_step_input_control* palette = nullptr;
        const bool shown = test_support::pump_until([&] {
            palette = find_of<multi_step_input_control>(window_->get_root_control());
            return browse_->page().overlay == page_overlay::command_palette && palette && palette->list();
        });
        return shown ? palette : nullptr;
    }
    // The tests look the palette up again after Enter instead of keeping the old pointer, so they
    // do not depend on the same control surviving a change of step.
    multi_step_input_control* current_palette() {
        return find_of<multi_step_input_control>(window_->get_root_control());
    }

    // Members are destroyed in reverse order, so the directory declared first is removed last,
    // after the application and the display session.
    test_support::temp_dir home_;
    std::unique_ptr<user_session> user_;
    std::unique_ptr<in_process_application> shell_;
    bool initialised_ = false;
    // The three pointers below are borrowed from the running application and are set by open; they
    // are not to be used after TearDown has reset shell_.
    window* window_ = nullptr;
    repo_client_control* tab_ = nullptr;
    browse_tab_page* browse_ = nullptr;
    Window x_window_ = 0;
};

std::vector<std::string> row_captions(multi_step_input_control& palette) {
    std::vector<std::string> out;
    // A text step has no list, and the result is then empty rather than an error.
    if (value_filter_source* source = palette.steps().list())
        for (int32_t row = 0; row < source->row_count(); ++row)
            out.push_back(source->row_entry(row).display_text().to_string());
    return out;
}

// Follows one command from the typed filter through a list step and a text step to its run,
// checking chips, placeholder and rows on the way.
TEST_F(xvfb_palette,
       typing_and_enter_pick_a_two_step_command_whose_chips_show_and_whose_run_gets_the_answers) {
    test_support::git_repository repo;
    repo.write("a.txt", "one\n");
    repo.commit_all("first");
    fixture_command_listener fixture;
    ASSERT_NO_FATAL_FAILURE(open(repo.path()));
    // The listener is added first and the tab's commands are discarded after it, so that the list
    // built next includes the fixture command.
    tab_->add_listener(&fixture);
    tab_->discard_commands();

    multi_step_input_control* palette = open_palette();
    ASSERT_TRUE(palette) << "Ctrl+Shift+P showed no palette";
    ASSERT_TRUE(is_focused(*palette->text_input())) << "the palette's field has the keyboard";
    type("fixture");
    // The field's text and the rows are awaited together, because the keys arrive through the X
    // server and the list may lag behind the text.
    ASSERT_TRUE(test_support::pump_until([&] {
        return palette->text_input()->text() == "fixture" &&
               row_captions(*palette) == std::vector<std::string>{fixture_caption};
    })) << "typing \"fixture\" should leave the fixture row alone, the list shows "
        << row_captions(*palette).size() << " rows";

    // Enter picks the row; the list step that follows carries the command's chip, escaped.
    press({XK_Return});
    // The number of chips tells the steps apart: one once the command is picked, two once the
    // remote is answered.
    ASSERT_TRUE(test_support::pump_until([&] {
        palette = current_palette();
        return palette && palette->steps().chips().size() == 1 && palette->list();
    })) << "Enter did not open the command's first step";
    // The chip drops the caption's closing "…" and escapes its markup: "<Two> &" turns into
    // "&lt;Two&gt; &amp;".
    EXPECT_EQ(
        palette->steps().chips(),
        std::vector<std::string>{"<body id=command-palette-command>Fixture &lt;Two&gt; &amp; Steps</body>"});
    EXPECT_EQ(palette->text_input()->placeholder(), U"Remote");
    EXPECT_EQ(row_captions(*palette), (std::vector<std::string>{"origin", "upstream"}));
    // The palette is the key under which the field's buffer is asked for the chip's region; a
    // start of -1 would mean there is none.
    EXPECT_NE(palette->text_input()->view().buffer().phantom_region(palette).a, -1) << "the chip is drawn";
    settle();
    // The chip is no taller than the field's line, which would cut it off.
    auto* chip = find_of<html_control>(find_of<html_phantom_container_control>(palette->text_input()));
    ASSERT_TRUE(chip);
    EXPECT_LE(chip->bounds().y1 - chip->bounds().y0, palette->text_input()->view().line_height());
    keep_screenshot(user_->display_name(), "xvfb_palette_chip.png");

    // The remote typed and picked; the text step shows both chips.
    type("ups");
    // "ups" fits "upstream" and not "origin", so Enter takes the second row of the full list.
    press({XK_Return});
    // Two chips and no list identify the message step; the remote step had one chip and a list.
    ASSERT_TRUE(test_support::pump_until([&] {
        palette = current_palette();
        return palette && palette->steps().chips().size() == 2 && !palette->list();
    })) << "the remote step did not lead to the message step";
    EXPECT_EQ(palette->steps().chips()[1], "<body id=command-palette-input>upstream</body>");
    EXPECT_EQ(palette->text_input()->placeholder(), U"Message");
    settle();
    keep_screenshot(user_->display_name(), "xvfb_palette_second_chip.png");

    type("hello there");
    press({XK_Return});
    ASSERT_TRUE(test_support::pump_until([&] { return !fixture.runs.empty(); })) << "the command never ran";
    // Both answers reach the run under the names of their steps. "message" stands before "remote"
    // although the remote was answered first.
    EXPECT_EQ(fixture.runs, std::vector<std::string>{
                                R"(fixture_two_steps {"message": "hello there", "remote": "upstream"})"});
    EXPECT_TRUE(test_support::pump_until([&] { return browse_->page().overlay == page_overlay::none; }))
        << "the palette closes before its command runs";
    // The listener is a local of this test, while the tab lives on until TearDown, so it is
    // detached before it goes away.
    tab_->remove_listener(&fixture);
}

TEST_F(xvfb_palette, commit_through_the_palette_commits_the_staged_file_with_the_typed_message) {
    test_support::git_repository repo;
    // Git needs an identity to commit, and setting it in the repository makes it available to the
    // commit the application starts.
    repo.git({"config", "user.name", "Test Author"});
    repo.git({"config", "user.email", "author@example.com"});
    repo.write("a.txt", "one\n");
    repo.commit_all("first");
    // Staged after the first commit, so the new commit should hold this file alone.
    repo.write("staged.txt", "staged\n");
    repo.git({"add", "staged.txt"});
    ASSERT_NO_FATAL_FAILURE(open(repo.path()));

    control* message = nullptr;
    ASSERT_TRUE(test_support::pump_until([&] {
        // The box can be in the tree before it has been laid out, and click needs a width, so the
        // wait covers both.
        message = find_of<commit_message_control>(window_->get_root_control());
        return message && message->bounds_in_window().x1 > message->bounds_in_window().x0;
    })) << "no commit message box";
    click(message);
    ASSERT_TRUE(test_support::pump_until([&] { return is_focused(*message); }))
        << "the click focuses the box";
    type("Palette commit");
    // Waits until the text has reached the page's state, not merely the control, before the
    // palette takes the keyboard away.
    ASSERT_TRUE(test_support::pump_until([&] { return browse_->page().commit_message == "Palette commit"; }))
        << browse_->page().commit_message;

    multi_step_input_control* palette = open_palette();
    ASSERT_TRUE(palette) << "Ctrl+Shift+P showed no palette";
    type("commit");
    // Other rows may match "commit" as well. Enter picks the top one, so it is enough that the
    // right row comes first.
    ASSERT_TRUE(test_support::pump_until([&] {
        const std::vector<std::string> rows = row_captions(*palette);
        return !rows.empty() && rows[0] == "Commit…";
    })) << "the commit row is not first";
    press({XK_Return});
    // "commit" asks how to commit; the first row commits plainly.
    ASSERT_TRUE(test_support::pump_until([&] {
        palette = current_palette();
        return palette && palette->steps().chips().size() == 1 && palette->list();
    })) << "no commit mode step";
    EXPECT_EQ(row_captions(*palette), (std::vector<std::string>{"commit", "commit --amend"}));
    // Enter with nothing typed takes the first row, the plain commit and not the amend.
    press({XK_Return});
    // The commit runs beside the test, so the outcome is polled from git itself rather than from
    // the window.
    ASSERT_TRUE(test_support::pump_until([&] {
        return repo.git({"log", "-1", "--format=%s"}) == "Palette commit\n";
    })) << repo.git({"log", "-1", "--format=%s"});
    // This tells a plain commit from an amend, which would have rewritten the first commit and
    // listed a.txt too.
    EXPECT_EQ(repo.git({"show", "--name-only", "--format=", "HEAD"}), "staged.txt\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    settle();
    keep_screenshot(user_->display_name(), "xvfb_palette_commit.png");
}

TEST_F(xvfb_palette, the_chooser_lists_the_recent_repositories_and_opens_the_one_typed_and_picked) {
    test_support::git_repository current;
    current.write("a.txt", "one\n");
    current.commit_all("first");
    test_support::temp_dir others;
    // These two are made by hand in one directory so that their paths end in known names, which
    // the test can type.
    for (const char* name : {"bravo", "charlie"}) {
        test_support::write_file(others / (std::string(name) + "/README"), std::string(name) + "\n");
        test_support::git_ok(others / name, {"init", "-q"});
        test_support::git_ok(others / name, {"add", "README"});
        test_support::git_ok(others / name, {"commit", "-q", "-m", name});
    }
    ASSERT_NO_FATAL_FAILURE(open(current.path()));
    for (const char* name : {"bravo", "charlie"}) {
        value entry = value::make_object();
        entry.members()["path"] = value(others / name);
        app().add_recent(std::move(entry));
    }

    // Ctrl+P, the shipped binding, shows the chooser in a window of its own.
    press({XK_Control_L, XK_p});
    const Window chooser = wait_for_window(peer(), "Select Repository");
    ASSERT_NE(chooser, 0u) << "Ctrl+P showed no chooser";
    filter_window* panel = nullptr;
    window* panel_window = nullptr;
    // The chooser is the content of a title bar at the root of some window. Both are kept: the
    // panel for its rows, the window for the focus check.
    ASSERT_TRUE(test_support::pump_until([&] {
        for (window_impl* w : list_windows())
            if (auto* bar = dynamic_cast<title_bar_control*>(w->get_root_control()))
                if ((panel = dynamic_cast<filter_window*>(bar->content()))) {
                    panel_window = w;
                    return true;
                }
        return false;
    }));
    // The repository the tab shows is not offered.
    std::vector<std::string> listed;
    for (int32_t row = 0; row < panel->source().row_count(); ++row)
        listed.push_back(panel->source().row_entry(row).display_text().to_string());
    // The latest addition comes first: bravo was added before charlie and is listed after it.
    EXPECT_EQ(listed, (std::vector<std::string>{others / "charlie", others / "bravo"}));

    // The chooser is a window of its own, so the keyboard has to be moved to it before typing.
    give_focus(chooser, panel_window);
    keep_screenshot(user_->display_name(), "xvfb_palette_chooser.png");
    type("brav");
    ASSERT_TRUE(test_support::pump_until([&] { return panel->source().row_count() == 1; }))
        << "typing did not narrow the list";
    press({XK_Return});
    ASSERT_NE(wait_for_window(peer(), (others / "bravo") + " - Corvane"), 0u) << "bravo never opened";
    EXPECT_TRUE(test_support::pump_until([&] { return !window_titled(peer(), "Select Repository"); }));
    auto [root, tab] = app().find_open_repository(others / "bravo");
    EXPECT_TRUE(root && tab);
    // Comparing with window_, the window opened at the start, shows that the repository came up as
    // a tab there and not in a second window.
    EXPECT_EQ(main_application::current_tab(window_), tab) << "the picked repository is the tab shown";
}

TEST_F(xvfb_palette, up_and_down_in_the_search_field_step_through_its_history) {
    test_support::git_repository repo;
    repo.write("a.txt", "one\n");
    repo.commit_all("first");
    ASSERT_NO_FATAL_FAILURE(open(repo.path()));
    // Each search keeps the query before it, as a click on an author in the details does.
    for (const char* query : {"alpha", "beta", "gamma"})
        tab_->post({browse_page_message{browse_messages::search{query, true}}});
    history_container* field = nullptr;
    // Three searches leave two entries, alpha and beta: the current query, gamma, is the field's
    // text and not yet part of the history.
    ASSERT_TRUE(test_support::pump_until([&] {
        field = find_of<history_container>(window_->get_root_control());
        return field && field->text_control() && field->text_control()->text() == "gamma" &&
               browse_->page().search_input.item_count() == 2;
    })) << "the search field never showed the last query";
    click(field->text_control());
    ASSERT_TRUE(test_support::pump_until([&] { return is_focused(*field->text_control()); }));

    // Two steps up reach the oldest entry. The last step down leaves the history and brings back
    // gamma, which was never an entry.
    const std::vector<std::pair<KeySym, std::string>> steps = {
        {XK_Up, "beta"}, {XK_Up, "alpha"}, {XK_Down, "beta"}, {XK_Down, "gamma"}};
    for (const auto& [key, expected] : steps) {
        press({key});
        // The shown text and the page's own copy must agree after each key, so a field that
        // changed without telling the page would fail here.
        EXPECT_TRUE(test_support::pump_until([&] {
            return field->text_control() && field->text_control()->text() == expected &&
                   browse_->page().search_input.text() == expected;
        })) << (key == XK_Up ? "Up" : "Down")
            << " should show " << expected << ", the field shows "
            << (field->text_control() ? field->text_control()->text() : std::string("nothing"));
    }
    keep_screenshot(user_->display_name(), "xvfb_palette_search_history.png");
}

} // namespace
