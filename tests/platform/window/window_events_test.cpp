// Platform events from injected input: key codes and modifiers, characters, click counts, wheel
// steps, coalesced moves, focus, drops, disabled owners and the close sequence.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/state/platform_state.h"
#include "platform/support/platform_test_support.h"
#include "platform/window/window_paint.h"

namespace {

// The tests share one pattern: inject input with the px_headless_ calls, run pump() to have it
// delivered, then read what the handler wrote to its log. Checks made before pump() see only what
// a call does directly.
class window_events : public headless_platform {
protected:
    // Returns a visible 200 by 100 window whose log is empty. The optional out-parameter hands
    // back the handler, for tests that change how it answers keys or close requests. The null
    // check is an EXPECT because the ASSERT macros of googletest return without a value and so
    // cannot be used in a function that returns one.
    px_window_t* shown_window(handler_log& log, recording_handler** handler = nullptr) {
        px_window_t* window = open_window(log, 200, 100, rgba8{0xFF000000}, 0, nullptr, handler);
        EXPECT_NE(window, nullptr);
        px_show_window(window);
        pump();
        // Drops whatever opening and showing the window recorded. Tests that count events or index
        // log.events rely on their own input coming first.
        log.clear();
        return window;
    }
};

// Keeps the order of arrival, so the tests can compare the whole sequence of typed code points at
// once.
std::vector<uint32_t> characters(const handler_log& log) {
    std::vector<uint32_t> found;
    for (const px_event_t& e : log.of_kind(px_event_char))
        found.push_back(e.character.code_point);
    return found;
}

TEST_F(window_events, key_events_carry_key_codes_and_modifiers) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    // Seven key calls follow and six events are expected: the repeated Ctrl press is swallowed,
    // while the repeat of 'a' is delivered.
    px_headless_key(window, px_key_ctrl, true, px_mod_ctrl);
    px_headless_key(window, px_key_ctrl, true, px_mod_ctrl, "", true); // held: no second key-down
    px_headless_key(window, 'a', true, px_mod_ctrl | px_mod_shift);
    px_headless_key(window, 'a', true, px_mod_ctrl | px_mod_shift, "", true); // repeats of 'a' arrive
    px_headless_key(window, 'a', false, px_mod_ctrl | px_mod_shift | px_mod_left_button);
    px_headless_key(window, px_key_keypad_enter, true, 0);
    px_headless_key(window, px_key_ctrl, false, 0);
    pump();
    const auto keys = log.of_kind(px_event_key);
    struct expected_t {
        bool down;
        int32_t code;
        uint32_t modifiers;
    };
    // The release of 'a' is injected with the left button held as well, but its row lists only
    // Ctrl and Shift, because the button bit is stripped from key events.
    const expected_t expected[] = {
        {true, px_key_ctrl, px_mod_ctrl},
        {true, 'a', px_mod_ctrl | px_mod_shift},
        {true, 'a', px_mod_ctrl | px_mod_shift},
        {false, 'a', px_mod_ctrl | px_mod_shift}, // key events carry only shift, ctrl, alt and super
        {true, px_key_keypad_enter, 0},
        {false, px_key_ctrl, 0},
    };
    // Stops the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(keys.size(), std::size(expected));
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].key.down, expected[i].down) << i;
        EXPECT_EQ(keys[i].key.key_code, expected[i].code) << i;
        EXPECT_EQ(keys[i].key.modifiers, expected[i].modifiers) << i;
        EXPECT_EQ(keys[i].window, window);
    }
}

// A key press goes to the handler as a key event first, and its text follows as character events
// only if the handler did not consume the key.
TEST_F(window_events, characters_come_only_from_keys_the_window_did_not_consume) {
    handler_log& log = new_log();
    recording_handler* handler = nullptr;
    px_window_t* window = shown_window(log, &handler);
    px_headless_key(window, 'a', true, 0, "a");
    px_headless_key(window, px_key_backspace, true, 0, "\b");
    px_headless_key(window, px_key_delete, true, 0, "\x7F"); // DEL is dropped
    pump();
    // Backspace arrives as character 8, so control characters are not filtered in general; 0x7F is
    // the one left out here.
    EXPECT_EQ(characters(log), (std::vector<uint32_t>{'a', 8}));
    log.clear();
    // From here the handler claims every key. The key event for 'b' is still recorded, but its "b"
    // must not follow as a character.
    handler->consume_keys = true;
    px_headless_key(window, 'b', true, 0, "b");
    pump();
    EXPECT_EQ(log.of_kind(px_event_key).size(), 1u);
    EXPECT_TRUE(characters(log).empty());
}

