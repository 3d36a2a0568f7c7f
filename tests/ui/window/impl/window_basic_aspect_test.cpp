// The basic aspect: routing by event kind, pointer enter and exit along the chain under the pointer,
// touch capture, focus, resize, and the fresh move after content moved under a resting pointer.
#include "ui/window/support/window_test_support.h"

#include "platform/state/window_record.h"
#include "platform/window/log_flags.h"
#include "ui/window/impl/window_basic_aspect.h"
#include "ui/window/impl/window_list.h"

namespace {

// root (0, 0)-(200, 100) holds a (10, 10)-(110, 90), which holds b at (30, 30)-(70, 70) in the window.
class window_basic_aspect_test : public window_test {
protected:
    // The tests compare the whole note list, so the order of the controls' calls is checked as
    // well as their number.
    void SetUp() override {
        window_test::SetUp();
        root = new test_control("root", &notes);
        a = new test_control("a", &notes);
        b = new test_control("b", &notes);
        root->add_child(a.get());
        a->add_child(b.get());
        a->set_bounds({10, 10, 110, 90});
        // Bounds are relative to the parent: a's corner at 10 plus b's 20 puts b's left and top
        // edges at 30 in the window.
        b->set_bounds({20, 20, 60, 60});
        w = open(root.get());
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        // Whatever building and opening the window noted is dropped, so a test sees only what its
        // own events cause.
        notes.clear();
    }

    // Straight to the window: the platform delivers a move once more at the end of the loop's turn.
    void move_to(double x, double y) {
        px_event_t move(px_event_mouse_move, native);
        move.move.position = {x, y};
        move.move.movement = {1, 1};
        // A move counts as handled even when no control takes it, so the expectation holds for
        // each position the tests pass.
        EXPECT_TRUE(w->handle_event(&move));
    }

