// Internal drags through a whole window: presses in drag rectangles (overlapping ones drive one
// drag), the handler's answers against the pointer bindings, capture loss, wheel steps, cursors, the
// collected rectangles, and drags from outside routed to the control under the pointer.
#include "ui/window/support/window_test_support.h"

#include <map>

#include "platform/px_drag.h"
#include "platform/state/platform_state.h"
#include "platform/support/json_values.h"
#include "platform/window/pointer_binding.h"
#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/resize_handle.h"
#include "ui/window/impl/multi_drag_handler.h"
#include "ui/window/impl/window_drag_enabler.h"

namespace {

// Answers what the test sets and logs "<name> <event kind>" for every event it sees.
class scripted_handler : public drag_handler {
public:
    scripted_handler(std::string name, std::vector<std::string>& log, int cursor_kind = 0)
        : name(std::move(name)), log(log), cursor_kind(cursor_kind) {}

    drag_answer pointer_event(const px_event_t& event) override {
        log.push_back(name + " " + event_kind_word(event.kind));
        last = event;
        return answer;
    }
    int cursor() override { return cursor_kind; }
    void tick(double) override { ++ticks; }

    std::string name;
    std::vector<std::string>& log;
    int cursor_kind;
    drag_answer answer = drag_answer::handled;
    px_event_t last;
    int ticks = 0;
};

// Offers drag rectangles (in its own coordinates) and the handlers presses in them start; it may
// also start a drag itself from a press, without taking the press.
class drag_control : public test_control {
public:
    using test_control::test_control;

    struct zone {
        rect area;
        int32_t cursor = 0;
        int32_t id = 0;
    };
    std::vector<zone> zones;
    std::map<int32_t, SP<scripted_handler>> handlers;
    std::vector<int32_t> asked;
    SP<scripted_handler> starts_on_press;

    void add_resize_handles(std::vector<resize_handle>& list) override {
        for (const zone& z : zones)
            list.push_back({z.area, this, z.cursor, z.id});
    }
    SP<drag_handler> drag_tracking_rect(int32_t id, const px_mouse_button_event_t&) override {
        asked.push_back(id);
        const auto found = handlers.find(id);
        return found == handlers.end() ? nullptr : SP<drag_handler>(found->second);
    }
    bool handle_event(const px_event_t& event) override {
        if (starts_on_press && event.kind == px_event_mouse_button && event.button.click_count != 0)
            window()->begin_drag(starts_on_press.get());
        return test_control::handle_event(event);
    }
};

class drag_enabler_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        root = SP<drag_control>(new drag_control("root", &notes));
        root->takes_commands = true;
        w = open(root.get(), 200, 100);
        ASSERT_NE(w, nullptr);
        w->set_pointer_bindings(&table);
    }

    void bind(const std::string& json) { parse_pointer_bindings(table, parse_value(json)); }
    SP<drag_control> add_child(const std::string& name, rect bounds) {
        SP<drag_control> c(new drag_control(name, &notes));
        root->add_child(c.get());
        c->set_bounds(bounds);
        return c;
    }
    SP<scripted_handler> handler(const std::string& name, int cursor = 0) {
        return SP<scripted_handler>(new scripted_handler(name, notes, cursor));
    }

    bool send(px_event_t event) { return w->handle_event(&event); }
    bool button(vec2 p, int32_t number = px_button_left, int32_t clicks = 1, double contact = 1.0) {
        px_event_t e(px_event_mouse_button, w->native_window());
        e.button.position = p;
        e.button.button = number;
        e.button.click_count = clicks;
        e.button.contact_size = contact;
        return send(e);
    }
    bool press(vec2 p) { return button(p); }
    bool release(vec2 p) { return button(p, px_button_left, 0); }
    bool move(vec2 p) {
        px_event_t e(px_event_mouse_move, w->native_window());
        e.move.position = p;
        e.move.movement = {1, 1};
        return send(e);
    }
    bool wheel(vec2 p, double notches) {
        px_event_t e(px_event_scroll, w->native_window());
        e.scroll.position = p;
        e.scroll.wheel_y = notches;
        return send(e);
    }
    // Commands are noted without their JSON arguments.
    std::vector<std::string> take_notes() {
        std::vector<std::string> taken = std::exchange(notes, {});
        for (std::string& line : taken)
            line = line.substr(0, line.find(" {"));
        return taken;
    }
    // The commands the root ran, without their arguments.
    std::vector<std::string> take_command_names() {
        std::vector<std::string> names;
        for (const std::string& text : std::exchange(root->commands, {}))
            names.push_back(text.substr(0, text.find(' ')));
        return names;
    }
    const std::vector<resize_handle>& rects() { return w->drag_enabler()->rects(); }

    pointer_binding_table table;
    SP<drag_control> root;
    window_impl* w = nullptr;
};