TEST_F(window_events, text_arrives_as_whole_code_points) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    // Seven UTF-8 bytes make three events: four bytes for U+1F600, two for U+00E9 and one for the
    // control character 27. The first lies above U+FFFF and must still arrive as one code point,
    // not as two surrogates.
    px_headless_text(window, "\xF0\x9F\x98\x80\xC3\xA9\x1B");
    pump();
    EXPECT_EQ(characters(log), (std::vector<uint32_t>{0x1F600, 0xE9, 27}));
}

struct press {
    int32_t button;
    uint32_t after_ms; // since the previous press
    vec2 position;     // client pixels
};

// One scripted series of presses. Each press is released at once in the same place, so counts
// holds two entries per press, and the entry of a release is 0.
struct click_case {
    const char* name;
    std::vector<press> presses;
    std::vector<int32_t> counts; // click counts of press, release, press, release...
};

// The cases pin down the limits of a click series. A press 499 ms after the last one continues it
// and one at 500 ms starts again at 1. A distance of 3 DIP still counts and 4 DIP does not. Only
// the left button builds up a count here, running 1, 2, 3 and then 2 again on a fourth quick
// press, and a press of another button in between resets it.
TEST_F(window_events, click_counts_by_time_and_distance) {
    const click_case cases[] = {
        {"double then triple within 3 DIP",
         {{1, 0, {50, 50}}, {1, 100, {50, 50}}, {1, 100, {53, 50}}},
         {1, 0, 2, 0, 3, 0}},
        {"third press 5 DIP away",
         {{1, 0, {50, 50}}, {1, 100, {50, 50}}, {1, 100, {55, 50}}},
         {1, 0, 2, 0, 1, 0}},
        {"second press too late", {{1, 0, {50, 50}}, {1, 500, {50, 50}}}, {1, 0, 1, 0}},
        {"second press just in time", {{1, 0, {50, 50}}, {1, 499, {50, 50}}}, {1, 0, 2, 0}},
        {"second press too far", {{1, 0, {50, 50}}, {1, 10, {54, 50}}}, {1, 0, 1, 0}},
        {"third press after the double-click time",
         {{1, 0, {50, 50}}, {1, 100, {50, 50}}, {1, 500, {50, 50}}},
         {1, 0, 2, 0, 1, 0}},
        {"four quick presses",
         {{1, 0, {9, 9}}, {1, 50, {9, 9}}, {1, 50, {9, 9}}, {1, 50, {9, 9}}},
         {1, 0, 2, 0, 3, 0, 2, 0}},
        // A fast second right-click is a press like any other; it is never dropped.
        {"right button twice", {{2, 0, {50, 50}}, {2, 100, {50, 50}}}, {1, 0, 1, 0}},
        {"middle button twice", {{3, 0, {50, 50}}, {3, 100, {50, 50}}}, {1, 0, 1, 0}},
        {"another button cancels the triple click",
         {{1, 0, {50, 50}}, {1, 100, {50, 50}}, {2, 10, {50, 50}}, {1, 10, {50, 50}}},
         {1, 0, 2, 0, 1, 0, 1, 0}},
    };
    for (const click_case& c : cases) {
        // Starts the platform afresh for each case, so that the last press of one case cannot
        // count as the first click of a series in the next.
        start(px_headless_config{});
        handler_log& log = new_log();
        px_window_t* window = shown_window(log);
        for (const press& p : c.presses) {
            // Time passes only on the manual clock, which makes the 499 and 500 ms cases exact
            // however slowly the test runs.
            clock.advance(p.after_ms);
            px_headless_button(window, p.button, true, p.position);
            px_headless_button(window, p.button, false, p.position);
            pump();
        }
        std::vector<int32_t> counts;
        // Both presses and releases are of this kind, which is why the expected lists alternate
        // between a click count and 0.
        for (const px_event_t& e : log.of_kind(px_event_mouse_button)) {
            counts.push_back(e.button.click_count);
            EXPECT_EQ(e.button.contact_size, 1.0);
        }
        EXPECT_EQ(counts, c.counts) << c.name;
    }
}

