// Touch on a headless window: the touched control's recogniser replays taps, long presses, drags
// and pans as mouse and wheel events through the window, a fling decays on the main loop's timer
// until it runs out or a finger stops it, other fingers are ignored, and a drag rectangle under a
// moving finger starts an internal drag.
#include "ui/window/support/window_test_support.h"

#include <sstream>

#include "platform/px_input.h"
#include "ui/controls/tree/resize_handle.h"
#include "ui/controls/tree/touch_input.h"
#include "ui/window/impl/window_drag_enabler.h"

namespace {

std::string touch_point_text(vec2 p) {
    std::ostringstream out;
    out << "(" << p.x << "," << p.y << ")";
    return out.str();
}

// Writes the mouse and wheel events it receives and takes them; touch goes to the base handling.
class touch_probe : public control {
public:
    explicit touch_probe(bool sideways_drags = false) : sideways_drags(sideways_drags) {}

    bool sideways_drags;
    std::vector<std::string> seen;
    vec2 scrolled{0, 0};
    int scrolls = 0;

    void configure_gestures(gesture_recognizer& r) override { r.horizontal_drag = sideways_drags; }

    bool handle_event(const px_event_t& event) override {
        std::ostringstream line;
        switch (event.kind) {
        case px_event_mouse_button:
            line << (event.button.click_count ? "press " : "release ") << event.button.button << " "
                 << touch_point_text(event.button.position) << " size " << event.button.contact_size
                 << " mods " << event.button.modifiers;
            break;
        case px_event_mouse_move:
            // Moves with a button held are the drags; the window's own hover moves are left out.
            if (!(event.move.modifiers & px_mod_left_button))
                return false;
            line << "move " << touch_point_text(event.move.position);
            break;
        case px_event_scroll:
            scrolled = {scrolled.x + event.scroll.dip_x, scrolled.y + event.scroll.dip_y};
            ++scrolls;
            return true;
        default:
            return control::handle_event(event);
        }
        seen.push_back(line.str());
        return true;
    }

    std::vector<std::string> take() { return std::exchange(seen, {}); }
};

class window_touch_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        open_with(new touch_probe);
    }

    void open_with(touch_probe* probe) {
        root = probe;
        w = open(root.get(), 200, 100);
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        px_headless_client_rect(native, &client_x, &client_y, &width, &height);
    }

    struct finger {
        uint32_t id;
        vec2 at; // client coordinates
        uint32_t flags;
    };
    // One frame of every finger on the screen, handled before it returns.
    void frame(std::vector<finger> fingers) {
        px_touch_frame_info info;
        info.frame_id = ++frame_id;
        for (const finger& f : fingers)
            info.pointers.push_back({f.id, {client_x + f.at.x, client_y + f.at.y}, f.flags});
        px_headless_touch(native, fingers.empty() ? 0 : fingers[0].id, info);
        pump();
    }
    void down(vec2 at) { frame({{1, at, px_pointer_flag_new | px_pointer_flag_primary}}); }
    void to(vec2 at) { frame({{1, at, px_pointer_flag_primary}}); }
    void up(vec2 at) { frame({{1, at, px_pointer_flag_up | px_pointer_flag_primary}}); }
    void later(int ms) { clock.advance(ms); }

    // Lets the fling's 16 ms polls run until no further scroll comes (bounded).
    int run_fling() {
        int polls = 0;
        for (int quiet = 0; quiet < 3 && polls < 500; ++polls) {
            const int before = root->scrolls;
            later(16);
            pump();
            quiet = root->scrolls == before ? quiet + 1 : 0;
        }
        return polls;
    }

    SP<touch_probe> root;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
    int client_x = 0, client_y = 0, width = 0, height = 0;
    uint32_t frame_id = 0;
};

using touch_lines = std::vector<std::string>;

TEST_F(window_touch_test, a_short_touch_clicks_and_a_held_one_right_clicks) {
    down({30, 40});
    later(100);
    to({33, 41});
    up({33, 41});
    EXPECT_EQ(root->take(),
              (touch_lines{"press 1 (33.5,41.5) size 12 mods 1", "release 1 (33.5,41.5) size 12 mods 1"}));

    // The contact reports its place while it rests; the lift itself adds no time.
    down({70, 20});
    later(300);
    to({70, 20});
    later(300);
    to({71, 20});
    up({71, 20});
    EXPECT_EQ(root->take(),
              (touch_lines{"press 2 (71.5,20.5) size 12 mods 2", "release 2 (71.5,20.5) size 12 mods 2"}));
}

TEST_F(window_touch_test, other_fingers_are_ignored_and_the_primary_lift_ends_the_touch) {
    down({30, 40});
    // A second finger lands and wanders far; the first stays.
    frame({{1, {30, 40}, px_pointer_flag_primary}, {2, {100, 40}, px_pointer_flag_new}});
    frame({{1, {31, 40}, px_pointer_flag_primary}, {2, {150, 90}, 0}});
    EXPECT_EQ(root->take(), touch_lines{});
    // The first lifts while the second stays down: the tap is complete.
    frame({{1, {31, 40}, px_pointer_flag_up | px_pointer_flag_primary}, {2, {150, 90}, 0}});
    EXPECT_EQ(root->take(),
              (touch_lines{"press 1 (31.5,40.5) size 12 mods 1", "release 1 (31.5,40.5) size 12 mods 1"}));
    EXPECT_EQ(root->scrolls, 0);
}

