// Buttons on a headless window: the press protocol (hover, pressed and clicked, release inside or
// outside, Escape, holding, touch), secondary clicks, the disabled state, measuring, labels and the
// key-binding tool tip.
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/buttons/icon_button_panel.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/window/key_binding_table.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/window/support/window_test_support.h"

namespace {

namespace attr = theme_attribute;

// A 200 x 100 window whose root holds the button at (20, 20)-(100, 50).
class button_window_test : public window_test {
protected:
    // A recaptioned button lays out its label: measure with the test faces, not the machine's.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    // The base class is set up first because it provides the window support used here. If the
    // window fails to open, the ASSERT stops this function and the test body is skipped.
    void SetUp() override {
        window_test::SetUp();
        set_animation_clock(&clock);
        root = new counting_parent;
        button = new button_control;
        root->add_child(button.get());
        w = open(root.get());
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        button->set_bounds({20, 20, 100, 50});
        // Clicks are recorded rather than counted, so tests can check the source and modifiers
        // that came with each one.
        button->set_on_click_with_modifiers([this](uint32_t modifiers, click_source source) {
            clicks.push_back({modifiers, source});
        });
    }
    void TearDown() override {
        // Withdrawn before the base class tears down, the reverse of the order in SetUp.
        set_animation_clock(nullptr);
        window_test::TearDown();
    }

    // These go through the native window, so hit testing and drag tracking take part. Tests that
    // need the return value call the button's handle_event directly instead.
    void press(vec2 p, int32_t b = px_button_left) { pointer_press(native, p, b); }
    void release(vec2 p, int32_t b = px_button_left) { pointer_release(native, p, b); }
    void move(vec2 p) { pointer_move(native, p); }
    bool has(uint64_t bit) const { return (button->attributes() & bit) != 0; }

    struct click {
        uint32_t modifiers;
        click_source source;
    };
    // The fixture holds its own references to root and button. The window pointers below are plain
    // and own nothing.
    SP<counting_parent> root;
    SP<button_control> button;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
    std::vector<click> clicks;
};

TEST_F(button_window_test, a_release_inside_clicks_and_pressed_lasts_until_it) {
    press({30, 30});
    // Pressed shows at once and the window starts a drag, but the callback waits for the release.
    EXPECT_TRUE(has(attr::pressed));
    EXPECT_TRUE(w->is_dragging());
    EXPECT_TRUE(clicks.empty());
    // One pixel away from the press and still inside, which is enough for a click: press and
    // release need not share a position.
    release({31, 31});
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].source, click_source::mouse);
    EXPECT_FALSE(has(attr::pressed));
    // Clicked does not outlast the release any more than pressed does.
    EXPECT_FALSE(has(attr::clicked));
    EXPECT_FALSE(w->is_dragging());
}