TEST_F(window_events, positions_are_dip_with_half_a_dip_added_at_every_scale) {
    struct case_t {
        double scale;
        vec2 client; // pixels
        vec2 position;
    };
    // The expected position is the client pixel divided by the scale, plus 0.5. At scale 1.25,
    // pixel 21 gives 16.8 + 0.5 = 17.3; at scale 2, pixel 10 gives 5 + 0.5 = 5.5. The half is
    // added after the division, so it does not shrink as the scale grows.
    const case_t cases[] = {
        {1, {10, 21}, {10.5, 21.5}}, {1.25, {10, 21}, {8.5, 17.3}},        {1.5, {9, 21}, {6.5, 14.5}},
        {2, {10, 21}, {5.5, 11.0}},  {3, {10, 21}, {10 / 3.0 + 0.5, 7.5}},
    };
    for (const case_t& c : cases) {
        px_headless_config config;
        config.system_scale = c.scale;
        start(config);
        handler_log& log = new_log();
        px_window_t* window = shown_window(log);
        px_headless_button(window, px_button_left, true, c.client, px_mod_left_button | px_mod_shift);
        pump();
        const auto buttons = log.of_kind(px_event_mouse_button);
        ASSERT_EQ(buttons.size(), 1u) << c.scale;
        EXPECT_DOUBLE_EQ(buttons[0].button.position.x, c.position.x) << c.scale;
        EXPECT_DOUBLE_EQ(buttons[0].button.position.y, c.position.y) << c.scale;
        EXPECT_EQ(buttons[0].button.button, px_button_left);
        // Unlike key events, button events keep the held mouse buttons among their modifiers, and
        // px_modifier_state() reports the same bits afterwards.
        EXPECT_EQ(buttons[0].button.modifiers, px_mod_left_button | px_mod_shift);
        EXPECT_EQ(px_modifier_state(), px_mod_left_button | px_mod_shift);
        // The client size is in DIP, so it stays 200 while the number of pixels behind it changes
        // with the scale.
        EXPECT_EQ(px_get_client_size(window).x, 200) << c.scale;
    }
}

TEST_F(window_events, a_wheel_notch_scrolls_three_lines) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    // One notch is multiplied by three for the line fields and keeps its sign: -1 gives -3 lines,
    // while wheel_y keeps the raw notch. The second call turns the wheel sideways to check the
    // horizontal field.
    px_headless_wheel(window, {20, 30}, 0, -1, px_mod_ctrl);
    px_headless_wheel(window, {20, 30}, 1, 0);
    pump();
    const auto scrolls = log.of_kind(px_event_scroll);
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(scrolls[0].scroll.wheel_y, -1);
    EXPECT_EQ(scrolls[0].scroll.lines_y, -3);
    EXPECT_EQ(scrolls[0].scroll.pages_y, 0);
    EXPECT_FALSE(scrolls[0].scroll.small_step);
    EXPECT_EQ(scrolls[0].scroll.modifiers, px_mod_ctrl);
    // Scroll positions get the same half DIP as button positions: 20 becomes 20.5.
    EXPECT_EQ(scrolls[0].scroll.position.x, 20.5);
    EXPECT_EQ(scrolls[1].scroll.lines_x, 3);
}

// The first move of a turn is delivered immediately. The later ones are merged, and only the last
// position goes out when the turn ends, so the stop at (12, 10) is never reported.
TEST_F(window_events, moves_in_one_turn_give_one_event_at_once_and_one_at_the_end) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    px_headless_motion(window, {10, 10}, px_mod_shift);
    px_headless_motion(window, {12, 10}, px_mod_shift);
    px_headless_motion(window, {15, 14}, px_mod_shift);
    pump();
    const auto moves = log.of_kind(px_event_mouse_move);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].move.position.x, 10.5);
    EXPECT_EQ(moves[0].move.modifiers, px_mod_shift);
    EXPECT_EQ(moves[1].move.position.x, 15.5);
    EXPECT_EQ(moves[1].move.position.y, 14.5);
    // The move sent at the end of the turn carries no modifiers, although all three motions were
    // injected with Shift. Code that needs them must take them from the immediate move or ask for
    // the current state.
    EXPECT_EQ(moves[1].move.modifiers, 0u);
    // Movement is measured from the last delivered move and not from the merged one: 15 - 10 = 5
    // and 14 - 10 = 4.
    EXPECT_EQ(moves[1].move.movement.x, 5);
    EXPECT_EQ(moves[1].move.movement.y, 4);
}

