// Input state on the headless backend: cursor rectangles and kinds, the velocity average, hiding the
// cursor while typing on the manual clock, the caret blink period from the desktop's settings, touch
// frames with their contact table, focus and capture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/px_input.h"
#include "platform/state/window_record.h"
#include "platform/support/platform_test_support.h"

namespace {

// Answers cursor_at with a kind of its own and remembers where it was asked.
class cursor_handler : public recording_handler {
public:
    using recording_handler::recording_handler;
    // Each call is recorded, so an empty list proves that a cursor rectangle decided the cursor
    // without asking the handler.
    int cursor_at(vec2 point) override {
        asked.push_back(point);
        return kind;
    }
    // Kind 1 shows as "text". Tests can change it through the handler pointer they get from
    // open_cursor_window().
    int kind = 1;
    std::vector<vec2> asked;
};

class window_input : public headless_platform {
protected:
    // The raw pointer is taken before ownership moves into the window, because owned is empty
    // after the call. It can be used only as long as the window lives. The window is not shown
    // here.
    px_window_t* open_cursor_window(cursor_handler** handler) {
        auto owned = std::make_unique<cursor_handler>(new_log());
        *handler = owned.get();
        return px_create_window(std::move(owned), nullptr, 200, 100, "cursor", rgba8{0xFF000000}, 0);
    }