using lines = std::vector<std::string>;

TEST_F(drag_enabler_test, overlapping_rectangles_drive_one_drag_until_every_handler_finished) {
    // A vertical divider and, lower in a child of its own, a horizontal one: they cross at (50, 50).
    root->zones = {{{40, 0, 60, 100}, 8, 1}};
    SP<drag_control> lower = add_child("lower", {0, 20, 200, 100});
    lower->zones = {{{0, 20, 200, 40}, 32, 2}};
    SP<scripted_handler> sideways = handler("sideways", 8);
    SP<scripted_handler> upright = handler("upright", 32);
    root->handlers[1] = sideways;
    lower->handlers[2] = upright;

    move({10, 10});
    ASSERT_EQ(rects().size(), 2u);
    EXPECT_EQ(rects()[1].bounds, (rect{0, 40, 200, 60}));
    take_notes();

    EXPECT_TRUE(press({50, 50}));
    EXPECT_EQ(root->asked, (std::vector<int32_t>{1}));
    EXPECT_EQ(lower->asked, (std::vector<int32_t>{2}));
    EXPECT_TRUE(w->is_dragging());
    EXPECT_EQ(px_state.capture, w->native_window());
    // The press went to no control.
    EXPECT_EQ(take_notes(), lines{});

    EXPECT_TRUE(move({55, 55}));
    EXPECT_EQ(take_notes(), (lines{"sideways move", "upright move"}));
    // Sideways and up-and-down together: the four-way cursor.
    EXPECT_STREQ(px_headless_cursor(w->native_window()), "move");
    w->on_frame(1.0);
    EXPECT_EQ(sideways->ticks, 1);
    EXPECT_EQ(upright->ticks, 1);

    // One finishes and is dropped; the other goes on alone and owns the cursor.
    sideways->answer = drag_answer::finished;
    EXPECT_TRUE(move({56, 56}));
    EXPECT_EQ(take_notes(), (lines{"sideways move", "upright move"}));
    EXPECT_TRUE(w->is_dragging());
    EXPECT_TRUE(move({57, 57}));
    EXPECT_EQ(take_notes(), (lines{"upright move"}));
    EXPECT_STREQ(px_headless_cursor(w->native_window()), "ns-resize");

    upright->answer = drag_answer::finished;
    EXPECT_TRUE(release({57, 57}));
    EXPECT_EQ(take_notes(), (lines{"upright button"}));
    EXPECT_FALSE(w->is_dragging());
    EXPECT_EQ(px_state.capture, nullptr);
}

TEST_F(drag_enabler_test, only_a_button_one_press_inside_a_widened_rectangle_starts_a_drag) {
    root->zones = {{{40, 0, 60, 100}, 8, 1}};
    root->handlers[1] = handler("divider");
    move({10, 10});
    struct press_case {
        vec2 at;
        int32_t button;
        int32_t clicks;
        double contact;
        bool starts;
    };
    // The mouse's contact is 1 wide: half a unit each side, left edge in, right edge out.
    const press_case cases[] = {
        {{39.5, 50}, px_button_left, 1, 1.0, true},  {{39.4, 50}, px_button_left, 1, 1.0, false},
        {{60.4, 50}, px_button_left, 1, 1.0, true},  {{60.5, 50}, px_button_left, 1, 1.0, false},
        {{34.0, 50}, px_button_left, 1, 12.0, true}, {{50, 50}, px_button_left, 2, 1.0, true},
        {{50, 50}, px_button_left, 0, 1.0, false},   {{50, 50}, px_button_right, 1, 1.0, false},
        {{50, 50}, px_button_middle, 1, 1.0, false}, {{50, 50}, px_button_x1, 1, 1.0, false},
    };
    for (const press_case& c : cases) {
        const bool consumed = button(c.at, c.button, c.clicks, c.contact);
        EXPECT_EQ(consumed, c.starts) << c.at.x << " button " << c.button << " clicks " << c.clicks;
        EXPECT_EQ(w->is_dragging(), c.starts) << c.at.x << " button " << c.button << " clicks " << c.clicks;
        w->end_drag();
    }

    // Touch contacts start none either.
    px_event_t touch(px_event_touch, w->native_window());
    touch.touch.count = 1;
    touch.touch.contacts[0] = {{50, 50}, {50, 50}, 1, px_contact_new | px_contact_primary};
    EXPECT_FALSE(send(touch));
    EXPECT_FALSE(w->is_dragging());
}