// The second motion is still held back when the button goes down. It has to be flushed first, or
// the handler would get a click at a place where it has not yet seen the pointer arrive.
TEST_F(window_events, a_pending_move_reaches_the_handler_before_the_click_after_it) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    px_headless_motion(window, {10, 10});
    px_headless_motion(window, {20, 10});
    px_headless_button(window, px_button_left, true, {20, 10});
    pump();
    // Only the first three events are fixed, so the test allows more to follow the click.
    ASSERT_GE(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].kind, px_event_mouse_move);
    EXPECT_EQ(log.events[1].kind, px_event_mouse_move);
    EXPECT_EQ(log.events[1].move.position.x, 20.5);
    EXPECT_EQ(log.events[2].kind, px_event_mouse_button);
}

TEST_F(window_events, focus_leave_and_file_drops) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    px_headless_focus(window, true);
    px_headless_focus(window, true); // no change, no event
    px_headless_leave(window);
    // Two files give two drop events, one for each path, and several_files is already set on the
    // first, so a handler can tell that more belong to the same drop.
    px_headless_drop_files(window, {4, 6}, {"/tmp/a b", "/tmp/c"});
    px_headless_focus(window, false);
    pump();
    std::vector<int32_t> kinds;
    for (const px_event_t& e : log.events)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{px_event_focus_gained, px_event_mouse_leave, px_event_file_drop,
                                           px_event_file_drop, px_event_focus_lost}));
    EXPECT_TRUE(log.events[2].drop.several_files);
    EXPECT_EQ(log.events[2].drop.position.x, 4.5);
    EXPECT_FALSE(px_window_has_focus(window));
}

TEST_F(window_events, a_resize_tells_the_window_and_lays_it_out) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    // Read after the window has been shown, so that only layout caused by the resize can raise the
    // number.
    const int frames_before = log.layout_frames;
    // Moves the window to (40, 50) and sizes it to 300 by 120. Pixel (299, 119), checked at the
    // end, is the last one of the new area and lies outside the old 200 by 100.
    px_headless_configure_window(window, 40, 50, 300, 120);
    pump();
    EXPECT_EQ(log.of_kind(px_event_resized).size(), 1u);
    EXPECT_GT(log.layout_frames, frames_before);
    const vec2 size = px_get_client_size(window);
    EXPECT_EQ(size.x, 300);
    EXPECT_EQ(size.y, 120);
    EXPECT_EQ(px_client_to_screen(window).x, 40);
    // The new area is painted.
    EXPECT_EQ(px_headless_pixel(window, 299, 119), 0xFF000000u);
}

TEST_F(window_events, a_modal_window_disables_its_owner_until_it_is_destroyed) {
    handler_log& owner_log = new_log();
    px_window_t* owner = shown_window(owner_log);
    handler_log& modal_log = new_log();
    px_window_t* modal =
        open_window(modal_log, 100, 50, rgba8{0xFF000000}, px_window_modal | px_window_dialog, owner);
    ASSERT_NE(modal, nullptr);
    px_show_window(modal);
    // The owner is disabled once its modal window exists, so the key, its text and the click are
    // all dropped. They are not kept for later: after the modal window is gone, only the newly
    // injected key is counted.
    px_headless_key(owner, 'a', true, 0, "a");
    px_headless_button(owner, px_button_left, true, {5, 5});
    pump();
    EXPECT_TRUE(owner_log.of_kind(px_event_key).empty());
    EXPECT_TRUE(owner_log.of_kind(px_event_char).empty());
    EXPECT_TRUE(owner_log.of_kind(px_event_mouse_button).empty());
    // The handler of the modal window is destroyed within this call, before any pump, and the
    // owner takes input again from then on.
    px_destroy_window(modal);
    EXPECT_EQ(modal_log.destroyed, 1);
    px_headless_key(owner, 'a', true, 0, "a");
    pump();
    EXPECT_EQ(owner_log.of_kind(px_event_key).size(), 1u);
}

TEST_F(window_events, destroying_an_owner_destroys_its_modal_window_first) {
    handler_log& owner_log = new_log();
    px_window_t* owner = shown_window(owner_log);
    handler_log& modal_log = new_log();
    ASSERT_NE(open_window(modal_log, 100, 50, rgba8{0xFF000000}, px_window_modal, owner), nullptr);
    // One call takes down both windows. The counts and the empty window list are checked without a
    // pump, so nothing may be put off to a later turn.
    px_destroy_window(owner);
    EXPECT_EQ(modal_log.destroyed, 1);
    EXPECT_EQ(owner_log.destroyed, 1);
    EXPECT_TRUE(px_windows().empty());
}

