// Pointer selection, the selection clipboard and text drags in real windows on a private Xvfb
// server, with the shipped pointer bindings and input through XTest: drags by characters, words,
// lines and columns, shift and ctrl; xclip reading our selection and supplying its own for the
// middle button; text dragged between two of our windows, moved or, with ctrl, copied.
#include "core/text/unicode.h"
#include "platform/px_clipboard.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "platform/window/command_string.h"
#include "platform/window/pointer_binding.h"
#include "render/raster/skia_render_context.h"
#include "render/support/text_font_support.h"
#include "support/loop_pump.h"
#include "support/run_command.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/support/selection_scene.h"
#include "text/view/support/selection_window_test.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/support/window_test_support.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It passes our environment on to the child, where
// an X client looks up its display.
extern char** environ;

namespace {

using test_support::on_path;
using test_support::pump_until;
using test_support::selection_scene;
using test_support::xvfb_session;

// The lines start at offsets 0, 17, 34 and 40, and the last line break ends at 60. The expected
// ranges below are counted from these.
const char* const sample = "alpha beta gamma\nsecond line here\nthird\nfourth line is long\n";

// A program started beside the loop, which keeps serving our windows (and our selection) while it
// runs; its standard output goes to a file.
class child_program {
public:
    // Redirects all three standard streams to files, so the child can neither block on a pipe nor
    // write into the test's own output. A failed start is reported by started(), not thrown.
    child_program(const std::vector<std::string>& argv, const std::string& input = "") {
        // The process id keeps parallel test runs apart and the counter keeps programs within one
        // run apart, as in /tmp/corvane_xclip_812_0 and /tmp/corvane_xclip_812_1.
        output_path_ = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                       "/corvane_xclip_" + std::to_string(getpid()) + "_" + std::to_string(counter()++);
        input_path_ = output_path_ + ".in";
        // The temporary stream is closed at the end of this statement, so the input is completely
        // written before the child opens it.
        std::ofstream(input_path_) << input;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input_path_.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // These pointers refer to the strings in argv, which stay alive throughout the
        // constructor; the array must end with a null pointer.
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // The loop blocks signals it reads itself; the child must not inherit that, or SIGTERM would
        // not end it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        // Without this flag the empty mask set above would be ignored.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        // Looks the program up on PATH and returns an error number on failure. A pid of -1 then
        // keeps the destructor from signalling anything.
        if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~child_program() {
        // Once ended() has reaped the child its pid may belong to another process, so only a child
        // not yet reaped is signalled. Waiting for it leaves no zombie, and the files are removed
        // after it has gone.
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGTERM);
            int status = 0;
            test_support::wait_for_child(pid_, status, 5000);
        }
        unlink(output_path_.c_str());
        unlink(input_path_.c_str());
    }
    bool started() const { return pid_ > 0; }
    // Meant to be polled from the message loop: WNOHANG returns at once while the child runs. The
    // exit can be collected just once, so the answer is remembered. For a program that never
    // started it stays false.
    bool ended() {
        int status = 0;
        if (!ended_ && pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_)
            ended_ = true;
        return ended_;
    }
    // Reads the file afresh at each call; the text is complete only after ended() has returned
    // true.
    std::string output() const {
        std::ifstream file(output_path_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string output_path_;
    std::string input_path_;
};

class xvfb_text_selection : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here still runs TearDown, which then finds no windows, a null factory and a null
        // session.
        if (!on_path("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed";
        test_support::use_test_fonts();
        // Parsed before the factory is built, which receives the address of the table.
        parse_pointer_bindings(pointers, test_support::shipped_mousemap());
        session = std::make_unique<xvfb_session>();
        ASSERT_TRUE(session->start()) << "Xvfb or the platform did not start";
        install_raster_renderer();
        factory = std::make_unique<default_window_factory>(nullptr, &pointers, nullptr);
        // Borrowed from the session and valid until the session is reset.
        peer = session->peer;
    }
    void TearDown() override {
        // All windows are asked to close first, then their destruction is awaited. Scenes must
        // last until then because the windows show their roots; the factory follows, and the
        // session with its X connection goes last.
        for (window* w : windows)
            w->close();
        EXPECT_TRUE(pump_until([&] { return owner.destroyed == int(windows.size()); }));
        scenes.clear();
        factory.reset();
        session.reset();
    }

    // A window showing one text area; its scene is kept until the test ends.
    selection_scene& open(const std::string& title, const std::string& text) {
        // Scenes are held by pointer so that a returned reference stays valid when a later call
        // grows the vector; the drag test keeps two at once.
        scenes.push_back(std::make_unique<selection_scene>(std::vector<std::string>{text}));
        selection_scene& scene = *scenes.back();
        window* w = factory->create_window(nullptr, selection_scene::width, selection_scene::height,
                                           title.c_str(), 0, scene.root.get());
        EXPECT_NE(w, nullptr);
        w->set_handler(&owner);
        w->show();
        windows.push_back(w);
        // Points in the text are looked up by the callers, so the window has to have painted
        // before it is handed out.
        EXPECT_TRUE(pump_until([&] { return scene.root->draws > 0; }));
        px_activate_window(w->native_window());
        pump_until([&] { return px_window_has_focus(w->native_window()); });
        return scene;
    }

    // A window point of the scene's window on the screen.
    vec2 on_screen(const selection_scene& scene, vec2 point) const {
        // The origin is asked for at each call, so the result follows a window that has moved.
        // With the origin at (100, 50), the point (10, 20) becomes (110, 70).
        const vec2 origin = px_client_to_screen(scene.root->window()->native_window());
        return {origin.x + point.x, origin.y + point.y};
    }
    void move_to(vec2 screen) {
        XTestFakeMotionEvent(peer, -1, int(screen.x), int(screen.y), CurrentTime);
        XSync(peer, False);
    }
    // Takes X button numbers: 1 is the left button and 2 the middle one.
    void button(int which, bool down) {
        XTestFakeButtonEvent(peer, unsigned(which), down ? True : False, CurrentTime);
        XSync(peer, False);
    }
    void key(KeySym k, bool down) {
        // XTest works with physical keys, so the symbol is translated through the server's
        // keyboard map first.
        XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, k), down ? True : False, CurrentTime);
        XSync(peer, False);
    }
    void select(selection_scene& scene, std::vector<text_region> regions) {
        TextBufferView& view = scene.texts[0]->view();
        // The regions are replaced as a whole, directly in the set, so the notification has to be
        // sent by hand.
        region_set_elements(view.selection()->regions()) = std::move(regions);
        view.buffer().notify_selection(&view);
    }