TEST_F(drag_enabler_test, a_finishing_release_runs_its_pointer_binding_once_and_only_answer_3_passes_it_on) {
    bind(R"([{"button": "button1", "command": "released"}])");
    SP<drag_control> area = add_child("area", {0, 0, 200, 100});
    for (const drag_answer answer : {drag_answer::finished, drag_answer::finished_pass_on}) {
        SCOPED_TRACE(static_cast<int>(answer));
        // The control starts the drag from the press and lets it go on, so the binding keeps it.
        area->starts_on_press = handler("drag");
        area->starts_on_press->answer = answer;
        EXPECT_FALSE(press({50, 50}));
        ASSERT_TRUE(w->is_dragging());
        take_notes();

        const bool consumed = release({50, 50});
        EXPECT_FALSE(w->is_dragging());
        EXPECT_EQ(take_command_names(), (lines{"released"}));
        if (answer == drag_answer::finished) {
            EXPECT_TRUE(consumed);
            EXPECT_EQ(take_notes(), (lines{"drag button", "root command released"}));
        } else {
            EXPECT_FALSE(consumed);
            // The binding first, then the controls in the later aspects.
            EXPECT_EQ(take_notes(),
                      (lines{"drag button", "root command released", "area button", "root button"}));
        }
    }
}

TEST_F(drag_enabler_test, a_press_that_starts_a_drag_leaves_no_click_for_the_release) {
    bind(R"([{"button": "button1", "command": "released"}])");
    root->zones = {{{40, 0, 60, 100}, 8, 1}};
    root->handlers[1] = handler("divider");
    root->handlers[1]->answer = drag_answer::finished;
    move({10, 10});
    EXPECT_TRUE(press({50, 50}));
    EXPECT_TRUE(release({50, 50}));
    EXPECT_FALSE(w->is_dragging());
    EXPECT_TRUE(root->commands.empty());
}

TEST_F(drag_enabler_test, losing_the_capture_ends_the_drag) {
    root->zones = {{{40, 0, 60, 100}, 8, 1}};
    root->handlers[1] = handler("divider");
    move({10, 10});
    ASSERT_TRUE(press({50, 50}));
    take_notes();
    // Another window took the pointer.
    px_release_capture();
    EXPECT_FALSE(w->is_dragging());
    EXPECT_EQ(take_notes(), lines{});
    EXPECT_TRUE(move({55, 50}));
    EXPECT_EQ(take_notes(), (lines{"root move"}));
}

TEST_F(drag_enabler_test, a_wheel_step_during_a_drag_moves_the_handler_and_still_scrolls) {
    bind(R"([{"button": "scroll_down", "command": "down"}])");
    root->zones = {{{40, 0, 60, 100}, 8, 1}};
    move({10, 10});
    for (const drag_answer answer : {drag_answer::handled, drag_answer::finished}) {
        SCOPED_TRACE(static_cast<int>(answer));
        SP<scripted_handler> divider = handler("divider");
        root->handlers[1] = divider;
        ASSERT_TRUE(press({50, 50}));
        take_notes();
        divider->answer = answer;

        EXPECT_TRUE(wheel({70, 30}, 1));
        EXPECT_EQ(take_notes(), (lines{"divider move", "root scroll", "root command down"}));
        EXPECT_EQ(divider->last.move.position.x, 70);
        EXPECT_EQ(divider->last.move.position.y, 30);
        EXPECT_EQ(divider->last.move.movement.x, 0);
        // One notch, one step.
        EXPECT_EQ(take_command_names(), (lines{"down"}));
        EXPECT_EQ(w->is_dragging(), answer == drag_answer::handled);
        w->end_drag();
    }
}