TEST_F(window_events, the_close_sequence_follows_the_reply) {
    handler_log& log = new_log();
    recording_handler* handler = nullptr;
    px_window_t* window = shown_window(log, &handler);
    // A second window stays open throughout. Without it, closing the first would end the loop and
    // the last pump() would return false.
    handler_log& other_log = new_log();
    ASSERT_NE(open_window(other_log), nullptr);
    // The handler answers the request with no, so the window must survive it and both windows stay
    // listed.
    handler->close_answer = false;
    px_headless_close(window);
    pump();
    EXPECT_EQ(log.lines, std::vector<std::string>{"close_request"});
    EXPECT_EQ(px_windows().size(), 2u);

    // Now the handler keeps the reply and does not answer. Nothing is destroyed until the test
    // calls it, which is how a handler can ask the user before it decides.
    handler->reply_to_close = false;
    px_close_window(window);
    pump();
    ASSERT_TRUE(handler->pending_reply);
    // The copy is needed because reply(true) destroys the window together with its handler, and
    // pending_reply is a member of that handler. Calling through the member a second time would
    // touch freed memory.
    auto reply = handler->pending_reply;
    reply(true);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"close_request", "close_request", "event 9", "deleted"}));
    EXPECT_EQ(px_windows().size(), 1u);
    reply(true); // a reply for a window that is gone does nothing
    EXPECT_TRUE(pump());
}

// A handler left at its defaults accepts the close. The window was the only one, so pump() returns
// false and hands out the exit code, here -1.
TEST_F(window_events, destroying_the_last_window_ends_the_loop) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    px_headless_close(window);
    int code = 0;
    EXPECT_FALSE(pump(&code));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(window_events, events_for_a_destroyed_window_are_dropped) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    // Keeps the loop running after the first window is destroyed, so that pump() still returns
    // true.
    handler_log& other_log = new_log();
    ASSERT_NE(open_window(other_log), nullptr);
    // The key is only queued here. The window is destroyed before the queue is read, so the event
    // must be thrown away and not delivered to a handler that no longer exists.
    px_headless_key(window, 'a', true, 0, "a");
    px_destroy_window(window);
    EXPECT_TRUE(pump());
    EXPECT_TRUE(log.of_kind(px_event_key).empty());
}

} // namespace

namespace {

// Adds nothing to its base. It reuses shown_window() and the headless setup under a suite name of
// its own.
class pointer_routing : public window_events {};

TEST_F(pointer_routing, clicks_are_swallowed_while_a_menu_is_tracked) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    // Sets the shared platform state directly in place of opening a real menu. It has to be
    // cleared again below before clicks can get through.
    px_state.menu_tracking = true;
    px_headless_button(window, px_button_left, true, {10, 10});
    px_headless_button(window, px_button_left, false, {10, 10});
    px_headless_button(window, px_button_right, true, {10, 10});
    pump();
    EXPECT_TRUE(log.of_kind(px_event_mouse_button).empty());
    px_state.menu_tracking = false;
    // This release is delivered although its press was swallowed. A handler can therefore see a
    // button go up that it never saw go down.
    px_headless_button(window, px_button_right, false, {10, 10});
    pump();
    EXPECT_EQ(log.of_kind(px_event_mouse_button).size(), 1u);
}