TEST_F(button_window_test, moving_out_and_releasing_outside_runs_nothing_and_moving_back_in_clicks) {
    press({30, 30});
    move({60, 40});
    EXPECT_TRUE(has(attr::hover));
    // The right and bottom edges are outside.
    move({100, 40});
    EXPECT_FALSE(has(attr::hover));
    EXPECT_TRUE(has(attr::pressed));
    release({150, 80});
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(has(attr::pressed));

    press({30, 30});
    move({150, 80});
    // The top left corner belongs to the button, in contrast to the right and bottom edges. Coming
    // back makes the press able to click again.
    move({20, 20});
    EXPECT_TRUE(has(attr::hover));
    release({20, 20});
    // One in total: the first press, released outside, added nothing.
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(button_window_test, escape_cancels_the_press) {
    press({30, 30});
    px_headless_key(native, px_key_escape, true, 0);
    // The key press takes effect once the queue has been pumped, so the checks follow it.
    pump();
    EXPECT_FALSE(has(attr::pressed));
    EXPECT_FALSE(w->is_dragging());
    // The press is already over, so this release has nothing to complete even though it lands on
    // the button.
    release({30, 30});
    EXPECT_TRUE(clicks.empty());
}

TEST_F(button_window_test, holding_ticks_with_the_elapsed_time_and_suppresses_the_click) {
    std::vector<double> ticks;
    button->on_hold = [&](double elapsed) { ticks.push_back(elapsed); };
    // Taken before the press so that the frame times below are offsets from the moment the hold
    // begins.
    const double start = animation_time();
    press({30, 30});
    ASSERT_TRUE(px_headless_frame(start + 0.25));
    pump();
    ASSERT_TRUE(px_headless_frame(start + 0.5));
    pump();
    // Outside the button the hold pauses.
    move({150, 80});
    px_headless_frame(start + 0.75);
    pump();
    move({30, 30});
    px_headless_frame(start + 1.5);
    pump();
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_DOUBLE_EQ(ticks[0], 0.25);
    EXPECT_DOUBLE_EQ(ticks[1], 0.25);
    // Each tick carries the time since the previous tick, not since the press. The last one came
    // at 0.5, the frame at 0.75 was skipped with the pointer outside, so the frame at 1.5 reports
    // 1.5 - 0.5 = 1.0 with the pause included.
    EXPECT_DOUBLE_EQ(ticks[2], 1.0);
    release({30, 30});
    // Holding has already run its callback, so the release must not add a click on top.
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(has(attr::pressed));
}

TEST_F(button_window_test, touch_and_mouse_clicks_carry_their_source_and_modifiers) {
    // The contact size decides the source: 12 is taken as touch, 1 as mouse. A count of 1 is the
    // press and 0 the release, giving four events and two clicks.
    for (double size : {12.0, 1.0}) {
        for (int32_t count : {1, 0}) {
            // Shift is set on the release only, so finding it in the recorded click shows that
            // modifiers are read at the release and not at the press.
            px_event_t e =
                mouse_button_event(native, {40, 40}, px_button_left, count, size, count ? 0 : px_mod_shift);
            w->handle_event(&e);
        }
    }
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].source, click_source::touch);
    EXPECT_EQ(clicks[1].source, click_source::mouse);
    EXPECT_EQ(clicks[1].modifiers, uint32_t(px_mod_shift));
}

TEST_F(button_window_test, secondary_presses_are_taken_only_with_a_callback) {
    // Returning false leaves the event to others. Without a callback the right button neither
    // starts a drag nor changes the look.
    EXPECT_FALSE(button->handle_event(mouse_button_event(native, {40, 40}, px_button_right, 1)));
    EXPECT_FALSE(w->is_dragging());
    EXPECT_FALSE(has(attr::pressed));

    std::vector<vec2> secondary;
    button->on_secondary_click = [&](vec2 p) { secondary.push_back(p); };
    press({40, 40}, px_button_right);
    EXPECT_TRUE(has(attr::pressed));
    // The primary button's release is not the tracked one.
    release({40, 40}, px_button_left);
    // The drag belongs to the button that started it, so the left release leaves it running.
    EXPECT_TRUE(w->is_dragging());
    release({45, 41}, px_button_right);
    ASSERT_EQ(secondary.size(), 1u);
    // Pixel centres.
    EXPECT_NEAR(secondary[0].x, 45, 0.5);
    // The point is not relative to the button: its top edge is at 20, and a local position would
    // be near 21 rather than 41.
    EXPECT_NEAR(secondary[0].y, 41, 0.5);
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(has(attr::pressed));
}

TEST_F(button_window_test, a_disabled_button_takes_the_press_but_runs_nothing) {
    button->add_attributes(attr::disabled, false);
    std::vector<vec2> secondary;
    button->on_secondary_click = [&](vec2 p) { secondary.push_back(p); };
    // The event counts as handled, so a press on a disabled button does not fall through to
    // whatever lies behind it, yet no drag starts.
    EXPECT_TRUE(button->handle_event(mouse_button_event(native, {40, 40}, px_button_left, 1)));
    EXPECT_FALSE(w->is_dragging());
    press({40, 40});
    release({40, 40});
    press({40, 40}, px_button_right);
    release({40, 40}, px_button_right);
    // Calling click from code is refused as well, not just pointer input.
    button->click();
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(secondary.empty());
    EXPECT_FALSE(has(attr::pressed));

    // Greyed out during a press: the release runs nothing either.
    button->remove_attributes(attr::disabled, false);
    press({40, 40});
    // The press began while the button was enabled, so the disabled state has to be looked at
    // again on release.
    button->add_attributes(attr::disabled, false);
    release({40, 40});
    EXPECT_TRUE(clicks.empty());
}