TEST_F(drag_enabler_test, rectangles_are_collected_at_the_next_move_and_at_once_after_a_drag) {
    root->zones = {{{40, 0, 60, 100}, 8, 1}};
    root->handlers[1] = handler("divider");
    SP<drag_control> panel = add_child("panel", {100, 10, 200, 90});
    // Clamped to the panel; one wholly outside it is dropped.
    panel->zones = {{{-10, 0, 10, 100}, 8, 2}, {{200, 0, 210, 10}, 8, 3}};
    SP<drag_control> hidden = add_child("hidden", {0, 0, 100, 100});
    hidden->zones = {{{0, 0, 100, 10}, 32, 4}};
    hidden->set_visible(false);

    move({10, 10});
    ASSERT_EQ(rects().size(), 2u);
    EXPECT_EQ(rects()[0].bounds, (rect{40, 0, 60, 100}));
    EXPECT_EQ(rects()[1].bounds, (rect{100, 10, 110, 90}));
    EXPECT_EQ(rects()[1].id, 2);

    // Any other event marks them; the next move collects them.
    panel->zones.clear();
    send(px_event_t(px_event_focus_gained, w->native_window()));
    EXPECT_EQ(rects().size(), 2u);
    move({11, 10});
    EXPECT_EQ(rects().size(), 1u);

    // The end of a drag collects them at once.
    ASSERT_TRUE(press({50, 50}));
    root->zones.push_back({{0, 0, 10, 10}, 3, 5});
    w->end_drag();
    EXPECT_EQ(rects().size(), 2u);

    // A drag root away from the window's corner gives its own subtree only, in window coordinates.
    w->set_drag_root(panel.get());
    panel->zones = {{{0, 0, 10, 100}, 8, 2}};
    move({12, 10});
    ASSERT_EQ(rects().size(), 1u);
    EXPECT_EQ(rects()[0].bounds, (rect{100, 10, 110, 90}));
}

TEST_F(drag_enabler_test, a_headless_pointer_sees_the_cursor_rectangles) {
    root->zones = {{{40, 0, 60, 100}, 8, 1}, {{0, 40, 200, 60}, 32, 2}};
    px_headless_motion(w->native_window(), {10, 10});
    pump();
    px_headless_motion(w->native_window(), {50, 20});
    pump();
    EXPECT_STREQ(px_headless_cursor(w->native_window()), "ew-resize");
    px_headless_motion(w->native_window(), {50, 50});
    pump();
    EXPECT_STREQ(px_headless_cursor(w->native_window()), "move");
}

// Ends the window's drag from inside its own calls, then still looks at itself, as a handler that
// finishes on its own (the pointer left the window, an auto-scroll reached the end) may.
class self_ending_handler : public drag_handler {
public:
    explicit self_ending_handler(window& w) : w(w) {}
    drag_answer pointer_event(const px_event_t&) override {
        w.end_drag();
        ++calls;
        return drag_answer::handled;
    }
    int cursor() override { return 8; }
    void tick(double) override {
        w.end_drag();
        ++calls;
    }
    window& w;
    int calls = 0;
};

TEST_F(drag_enabler_test, a_handler_that_ends_its_own_drag_survives_the_call_and_gives_the_cursor_back) {
    // From a tick: the window holds the handler while it runs.
    w->begin_drag(new self_ending_handler(*w));
    ASSERT_TRUE(w->is_dragging());
    w->on_frame(1.0);
    EXPECT_FALSE(w->is_dragging());

    // From a move it answers as still dragging: the window's own cursor choice comes back.
    px_headless_motion(w->native_window(), {10, 10});
    pump();
    w->begin_drag(new self_ending_handler(*w));
    EXPECT_STREQ(px_headless_cursor(w->native_window()), "ew-resize");
    EXPECT_TRUE(move({20, 10}));
    EXPECT_FALSE(w->is_dragging());
    px_headless_motion(w->native_window(), {30, 10});
    pump();
    EXPECT_STREQ(px_headless_cursor(w->native_window()), "default");
}