    // Declared before the factory, so it also outlives it when members are destroyed.
    pointer_binding_table pointers;
    std::unique_ptr<xvfb_session> session;
    std::unique_ptr<default_window_factory> factory;
    recording_owner owner;
    std::vector<window*> windows;
    std::vector<std::unique_ptr<selection_scene>> scenes;
    Display* peer = nullptr;
};

TEST_F(xvfb_text_selection, drags_select_by_characters_words_lines_and_columns) {
    selection_scene& scene = open("Corvane selection", sample);
    struct row {
        const char* name;
        // When empty, the selection of the row before is left as it was.
        std::vector<text_region> before;
        KeySym held; // 0: none
        // All but the last are complete clicks; the last press stays down for the drag. 3
        // therefore means two clicks and a held press.
        int clicks;
        // Equal start and end make it a click without a drag, as in the "lines" and "shift
        // extends" rows.
        int32_t from_row, from_column, to_row, to_column;
        const char* expected;
    };
    // Each row starts far from where the row before clicked: no click joins the one before.
    const row rows[] = {
        {"characters", {}, 0, 1, 0, 2, 1, 3, "2-20"},
        {"words", {}, 0, 2, 0, 7, 1, 2, "6-23"},
        {"lines", {}, 0, 3, 3, 4, 3, 4, "40-60"},
        {"columns over uneven lines", {}, XK_Alt_L, 1, 0, 6, 3, 9, "6-9 23-26 46-49"},
        {"shift extends", {{2, 4}}, XK_Shift_L, 1, 1, 12, 1, 12, "2-29"},
        {"ctrl adds", {{2, 4}}, XK_Control_L, 1, 2, 0, 2, 3, "2-4 34-37"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        if (!r.before.empty())
            select(scene, r.before);
        const vec2 from = on_screen(scene, scene.point_at(0, r.from_row, r.from_column));
        const vec2 to = on_screen(scene, scene.point_at(0, r.to_row, r.to_column));
        // The modifier goes down before the first press and comes up after the last release, so it
        // applies to the whole gesture.
        if (r.held)
            key(r.held, true);
        move_to(from);
        for (int i = 1; i < r.clicks; ++i) {
            button(1, true);
            button(1, false);
        }
        button(1, true);
        // The stop halfway gives the drag more than one motion to follow.
        move_to({(from.x + to.x) / 2, (from.y + to.y) / 2});
        move_to(to);
        button(1, false);
        if (r.held)
            key(r.held, false);
        // Injected input arrives through the loop, so the result is polled. Waiting for the drag
        // to end as well keeps the next row from starting in the middle of this one.
        EXPECT_TRUE(pump_until([&] {
            return scene.selection(0) == r.expected && !scene.root->window()->is_dragging();
        })) << scene.selection(0);
    }
}

TEST_F(xvfb_text_selection, another_program_reads_our_selection_and_the_middle_button_pastes_its_own) {
    if (!on_path("xclip"))
        GTEST_SKIP() << "xclip is not installed";
    selection_scene& scene = open("Corvane primary", sample);
    skyline_widget_control& text = *scene.texts[0];
    // Dragged over "alpha": the selection clipboard holds it for other programs.
    move_to(on_screen(scene, scene.point_at(0, 0, 0)));
    button(1, true);
    move_to(on_screen(scene, scene.point_at(0, 0, 5)));
    button(1, false);
    // The selection has to be made before the reader starts, or it could ask while there is
    // nothing to hand out.
    ASSERT_TRUE(pump_until([&] { return scene.selection(0) == "0-5"; })) << scene.selection(0);
    {
        child_program reader({"xclip", "-o", "-selection", "primary"});
        ASSERT_TRUE(reader.started());
        // The reader gets its data from our window, so the loop must keep running here; a blocking
        // wait would leave both sides waiting for each other.
        ASSERT_TRUE(pump_until([&] { return reader.ended(); }));
        EXPECT_EQ(reader.output(), "alpha");
    }
    // Another program selects: our control loses the selection clipboard and, with
    // "clear_selection" on, its selection collapses.
    text.widget_settings()->set("clear_selection", value(true));
    // With -quiet xclip stays in the foreground, so the spawned process itself owns the selection
    // and the destructor ends it.
    child_program owner_program({"xclip", "-quiet", "-i", "-selection", "primary"}, "pasted ");
    ASSERT_TRUE(owner_program.started());
    // The collapse to the end of the old range also shows that the other program has taken over,
    // so the click below pastes its text and not ours.
    ASSERT_TRUE(pump_until([&] { return scene.selection(0) == "5-5"; })) << scene.selection(0);
    // The middle button pastes it where the pointer is.
    move_to(on_screen(scene, scene.point_at(0, 1, 0)));
    button(2, true);
    button(2, false);
    EXPECT_TRUE(pump_until([&] { return text.text().find("\npasted second") != std::string::npos; }))
        << text.text();
}

// Escape and the button's release after a few seconds end a drag that went wrong, so the test does
// not wait for it for ever.
class drag_guard {
public:
    // The timer starts with construction. The display is captured as a plain pointer and must stay
    // open as long as the guard lives.
    explicit drag_guard(Display* peer)
        : timeout_(px_set_cancellable_timeout(
              [peer] {
                  XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Escape), True, CurrentTime);
                  XTestFakeKeyEvent(peer, XKeysymToKeycode(peer, XK_Escape), False, CurrentTime);
                  XTestFakeButtonEvent(peer, 1, False, CurrentTime);
                  // Flushing sends the events without waiting for the server's answer.
                  XFlush(peer);
              },
              8000)) {}
    // A drag that ended in time gets no stray Escape or release afterwards.
    ~drag_guard() { px_cancel_timeout(timeout_); }
    // A copy would cancel the shared timeout when it went away, leaving the original without its
    // guard.
    drag_guard(const drag_guard&) = delete;
    drag_guard& operator=(const drag_guard&) = delete;