// What the page may do to a held button before its release; each change still leaves the pointer
// over the button, so only the change itself can stop the click.
TEST_F(button_window_test, a_button_moved_or_recaptioned_while_held_runs_nothing) {
    struct change {
        const char* what;
        std::function<void()> apply;
        bool clicks;
    };
    // Gives the button its label before the table runs, so the captions below change an existing
    // label instead of adding one.
    button->set_label("Show Files");
    const std::vector<change> changes = {
        {"nothing", [] {}, true},
        {"the same caption set again", [this] { button->set_label("Show Files"); }, true},
        {"a row inserted above pushes it down",
         [this] {
             // The button goes from y 20-50 to y 35-65. The pointer at y = 40 is inside both, so
             // the lost click can come only from the move.
             button->set_bounds({20, 35, 100, 65});
         },
         false},
        {"another caption", [this] { button->set_label("Stage"); }, false},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        // The previous row may have left another caption or position behind; both are put back
        // before the press so that they do not count as changes during it.
        button->set_label("Show Files");
        button->set_bounds({20, 20, 100, 50});
        clicks.clear();
        press({40, 40});
        c.apply();
        release({40, 40});
        // Setting the same caption again is no change, so the first two rows click and the last
        // two do not.
        EXPECT_EQ(clicks.size(), c.clicks ? 1u : 0u);
        EXPECT_FALSE(has(attr::pressed));
        // The next press on the button as it now stands is a click again.
        press({40, 40});
        release({40, 40});
        // This press adds exactly one click in every row: 1 + 1 where the first counted, 0 + 1
        // where it did not.
        EXPECT_EQ(clicks.size(), c.clicks ? 2u : 1u);
    }
}

TEST_F(button_window_test, a_click_may_keep_pressed) {
    button->clear_pressed_after_click = false;
    press({30, 30});
    release({30, 30});
    EXPECT_EQ(clicks.size(), 1u);
    // With the option off, the look stays after a click until someone removes it, as the next step
    // does by hand.
    EXPECT_TRUE(has(attr::pressed));
    // A press that ends without a click still clears it.
    button->remove_attributes(attr::pressed, false);
    press({30, 30});
    release({150, 80});
    // The option covers completed clicks only; a release outside clears pressed regardless.
    EXPECT_FALSE(has(attr::pressed));
}

TEST_F(button_window_test, the_tool_tip_puts_the_commands_keys_on_its_first_line) {
    key_binding_table bindings;
    key_binding b;
    b.key_count = 1;
    b.keys[0] = keystroke{'f', px_mod_ctrl | px_mod_shift, 0};
    b.command_text = "fetch";
    add_key_binding(bindings, b);
    // The window is given a pointer to a local table, so it has to be reset before the table goes
    // out of scope at the end.
    w->set_key_bindings(&bindings);
    struct row {
        const char* tip;
        const char* command;
        const char* shown;
    } rows[] = {
        {"Fetch\nfrom every remote", "fetch", "Fetch (Ctrl+Shift+F)\nfrom every remote"},
        {"Fetch", "fetch", "Fetch (Ctrl+Shift+F)"},
        {"", "fetch", "Ctrl+Shift+F"},
        {"Pull\nand merge", "pull", "Pull\nand merge"},
        {"Push", nullptr, "Push"},
    };
    for (const row& r : rows) {
        button->tool_tip = r.tip;
        if (r.command)
            button->tool_tip_command = r.command;
        else
            button->tool_tip_command.reset();
        // Also true for the row with an empty tip, where the command's keys are all there is to
        // show.
        EXPECT_TRUE(button->has_tool_tip({0, 0}));
        rect anchor;
        const SP<control> tip = button->create_tool_tip({0, 0}, anchor);
        ASSERT_NE(tip, nullptr) << r.shown;
        std::string shown;
        // The tip holds one label per line, so joining their texts with line breaks rebuilds the
        // full text. The cast relies on every child being a label.
        for (control* c = tip->first_child(); c; c = c->next_sibling())
            shown += (shown.empty() ? "" : "\n") + static_cast<label_control*>(c)->text();
        EXPECT_EQ(shown, r.shown);
    }
    w->set_key_bindings(nullptr);
    button->tool_tip.clear();
    button->tool_tip_command.reset();
    // With neither text nor command there is nothing to show.
    EXPECT_FALSE(button->has_tool_tip({0, 0}));
}