TEST_F(window_touch_test, a_touch_event_without_contacts_is_taken_and_does_nothing) {
    gesture_recognizer r;
    px_event_t empty(px_event_touch, native);
    EXPECT_TRUE(handle_touch_event(empty, root, r));
    px_event_t key(px_event_key, native);
    EXPECT_FALSE(handle_touch_event(key, root, r));
    EXPECT_EQ(root->take(), touch_lines{});
    EXPECT_EQ(r.state(), gesture_recognizer::state_kind::undecided);
}

TEST_F(window_touch_test, a_sideways_drag_presses_moves_and_releases_where_a_vertical_one_scrolls) {
    w->close();
    pump();
    open_with(new touch_probe(true));

    down({20, 50});
    later(20);
    to({40, 52});
    later(20);
    to({60, 53});
    later(20);
    up({60, 53});
    EXPECT_EQ(root->take(), (touch_lines{"press 1 (40.5,52.5) size 12 mods 1", "move (60,53)",
                                         "release 1 (60.5,53.5) size 12 mods 1"}));
    EXPECT_EQ(root->scrolls, 0);

    // Slow enough for no fling: the content follows the finger and stops with it.
    down({100, 80});
    later(100);
    to({101, 60});
    later(100);
    to({101, 40});
    later(200);
    to({101, 40});
    later(200);
    up({101, 40});
    EXPECT_EQ(root->take(), touch_lines{});
    EXPECT_EQ(root->scrolled.x, -1);
    EXPECT_EQ(root->scrolled.y, 40);
    EXPECT_EQ(run_fling(), 3);
    EXPECT_EQ(root->scrolled.y, 40);
}

TEST_F(window_touch_test, a_fast_pan_flings_on_until_it_runs_out) {
    // 80 px upwards in 80 ms: 1000 px/s, which flings 800 px more at most.
    down({100, 90});
    for (int i = 1; i <= 4; ++i) {
        later(20);
        to({100, 90 - 20.0 * i});
    }
    up({100, 10});
    EXPECT_EQ(root->scrolled.y, 80);
    const int polls = run_fling();
    EXPECT_GT(polls, 10);
    EXPECT_LT(polls, 500);
    // It stops within 5 px of the fling's whole distance.
    EXPECT_GE(root->scrolled.y, 80 + 795);
    EXPECT_LE(root->scrolled.y, 80 + 800);
    EXPECT_EQ(root->take(), touch_lines{});
}

TEST_F(window_touch_test, a_finger_stops_a_fling) {
    down({100, 90});
    for (int i = 1; i <= 4; ++i) {
        later(20);
        to({100, 90 - 20.0 * i});
    }
    up({100, 10});
    for (int i = 0; i < 3; ++i) {
        later(16);
        pump();
    }
    const vec2 at_stop = root->scrolled;
    EXPECT_GT(at_stop.y, 80);
    down({50, 50});
    run_fling();
    EXPECT_EQ(root->scrolled.y, at_stop.y);
    // The stopping touch, lifted, is a tap of its own.
    up({50, 50});
    EXPECT_EQ(root->take(),
              (touch_lines{"press 1 (50.5,50.5) size 12 mods 1", "release 1 (50.5,50.5) size 12 mods 1"}));
}

// A control with one drag rectangle whose drags log the events they get.
class divider_handler : public drag_handler {
public:
    explicit divider_handler(std::vector<std::string>& log) : log(log) {}
    drag_answer pointer_event(const px_event_t& event) override {
        if (event.kind == px_event_mouse_button) {
            log.push_back("divider release " + touch_point_text(event.button.position));
            return drag_answer::finished;
        }
        if (event.kind == px_event_mouse_move)
            log.push_back("divider move " + touch_point_text(event.move.position));
        return drag_answer::handled;
    }
    int cursor() override { return 8; }
    void tick(double) override {}
    std::vector<std::string>& log;
};

class divider_probe : public touch_probe {
public:
    std::vector<std::string> presses;
    void add_resize_handles(std::vector<resize_handle>& list) override {
        list.push_back({{90, 0, 110, 100}, this, 8, 1});
    }
    SP<drag_handler> drag_tracking_rect(int32_t, const px_mouse_button_event_t& press) override {
        presses.push_back("divider press " + touch_point_text(press.position) + " size " +
                          std::to_string(int(press.contact_size)));
        return SP<drag_handler>(new divider_handler(presses));
    }
};

TEST_F(window_touch_test, a_finger_moving_on_a_drag_rectangle_drags_it) {
    w->close();
    pump();
    auto* divider = new divider_probe;
    open_with(divider);

    down({100, 50});
    later(20);
    to({101, 50});
    later(20);
    to({120, 55});
    later(20);
    up({120, 55});
    EXPECT_EQ(divider->presses, (touch_lines{"divider press (101.5,50.5) size 12", "divider move (120,55)",
                                             "divider release (120.5,55.5)"}));
    EXPECT_FALSE(w->is_dragging());
    // The drag had the touch: the control's own recogniser saw none of it.
    EXPECT_EQ(root->take(), touch_lines{});
    EXPECT_EQ(root->scrolls, 0);

    // Away from the rectangle the touch reaches the control as before.
    divider->presses.clear();
    down({20, 20});
    up({20, 20});
    EXPECT_EQ(divider->presses, touch_lines{});
    EXPECT_EQ(root->take(),
              (touch_lines{"press 1 (20.5,20.5) size 12 mods 1", "release 1 (20.5,20.5) size 12 mods 1"}));
}

} // namespace