    SP<test_control> root, a, b;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
};

// Controls the pointer has left come first, deepest first, each with one last move before its
// exit. The controls now under the pointer follow from the root down, and a newly entered one gets
// its enter before its move.
TEST_F(window_basic_aspect_test, pointer_enter_and_exit_follow_the_chain_under_the_pointer) {
    move_to(5, 5);
    EXPECT_EQ(notes, (std::vector<std::string>{"root enter", "root move"}));
    notes.clear();
    move_to(40, 40); // from root straight into b
    EXPECT_EQ(notes, (std::vector<std::string>{"root move", "a enter", "a move", "b enter", "b move"}));
    notes.clear();
    move_to(15, 15); // out of b, still in a
    EXPECT_EQ(notes, (std::vector<std::string>{"b move", "b exit", "root move", "a move"}));
    notes.clear();
    move_to(40, 40);
    notes.clear();
    // Past a's right edge at 110 and its bottom edge at 90, so only the root is left under the
    // pointer.
    move_to(150, 95); // out of both
    EXPECT_EQ(notes, (std::vector<std::string>{"b move", "b exit", "a move", "a exit", "root move"}));
    notes.clear();
    // Leaving the window goes through the platform's queue, hence the pump. Here the exit comes
    // without a last move, since there is no new position inside the window to report.
    px_headless_leave(native);
    pump();
    EXPECT_EQ(notes, (std::vector<std::string>{"root exit"}));
    EXPECT_TRUE(w->basic_aspect()->under_pointer().empty());
    // With no pointer in the window the position is (-1, -1), a point that lies outside the root.
    EXPECT_EQ(w->basic_aspect()->pointer_position().x, -1);
    EXPECT_EQ(w->basic_aspect()->pointer_position().y, -1);
    notes.clear();
    // The chain was emptied by the leave, so the root is entered again rather than merely moved
    // over.
    move_to(5, 5);
    EXPECT_EQ(notes, (std::vector<std::string>{"root enter", "root move"}));
}

// Taking a move does not stop it, unlike a button press, which ends at the first control that
// takes it.
TEST_F(window_basic_aspect_test, a_move_reaches_every_control_under_the_pointer_whatever_they_answer) {
    b->handler_takes = {px_event_mouse_move};
    a->handler_takes = {px_event_mouse_move};
    move_to(40, 40);
    EXPECT_EQ(notes, (std::vector<std::string>{"root enter", "root move", "a enter", "a move", "b enter",
                                               "b move"}));
}

TEST_F(window_basic_aspect_test, events_are_routed_by_kind) {
    // Puts a, but not b, on the focus chain. Events routed by focus are therefore heard by a and
    // then root, while those routed by position, at (40, 40), start at b.
    root->set_focused_child(a.get());
    // The aspect alone: what it leaves, the later aspects would take.
    window_basic_aspect basic(*w);
    struct route_case {
        const char* what;
        int32_t kind;
        bool down;
        std::vector<int32_t> a_previews;
        std::vector<int32_t> b_takes;
        bool consumed;
        std::vector<std::string> heard;
    };
    // An empty heard list with consumed false means the event passed through without any control
    // noting it. A preview is noted only when it takes the event. Buttons, scrolls and drops climb
    // from the deepest control towards the root and stop at the first taker.
    const route_case cases[] = {
        {"a key press no preview takes is left for the key bindings", px_event_key, true, {}, {}, false, {}},
        {"a preview takes a key press", px_event_key, true, {px_event_key}, {}, true, {"a preview key"}},
        {"a key release goes along the focus chain",
         px_event_key,
         false,
         {},
         {},
         false,
         {"a key", "root key"}},
        {"a character no preview takes", px_event_char, true, {}, {}, false, {}},
        {"a preview takes a character", px_event_char, true, {px_event_char}, {}, true, {"a preview char"}},
        {"a button goes to the controls under it",
         px_event_mouse_button,
         true,
         {},
         {},
         false,
         {"b button", "a button", "root button"}},
        {"the deepest control takes a button",
         px_event_mouse_button,
         true,
         {},
         {px_event_mouse_button},
         true,
         {"b button"}},
        {"a scroll", px_event_scroll, true, {}, {px_event_scroll}, true, {"b scroll"}},
        {"a file drop", px_event_file_drop, true, {}, {}, false, {"b drop", "a drop", "root drop"}},
        {"full screen goes along the focus chain",
         px_event_full_screen_entered,
         true,
         {},
         {},
         false,
         {"a kind17", "root kind17"}},
        {"a frame appearance change too",
         px_event_frame_appearance_changed,
         true,
         {},
         {},
         false,
         {"a kind21", "root kind21"}},
        {"capture lost is not handled", px_event_capture_lost, true, {}, {}, false, {}},
    };
    for (const route_case& c : cases) {
        notes.clear();
        // The controls are shared by all the cases, so both lists are replaced each time and no
        // answer carries over from the case before.
        a->preview_takes = c.a_previews;
        b->handler_takes = c.b_takes;
        px_event_t event(c.kind, native);
        event.key.down = c.down;
        const vec2 at{40, 40};
        if (c.kind == px_event_mouse_button) {
            event.button.position = at;
            event.button.button = px_button_left;
            event.button.click_count = 1;
        } else if (c.kind == px_event_scroll) {
            event.scroll.position = at;
        } else if (c.kind == px_event_file_drop) {
            event.drop.position = at;
        }
        EXPECT_EQ(basic.handle_event(&event), c.consumed) << c.what;
        EXPECT_EQ(notes, c.heard) << c.what;
    }
}

TEST_F(window_basic_aspect_test, a_command_text_runs_along_the_focus_chain) {
    root->set_focused_child(a.get());
    a->takes_commands = true;
    log_capture captured;
    log_commands = true;
    const auto run = [&](const char* text) {
        px_event_t event(px_event_command, native);
        event.command.command = text;
        return w->handle_event(&event);
    };
    EXPECT_TRUE(run("toggle_side_bar"));
    EXPECT_TRUE(run("show_panel {\"panel\": \"console\"}"));
    // The JSON argument is cut short, so parsing fails before any control is asked; the empty text
    // on the next call fails the same way. Neither shows up in a's commands below.
    EXPECT_FALSE(run("show_panel {\"panel\""));
    EXPECT_FALSE(run(""));
    // The flag is global and would stay on for later tests. The checks above do not abort the test
    // when they fail, so this line is still reached.
    log_commands = false;
    EXPECT_EQ(a->commands,
              (std::vector<std::string>{"toggle_side_bar", "show_panel {\"panel\": \"console\"}"}));
    EXPECT_TRUE(captured.contains("command: toggle_side_bar"));
    EXPECT_TRUE(captured.contains("Unable to parse command: show_panel {\"panel\""));
    EXPECT_TRUE(captured.contains("Unable to parse command: "));
    // Nobody on the chain runs it: not consumed.
    a->takes_commands = false;
    // The text parses as before, so the false result comes from the chain and not from the parser.
    EXPECT_FALSE(run("toggle_side_bar"));
}

// A contact is given by its current point, the point where it began, its id and its flags. Contact
// 7 keeps its starting point of (40, 40) while its current point moves away.
TEST_F(window_basic_aspect_test, the_touch_that_a_control_took_keeps_going_to_it) {
    b->handler_takes = {px_event_touch};
    px_event_t touch(px_event_touch, native);
    touch.touch.count = 1;
    touch.touch.contacts[0] = {{40, 40}, {40, 40}, 7, px_contact_new | px_contact_primary};
    EXPECT_TRUE(w->handle_event(&touch));
    notes.clear();
    // Moved outside b: still b's.
    touch.touch.contacts[0] = {{150, 95}, {40, 40}, 7, px_contact_primary};
    EXPECT_TRUE(w->handle_event(&touch));
    // The lifting event itself still goes to b; only after it does the capture end.
    touch.touch.contacts[0] = {{150, 95}, {40, 40}, 7, px_contact_primary | px_contact_lifted};
    EXPECT_TRUE(w->handle_event(&touch));
    EXPECT_EQ(notes, (std::vector<std::string>{"b touch", "b touch"}));
    notes.clear();
    // Released: a new contact goes to whatever is under its start.
    touch.touch.contacts[0] = {{150, 95}, {150, 95}, 8, px_contact_new | px_contact_primary};
    // Only the root lies under (150, 95), and it does not take touches, so the event is heard but
    // not consumed.
    EXPECT_FALSE(w->handle_event(&touch));
    EXPECT_EQ(notes, (std::vector<std::string>{"root touch"}));
}

TEST_F(window_basic_aspect_test, focus_moves_the_window_last_and_reaches_the_chain_from_the_root_down) {
    SP<test_control> other_root(new test_control("other", &notes));
    window_impl* other = open(other_root.get());
    root->set_focused_child(a.get());
    a->set_focused_child(b.get());
    px_headless_focus(native, true);
    pump();
    EXPECT_EQ(window_list().back(), w);
    // Gaining focus is told from the root down to the innermost focused child, and losing it below
    // runs in the same order, not in reverse.
    EXPECT_EQ(notes, (std::vector<std::string>{"root gained", "a gained", "b gained"}));
    notes.clear();
    // Both changes are queued before one pump, and the loss is delivered to the old window before
    // the gain reaches the new one.
    px_headless_focus(native, false);
    px_headless_focus(other->native_window(), true);
    pump();
    EXPECT_EQ(window_list().back(), other);
    EXPECT_EQ(notes, (std::vector<std::string>{"root lost", "a lost", "b lost", "other gained"}));
}

TEST_F(window_basic_aspect_test, a_colour_set_change_reaches_a_custom_frame_windows_root) {
    native->custom_title_bar = true;
    px_headless_color_set_changed();
    pump();
    // The change arrives as the same kind as a frame appearance change. No child is focused here,
    // so the root is the only control to hear it.
    EXPECT_EQ(notes, (std::vector<std::string>{"root kind21"}));
}

TEST_F(window_basic_aspect_test, a_resize_gives_the_root_the_client_area) {
    int x = 0, y = 0, width = 0, height = 0;
    // The current position is read and passed back, so only the size changes.
    px_headless_client_rect(native, &x, &y, &width, &height);
    px_headless_configure_window(native, x, y, 320, 240);
    pump();
    // The root's bounds start at (0, 0) wherever the window stands on the screen.
    EXPECT_EQ(root->bounds(), (rect{0, 0, 320, 240}));
}

TEST_F(window_basic_aspect_test, content_moved_under_a_resting_pointer_sends_a_fresh_move) {
    move_to(40, 40);
    notes.clear();
    // b scrolls away under the pointer: the next layout finds a under it.
    b->set_bounds({60, 60, 90, 70});
    EXPECT_TRUE(notes.empty());
    w->layout();
    EXPECT_EQ(notes, (std::vector<std::string>{"b move", "b exit", "root move", "a move"}));
    notes.clear();
    w->layout();
    EXPECT_TRUE(notes.empty()); // once
    // Moved elsewhere than under the pointer: nothing.
    b->set_bounds({70, 60, 90, 70});
    w->layout();
    EXPECT_TRUE(notes.empty());
    // Without the pointer in the window: nothing.
    b->set_bounds({20, 20, 60, 60});
    px_headless_leave(native);
    pump();
    notes.clear();
    // Both rectangles cover the whole root, so any pointer inside would qualify; only its absence
    // keeps the layout quiet.
    w->content_moved({0, 0, 200, 100}, {0, 0, 200, 100});
    w->layout();
    EXPECT_TRUE(notes.empty());
}

} // namespace