TEST_F(pointer_routing, the_wheel_over_an_attached_popup_reaches_the_popup) {
    handler_log& main_log = new_log();
    handler_log& popup_log = new_log();
    handler_log& own_log = new_log();
    px_window_t* window = shown_window(main_log);
    px_window_t* popup = open_window(popup_log, 60, 40, rgba8{0xFF000000}, px_window_popup, window);
    // Differs from the first popup only in the px_window_own_wheel flag, so the flag alone decides
    // whether the wheel over it goes to the popup or to the parent.
    px_window_t* own_wheel =
        open_window(own_log, 60, 40, rgba8{0xFF000000}, px_window_popup | px_window_own_wheel, window);
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(own_wheel, nullptr);
    px_show_window_no_activate(popup);
    px_show_window_no_activate(own_wheel);
    pump();
    main_log.clear();
    popup_log.clear();
    own_log.clear();
    const vec2 origin = px_client_to_screen(window);
    // The wheel is injected in client pixels of the main window, so a point inside a popup has to
    // be converted. The difference between the two screen origins plus the offset gives the place
    // of the popup's point as the main window sees it.
    auto over = [&](px_window_t* target, vec2 offset) {
        const vec2 at = px_client_to_screen(target);
        return vec2{at.x - origin.x + offset.x, at.y - origin.y + offset.y};
    };
    px_headless_wheel(window, over(popup, {5, 7}), 0, 1);
    pump();
    const auto scrolls = popup_log.of_kind(px_event_scroll);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_EQ(scrolls[0].scroll.position.x, 5.5) << "in the popup's own client area";
    EXPECT_EQ(scrolls[0].scroll.position.y, 7.5);
    EXPECT_TRUE(main_log.of_kind(px_event_scroll).empty());

    // A popup that keeps out of its parent's wheel, and a hidden popup, leave it to the parent.
    px_hide_window(popup);
    pump();
    px_headless_wheel(window, over(own_wheel, {5, 7}), 0, 1);
    pump();
    EXPECT_TRUE(own_log.of_kind(px_event_scroll).empty());
    EXPECT_EQ(main_log.of_kind(px_event_scroll).size(), 1u);
    // This log was not cleared after the first wheel turn, so a count of 1 means that the second
    // one did not reach the popup.
    EXPECT_EQ(popup_log.of_kind(px_event_scroll).size(), 1u);
}

TEST_F(pointer_routing, moves_carry_their_velocity) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    // Each move is 20 DIP right of the last, in its own turn, at least 20 ms later.
    for (int i = 0; i < 4; ++i) {
        px_headless_motion(window, {10.0 + 20 * i, 30});
        pump();
        // This wait is real time and not clock.advance(), since the velocity check below relies on
        // at least 20 ms having truly passed between moves.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Each turn gives the move at once and its flush at the turn's end, which moves no further.
    const auto all = log.of_kind(px_event_mouse_move);
    // Four turns with two moves each. Even indices hold the immediate moves and odd ones the
    // flushes, which is why the loop below goes in steps of two and starts at 2, after the first
    // move.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0].move.velocity.x, 0) << "the first move has nothing to measure from";
    for (size_t i = 2; i < all.size(); i += 2) {
        EXPECT_EQ(all[i].move.movement.x, 20) << i;
        EXPECT_GT(all[i].move.velocity.x, 0) << i;
        // sleep_for() never waits less than asked, so 20 DIP in at least 0.02 s is at most 1000
        // DIP per second. A slow machine only lowers the value, which leaves zero as the one lower
        // bound that holds.
        EXPECT_LE(all[i].move.velocity.x, 20 / 0.02) << i << ": 20 DIP in 20 ms at most";
        EXPECT_EQ(all[i].move.velocity.y, 0) << i;
        EXPECT_EQ(all[i + 1].move.movement.x, 0) << i;
    }
}

TEST_F(pointer_routing, the_back_buffer_of_raster_windows_is_freed_after_two_idle_seconds) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    ASSERT_TRUE(raster_back_buffer_held());
    // Invalidations go straight to the window without frame pacing.
    px_stop_frame_pacing();
    // The clock runs to 1500 ms before the repaint and 600 ms after it. That is 2100 ms since the
    // test began but only 600 ms since the last paint, so the buffer must still be held: painting
    // restarts the two seconds.
    clock.advance(1500);
    px_invalidate_rect(window, 0, 0, 10, 10);
    pump();
    px_stop_frame_pacing();
    clock.advance(600);
    pump();
    EXPECT_TRUE(raster_back_buffer_held()) << "painted within the last two seconds";
    // Brings the idle time to 2600 ms, past the limit, and the next pump() frees the buffer.
    clock.advance(2000);
    pump();
    EXPECT_FALSE(raster_back_buffer_held());
    const int paints = log.paints;
    px_stop_frame_pacing();
    // A window must still be able to paint after its buffer was freed: one invalidation gives
    // exactly one paint, and the buffer is held again afterwards.
    px_invalidate_rect(window, 0, 0, 10, 10);
    pump();
    EXPECT_EQ(log.paints, paints + 1);
    EXPECT_TRUE(raster_back_buffer_held());
}

} // namespace