TEST(multi_drag_handler_test, children_cursors_combine) {
    struct cursor_case {
        std::vector<int> kinds;
        int combined;
    };
    // Below the edge bits the larger wins; edge bits join, so sideways and up-and-down make 40.
    const cursor_case cases[] = {
        {{}, 0}, {{1}, 1}, {{3, 1}, 3}, {{1, 8}, 8}, {{8, 16}, 24}, {{8, 32}, 40}, {{32, 8, 64}, 104},
    };
    std::vector<std::string> log;
    for (const cursor_case& c : cases) {
        multi_drag_handler multi;
        for (int kind : c.kinds)
            multi.add(SP<drag_handler>(new scripted_handler("h", log, kind)));
        EXPECT_EQ(multi.cursor(), c.combined) << c.kinds.size() << " children";
    }
}

// Drags from outside. Each control accepts "text/plain" and answers its own effect.
class drop_control : public test_control {
public:
    drop_control(std::string name, std::vector<std::string>* log, int32_t effect)
        : test_control(std::move(name), log), effect(effect) {}

    int32_t effect;
    px_drag_drop_data* dropped = nullptr;

    std::string accepted_drop_format(vec2, const std::vector<std::string>& formats, int32_t) override {
        for (const std::string& f : formats) {
            if (f == "text/plain")
                return f;
        }
        return {};
    }
    int32_t drag_enter(vec2, const drag_data&, int32_t offered) override {
        note("enter " + std::to_string(offered));
        return effect;
    }
    int32_t drag_over(vec2, const drag_data&, int32_t offered) override {
        note("over " + std::to_string(offered));
        return effect & offered;
    }
    void drag_leave() override { note("leave"); }
    int32_t drop(vec2 point, const drag_data& drag) override {
        note("drop " + std::to_string(int(point.x)));
        dropped = drag.dropped;
        return effect;
    }
};

class fake_drag_data : public px_drag_drop_data {
public:
    std::vector<substring> types() override { return {substring("text/plain")}; }
    uint32_t allowed_effects() override { return px_drop_effect_copy | px_drop_effect_move; }
    bool get_data(substring, std::string& out) override {
        out += "dragged";
        return true;
    }
    void moved(substring) override {}
};

TEST_F(drag_enabler_test, a_drag_from_outside_moving_from_a_to_b_leaves_a_then_enters_b) {
    SP<drop_control> a(new drop_control("a", &notes, px_drop_effect_copy));
    SP<drop_control> b(new drop_control("b", &notes, px_drop_effect_move));
    root->add_child(a.get());
    a->set_bounds({0, 0, 100, 100});
    root->add_child(b.get());
    b->set_bounds({100, 0, 200, 100});
    const std::vector<std::string> text{"text/plain"};
    const int both = px_drop_effect_copy | px_drop_effect_move;
    px_drag_result result;

    w->drag_enter(result, {20, 20}, text, both);
    EXPECT_EQ(take_notes(), (lines{"a enter 3", "a over 3"}));
    EXPECT_EQ(result.text, "text/plain");
    EXPECT_EQ(result.effect, px_drop_effect_copy);

    w->drag_over(result, {30, 20}, text, both);
    EXPECT_EQ(take_notes(), (lines{"a over 3"}));

    w->drag_over(result, {150, 20}, text, both);
    EXPECT_EQ(take_notes(), (lines{"a leave", "b enter 3", "b over 3"}));
    EXPECT_EQ(result.effect, px_drop_effect_move);

    // An offer nobody takes leaves the target and answers nothing.
    w->drag_over(result, {150, 20}, {"image/png"}, both);
    EXPECT_EQ(take_notes(), (lines{"b leave"}));
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.effect, 0);

    fake_drag_data data;
    EXPECT_EQ(w->drop({150, 20}, &data), 0);
    w->drag_over(result, {150, 20}, text, both);
    take_notes();
    EXPECT_EQ(w->drop({160, 20}, &data), px_drop_effect_move);
    EXPECT_EQ(take_notes(), (lines{"b drop 160"}));
    EXPECT_EQ(b->dropped, &data);
    // The drop ended the drag: no target is left to leave.
    w->drag_leave();
    EXPECT_EQ(take_notes(), lines{});
}

} // namespace