private:
    SP<ref_counted> timeout_;
};

TEST_F(xvfb_text_selection, text_dragged_between_our_windows_moves_or_copies_with_ctrl) {
    struct row {
        const char* name;
        bool ctrl;
        // "dragged" is the range 0 to 7, so a move leaves the space that followed it.
        const char* source_after;
        const char* target_after;
    };
    const row rows[] = {
        {"a move empties the source", false, " text", "target:dragged"},
        {"ctrl copies", true, "dragged text", "target:dragged"},
    };
    int round = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The source is opened last and is thus the window activated last. Each round uses new
        // windows, which stay open until TearDown.
        selection_scene& target = open("target " + std::to_string(round), "target:");
        selection_scene& source = open("source " + std::to_string(round++), "dragged text");
        select(source, {{0, 7}});
        // Offset 3 lies inside the selected range, so the press picks up the text instead of
        // starting a new selection.
        const vec2 press = on_screen(source, source.point_of(0, 3));
        const vec2 drop = on_screen(target, target.point_of(0, 7, 2));
        // Inside the drag loop: once the text is on its way, the pointer goes over the target, and
        // once the target shows where it would drop, the button comes up there.
        bool over_target = false;
        // The function schedules itself again and captures locals by reference, so no timeout of
        // it may remain once the round ends.
        std::function<void()> step;
        SP<ref_counted> pending;
        step = [&] {
            TextBufferSelection& selection = *source.texts[0]->view().selection();
            // These keyed regions on the source are taken as the sign that the drag has begun.
            const bool dragging = selection.keyed_regions().count(region_key("drag_area")) != 0;
            if (dragging && !over_target) {
                // Set once, so ctrl and the two moves are sent a single time however often the
                // timer fires.
                over_target = true;
                if (r.ctrl)
                    key(XK_Control_L, true);
                move_to({drop.x - 2, drop.y});
                move_to(drop);
            } else if (over_target && target.texts[0]->drag_hover) {
                // The target reports a hover, so releasing here drops the text. Returning without
                // a new timeout ends the polling.
                button(1, false);
                return;
            }
            // Holds the newest timeout, the one the cancel at the end of the round has to stop.
            pending = px_set_cancellable_timeout(step, 20);
        };
        // Started before the button goes down, so that it is already running when the drag begins.
        pending = px_set_cancellable_timeout(step, 20);
        const drag_guard guard(peer);
        move_to(press);
        button(1, true);
        // Moving 6 pixels each way with the button down turns the press into a drag.
        move_to({press.x + 6, press.y + 6});
        // When copying, the source already has its expected text, so this holds at once and the
        // wait for the target does the work.
        EXPECT_TRUE(pump_until([&] { return source.texts[0]->text() == r.source_after; }))
            << source.texts[0]->text();
        EXPECT_TRUE(pump_until([&] { return target.texts[0]->text() == r.target_after; }))
            << target.texts[0]->text();
        // Ctrl stays down until the drop has been checked, because it decides between copying and
        // moving.
        if (r.ctrl)
            key(XK_Control_L, false);
        // Needed when the drop never came: the function would otherwise go on polling through
        // references to this round's variables.
        px_cancel_timeout(pending);
        EXPECT_FALSE(target.texts[0]->drag_hover);
    }
}

} // namespace