TEST(button_control, measures_the_child_inside_the_margins_at_least_min_size) {
    const ui_scale_guard guard(1);
    const SP<counting_parent> parent(new counting_parent);
    const SP<button_control> b(new button_control);
    parent->add_child(b.get());
    set_property(*b, "content_margin", value(value::array{value(4), value(2), value(6), value(3)}));
    // Earlier steps may have notified the parent too; from zero, exactly one notice must come from
    // min_size.
    parent->measure_changes = 0;
    set_property(*b, "min_size", value(value::array{value(80), value(0)}));
    EXPECT_EQ(parent->measure_changes, 1);
    b->add_child(sized({30, 12}, {30, 14}).get());
    const measure_result m = b->measure({500, 500});
    // min_size applies to the content and the margins are added to it: max(30, 80) + 4 + 6 = 90
    // wide. The height follows the child: 12 + 2 + 3 = 17, and 14 + 5 = 19 preferred.
    EXPECT_EQ(m.minimum, (vec2{90, 17}));
    EXPECT_EQ(m.preferred, (vec2{90, 19}));
    // The button may grow sideways without bound, but its maximum height is its minimum height,
    // not the preferred 19.
    EXPECT_EQ(m.maximum.y, m.minimum.y);
    EXPECT_EQ(m.maximum.x, sized_control::unbounded);
    b->size_to_minimum();
    EXPECT_EQ(b->bounds(), (rect{0, 0, 90, 17}));
    // The child is centred at its preferred size, even when that overflows.
    b->set_bounds({0, 0, 100, 17});
    b->on_layout();
    // Inside the margins lies 90 x 12 starting at (4, 2). Across, 4 + (90 - 30) / 2 = 34. Down, 2
    // + (12 - 14) / 2 = 1, so the child sticks out one pixel above and below.
    EXPECT_EQ(b->first_child()->bounds(), (rect{34, 1, 64, 15}));
}

TEST(button_control, min_size_is_taken_in_device_pixels_of_the_ui_scale) {
    const ui_scale_guard guard(1.5);
    const SP<button_control> b(new button_control);
    set_property(*b, "min_size", value(value::array{value(15), value(5)}));
    // 15 x 1.5 = 22.5 and 5 x 1.5 = 7.5; both halves go up.
    EXPECT_EQ(b->min_size(), (vec2{23, 8}));
}

TEST(button_control, set_label_adds_a_label_or_changes_only_a_label) {
    const SP<counting_parent> parent(new counting_parent);
    const SP<button_control> b(new button_control);
    parent->add_child(b.get());
    EXPECT_FALSE(b->has_label());
    b->set_label("Commit");
    // Adding the label changes what the button measures, and the parent hears of it once.
    EXPECT_EQ(parent->measure_changes, 1);
    ASSERT_TRUE(b->has_label());
    b->set_label("Amend");
    // The second call reuses the first child, which is still a label, and replaces its text.
    EXPECT_EQ(static_cast<label_control*>(b->first_child())->text(), "Amend");

    const SP<button_control> other(new button_control);
    other->add_child(sized({1, 1}, {1, 1}).get());
    // The only child is not a label, so the call neither replaces it nor adds a label beside it.
    other->set_label("Ignored");
    EXPECT_FALSE(other->has_label());
    EXPECT_EQ(other->first_child()->next_sibling(), nullptr);
}

TEST(button_control, records_name_the_button_and_its_relatives) {
    // Records are compared by address, so this holds only while each class has a single record.
    EXPECT_EQ(button_control::class_record().parent(), &themed_control::class_record());
    EXPECT_EQ(icon_button_control::class_record().name(), "icon_button_control");
    EXPECT_EQ(icon_button_control::class_record().parent(), &button_control::class_record());
    const ui_scale_guard guard(1.5);
    const SP<counting_parent> parent(new counting_parent);
    const SP<icon_button_panel> panel(new icon_button_panel);
    parent->add_child(panel.get());
    set_property(*panel, "spacing", value(3));
    // Repeats the value on purpose: the parent is notified for the first call and not for the
    // second, as nothing changed.
    set_property(*panel, "spacing", value(3));
    // 3 x 1.5 = 4.5, rounded up to whole device pixels.
    EXPECT_EQ(panel->spacing(), 5);
    EXPECT_EQ(parent->measure_changes, 1);
}

} // namespace