    // Injects a motion and lets it be delivered. The flush at the end sends a move that is still
    // held back, so the caller can check the cursor right away.
    void move_to(px_window_t* window, vec2 position) {
        px_headless_motion(window, position);
        pump();
        px_flush_mouse_move(window);
    }
};

TEST_F(window_input, overlapping_cursor_rectangles_combine_and_a_point_under_none_asks_the_handler) {
    cursor_handler* handler = nullptr;
    px_window_t* window = open_cursor_window(&handler);
    ASSERT_NE(window, nullptr);
    struct case_t {
        std::vector<px_cursor_rect> rects;
        const char* expected;
        bool asks_handler;
    };
    // The two rectangles overlap at (10, 10), the point used for every case, so a case that lists
    // both tests how their kinds combine.
    const rect left{0, 0, 50, 50};
    const rect top{0, 0, 100, 20};
    // The edge kinds are bits that are joined: 8 shows the horizontal cursor, 32 and 64 the
    // vertical one, and 16 with 64 gives "move" just as 8 with 32 does. An edge bit beats the
    // smaller kinds, so 3 with 8 shows "ew-resize". A rectangle of kind 0 still covers the point:
    // it gives "default" and the handler is not asked.
    const case_t cases[] = {
        // 8 and 32 make 40: both directions move.
        {{{left, 8}, {top, 32}}, "move", false},
        {{{left, 8}, {{60, 0, 90, 50}, 32}}, "ew-resize", false},
        {{{top, 32}, {left, 64}}, "ns-resize", false},
        {{{top, 16}, {left, 64}}, "move", false},
        {{{top, 96}}, "ns-resize", false},
        // Below the edge bits the larger kind wins: 1 and 3 give the hand.
        {{{left, 1}, {top, 3}}, "pointer", false},
        {{{left, 3}, {top, 8}}, "ew-resize", false},
        {{{left, 2}}, "text", false},
        {{{left, 0}}, "default", false},
        // Nothing under the pointer: the handler's kind (1).
        {{{{100, 0, 200, 100}, 3}}, "text", true},
        {{}, "text", true},
    };
    for (const case_t& c : cases) {
        px_set_cursor_rects(window, c.rects);
        handler->asked.clear();
        // Every case moves to the same point, so a move that changes nothing must still choose the
        // cursor again from the new rectangles.
        move_to(window, {10, 10});
        EXPECT_STREQ(px_headless_cursor(window), c.expected) << c.expected;
        EXPECT_EQ(!handler->asked.empty(), c.asks_handler) << c.expected;
        if (!handler->asked.empty()) {
            // Client DIP, without the half-DIP offset of events.
            EXPECT_EQ(handler->asked.back().x, 10);
            EXPECT_EQ(handler->asked.back().y, 10);
        }
    }

    // While the cursor updates are off (a drag handler owns the cursor) moves leave it alone.
    px_set_cursor_rects(window, {{left, 3}});
    // The cursor stays at "text" from the last case although the new rectangle asks for kind 3.
    // Resuming the updates applies that kind at once, without waiting for another move.
    window->cursor_updates = false;
    move_to(window, {11, 11});
    EXPECT_STREQ(px_headless_cursor(window), "text");
    px_resume_cursor_updates(window);
    EXPECT_STREQ(px_headless_cursor(window), "pointer");
    px_set_cursor(32);
    EXPECT_STREQ(px_headless_cursor(window), "ns-resize") << "the window under the pointer";
}

// With fewer than five samples the sum is divided by the number present: (3 + 6 + 9) / 3 = 6. With
// none the average is 0, not a division by zero.
TEST(velocity_average, is_the_mean_of_the_last_five_samples) {
    px_velocity_average v;
    EXPECT_EQ(v.average().x, 0);
    for (double x : {3.0, 6.0, 9.0})
        v.add({x, -x});
    EXPECT_EQ(v.average().x, 6);
    EXPECT_EQ(v.average().y, -6);
    // Adds seven samples, which push out the three from above and also the first two of this loop.
    // If an old sample stayed, y would not be exactly 1.
    for (double x = 4; x <= 10; ++x)
        v.add({x * 3, 1});
    // Samples 6 to 10: 18, 21, 24, 27, 30.
    EXPECT_EQ(v.average().x, 24);
    EXPECT_EQ(v.average().y, 1);
    v.reset();
    EXPECT_EQ(v.average().x, 0);
    // A single sample after the reset must be its own average, which shows that neither the old
    // values nor their number remain.
    v.add({5, 5});
    EXPECT_EQ(v.average().x, 5);
}

TEST_F(window_input, typing_hides_the_cursor_after_a_quarter_second_at_rest_and_a_move_shows_it) {
    handler_log& log = new_log();
    px_window_t* window = open_window(log);
    px_window_t* elsewhere = open_window(new_log());
    px_show_window(window);
    move_to(window, {20, 20});

    // The test stops one millisecond short of the limit, then passes it: 249 ms is too soon and
    // 249 + 1 = 250 is enough.
    clock.advance(249);
    // A refused call leaves nothing pending. The cursor is still visible after the clock reaches
    // 250 ms, and it takes a new call for the right window to hide it.
    px_hide_cursor_while_typing(window);
    EXPECT_FALSE(px_headless_cursor_hidden()) << "the pointer moved too recently";
    clock.advance(1);
    px_hide_cursor_while_typing(elsewhere);
    EXPECT_FALSE(px_headless_cursor_hidden()) << "the pointer is not over that window";
    px_hide_cursor_while_typing(window);
    EXPECT_TRUE(px_headless_cursor_hidden());

    // The move shows the cursor and restarts the rest time, so the clock has to advance again
    // before typing can hide it.
    move_to(window, {21, 20});
    EXPECT_FALSE(px_headless_cursor_hidden());
    clock.advance(300);
    px_hide_cursor_while_typing(window);
    EXPECT_TRUE(px_headless_cursor_hidden());
    px_headless_leave(window);
    pump();
    EXPECT_FALSE(px_headless_cursor_hidden());
    clock.advance(300);
    // The pointer has rested long enough, but it is no longer over the window, so this call must
    // not hide the cursor.
    px_hide_cursor_while_typing(window);
    EXPECT_FALSE(px_headless_cursor_hidden()) << "the pointer left the window";
}

TEST_F(window_input, the_blink_period_comes_from_the_desktop_settings_as_a_whole_cycle) {
    struct case_t {
        int blink_time;
        int blink;
        double expected;
    };
    // Blink times are in milliseconds and the result is in seconds: 1200 gives 1.2. A blink value
    // of 0 turns blinking off and the period is 0, whatever the time. With -1 or 1, a time of 0
    // falls back to 1.06.
    const case_t cases[] = {
        {1200, -1, 1.2}, {1200, 1, 1.2}, {1200, 0, 0}, {0, 0, 0}, {0, -1, 1.06}, {0, 1, 1.06},
    };
    for (const case_t& c : cases) {
        px_headless_config config;
        config.cursor_blink_time = c.blink_time;
        config.cursor_blink = c.blink;
        start(config);
        EXPECT_DOUBLE_EQ(px_caret_blink_period(), c.expected) << c.blink_time << " " << c.blink;
    }

    // Read once, then again after the focus moves.
    px_window_t* window = open_window(new_log());
    px_headless_config config;
    config.cursor_blink_time = 800;
    // Changes the settings without a restart. The period stays at the 1.06 of the last case
    // because it was already read, and the focus change below makes it 0.8.
    px_headless_configure(config);
    EXPECT_DOUBLE_EQ(px_caret_blink_period(), 1.06);
    px_headless_focus(window, true);
    pump();
    EXPECT_DOUBLE_EQ(px_caret_blink_period(), 0.8);
}

// Builds a frame with a single contact whose pointer id is 7. Calls that use it pass 7 as the
// pointer as well. The position is in screen coordinates.
px_touch_frame_info frame(uint32_t id, vec2 screen, uint32_t flags, bool pen = false) {
    return {id, {{7, screen, flags, pen}}};
}

TEST_F(window_input, a_touch_keeps_its_first_position_as_the_start_of_every_frame) {
    handler_log& log = new_log();
    px_window_t* window = open_window(log);
    px_headless_configure_window(window, 100, 50, 200, 100);
    pump();
    // The window stands at (100, 50), so the screen point (110, 60) is the client point (10, 10).
    // That is the start position which all four frames must report, while the position itself
    // moves on by 10 each time.
    px_headless_touch(window, 7, frame(1, {110, 60}, px_pointer_flag_new | px_pointer_flag_primary));
    px_headless_touch(window, 7, frame(2, {120, 65}, px_pointer_flag_primary));
    px_headless_touch(window, 7, frame(3, {130, 70}, px_pointer_flag_primary));
    px_headless_touch(window, 7, frame(4, {140, 75}, px_pointer_flag_up | px_pointer_flag_primary));
    pump();
    const std::vector<px_event_t> touches = log.of_kind(px_event_touch);
    ASSERT_EQ(touches.size(), 4u);
    const uint8_t flags[] = {px_contact_new | px_contact_primary, px_contact_primary, px_contact_primary,
                             px_contact_lifted | px_contact_primary};
    for (size_t i = 0; i < touches.size(); ++i) {
        const px_touch_event_t& t = touches[i].touch;
        ASSERT_EQ(t.count, 1u) << i;
        EXPECT_EQ(t.contacts[0].pointer_id, 7u) << i;
        EXPECT_EQ(t.contacts[0].flags, flags[i]) << i;
        EXPECT_EQ(t.contacts[0].start_position.x, 10) << i;
        EXPECT_EQ(t.contacts[0].start_position.y, 10) << i;
        EXPECT_EQ(t.contacts[0].position.x, 10 + 10.0 * i) << i;
    }

    // The lifted contact is forgotten: a later frame without "new" has no start.
    log.clear();
    // Calls the touch entry point directly, so the event is in the log without a pump. Its contact
    // has no remembered start, and the start position is reported as 0.
    EXPECT_TRUE(px_touch_frame(window, 7, frame(5, {150, 80}, 0)));
    ASSERT_EQ(log.of_kind(px_event_touch).size(), 1u);
    EXPECT_EQ(log.events[0].touch.contacts[0].start_position.x, 0);
}

TEST_F(window_input, a_frame_seen_again_delivers_once_and_a_pen_is_left_to_the_mouse) {
    handler_log& log = new_log();
    px_window_t* window = open_window(log);
    // Both contacts belong to frame 9, and each of them brings its own message with the complete
    // frame. The frame id is what shows that the second message holds nothing new; it still counts
    // as handled and returns true.
    px_touch_frame_info two{9, {{1, {10, 10}, px_pointer_flag_new}, {2, {30, 10}, px_pointer_flag_new}}};
    // One message per pointer of the same frame.
    EXPECT_TRUE(px_touch_frame(window, 1, two));
    EXPECT_TRUE(px_touch_frame(window, 2, two));
    ASSERT_EQ(log.of_kind(px_event_touch).size(), 1u);
    EXPECT_EQ(log.events[0].touch.count, 2u);

    log.clear();
    // A pen makes the call return false, which leaves the input to the mouse path. The handler
    // still gets a touch event, but with no contacts in it.
    EXPECT_FALSE(px_touch_frame(window, 3, frame(10, {10, 10}, px_pointer_flag_new, true)));
    ASSERT_EQ(log.of_kind(px_event_touch).size(), 1u);
    EXPECT_EQ(log.events[0].touch.count, 0u);

    // More than eight contacts: the first eight are delivered.
    log.clear();
    px_touch_frame_info many{11, {}};
    for (uint32_t id = 0; id < 10; ++id)
        many.pointers.push_back({100 + id, {double(id), 0}, px_pointer_flag_new});
    // The ten contacts have the ids 100 to 109. Eight fit into the event, so the last one
    // delivered is 107, and the other two are left out without the frame being refused.
    px_touch_frame(window, 100, many);
    ASSERT_EQ(log.of_kind(px_event_touch).size(), 1u);
    EXPECT_EQ(log.events[0].touch.count, 8u);
    EXPECT_EQ(log.events[0].touch.contacts[7].pointer_id, 107u);
}

TEST_F(window_input, focus_goes_to_shown_windows_and_capture_ends_with_a_capture_lost_event) {
    handler_log& log = new_log();
    px_window_t* owner = open_window(log);
    px_window_t* child = open_window(new_log(), 50, 50, rgba8{0xFF000000}, 0, owner);
    // The request has no effect on a window that was never shown, and it is not remembered: the
    // test has to ask again after showing the window.
    px_set_focus(owner);
    pump();
    EXPECT_FALSE(px_window_has_focus(owner)) << "never shown";
    px_show_window(owner);
    px_set_focus(owner);
    pump();
    EXPECT_TRUE(px_window_has_focus(owner));
    // Asks about the owner of the given window and not the window itself. The child is true
    // because its owner has the focus. The owner has no owner, so it is false although it has the
    // focus itself, and null is accepted and gives false.
    EXPECT_TRUE(px_owner_has_focus(child));
    EXPECT_FALSE(px_owner_has_focus(owner));
    EXPECT_FALSE(px_owner_has_focus(nullptr));

    px_set_capture(owner);
    log.clear();
    // The event is sent within this call, since no pump follows. The second release finds no
    // capture and sends nothing.
    px_release_capture();
    EXPECT_EQ(log.of_kind(px_event_capture_lost).size(), 1u);
    px_release_capture();
    EXPECT_EQ(log.of_kind(px_event_capture_lost).size(), 1u) << "released once";

    // Modifier state as the last input left it.
    px_headless_key(owner, 'a', true, px_mod_shift | px_mod_alt);
    pump();
    EXPECT_EQ(px_keyboard_modifier_state(), px_mod_shift | px_mod_alt);
    EXPECT_TRUE(px_shift_alt_held());
    // Adding Ctrl makes px_shift_alt_held() false, so it asks for exactly Shift and Alt and not
    // for at least those two.
    px_headless_key(owner, 'a', true, px_mod_shift | px_mod_alt | px_mod_ctrl);
    pump();
    EXPECT_FALSE(px_shift_alt_held());
}

TEST_F(window_input, the_caret_reaches_the_input_method_in_pixels_once_it_is_installed) {
    px_headless_config config;
    config.system_scale = 1.5;
    start(config);
    px_window_t* window = open_window(new_log());
    // The hooks are lambdas without captures, which can write only to variables like these. Static
    // values outlive the test body, so both are reset here in case the test runs more than once in
    // a process.
    static std::vector<pixel_rect> placed;
    static int cancels = 0;
    placed.clear();
    cancels = 0;
    px_set_caret_bounds(window, {10, 20, 11.5, 40});
    pump();
    px_input_method_hooks hooks;
    hooks.place_candidates = [](px_window_t*, pixel_rect caret) { placed.push_back(caret); };
    hooks.cancel_composition = [](px_window_t*) { ++cancels; };
    px_set_input_method_hooks(hooks);
    // Passes the same bounds as before the hooks were set. They must still be reported, because
    // nobody received them the first time, and only once the current message is done.
    px_set_caret_bounds(window, {10, 20, 11.5, 40});
    EXPECT_TRUE(placed.empty()) << "after the current message";
    pump();
    // Each edge is multiplied by 1.5: 10 gives 15, 20 gives 30 and 40 gives 60. The right edge,
    // 11.5 * 1.5 = 17.25, becomes 17 because the result is in whole pixels.
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].x0, 15);
    EXPECT_EQ(placed[0].y0, 30);
    EXPECT_EQ(placed[0].x1, 17);
    EXPECT_EQ(placed[0].y1, 60);
    // Destroying the caret also cancels a composition, so together with the explicit cancel below
    // the hook runs twice.
    px_destroy_caret(window);
    px_cancel_composition(window);
    EXPECT_EQ(cancels, 2);
    std::u16string text;
    EXPECT_FALSE(px_ime_composition_string(window, 0x800, 0x800, text)) << "no string hook";
    // Takes the hooks out again, since they are not tied to the window of this test.
    px_set_input_method_hooks({});
}

} // namespace
