// Scroll bars: the puck's place and length for sizes and offsets (overscroll included), and on a
// headless window the puck drag, the three bound commands, Escape, invisible overlay bars and the
// scroll marks a track draws.
#include "ui/widgets/scroll/scroll_bar_control.h"

#include <string>
#include <vector>

#include "platform/window/pointer_binding.h"
#include "render/support/recording_render_context.h"
#include "support/log_capture.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_scroll_target.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/window/support/window_test_support.h"

namespace {

// Sizes and an offset set by the test.
class fake_scroll_source : public scroll_data_source {
public:
    vec2 viewport{100, 100};
    vec2 content{100, 1000};
    vec2 offset{0, 0};
    // Filled by subscribe and not read again: this source notifies nobody, so a test that changes
    // the offset after layout has to call visible_rect_changed on the bar itself.
    std::vector<subscriber*> subscribers;

    void subscribe(subscriber* s) override { subscribers.push_back(s); }
    void unsubscribe(subscriber*) override {}
    // Stores the offset as given, without clamping it, and ignores both flags.
    void scroll_to(vec2 o, bool, bool) override { offset = o; }
    vec2 scroll_offset(bool) override { return offset; }
    vec2 content_size() override { return content; }
    vec2 viewport_size() override { return viewport; }
    vec2 line_step() override { return {8, 18}; }
    void bar_hover_changed(scroll_bar_control*, bool) override {}
};

// A puck whose theme would give it a minimum length of 2 × half_length along the bar.
void set_puck_minimum(scroll_bar_control& bar, double half_length) {
    // Orientation 0 is the vertical bar. Its length runs along y, so half_length goes into the
    // second and fourth margins; the two fives make up the thickness of 10.
    if (bar.orientation() == 0)
        bar.puck().set_content_margin({5, half_length, 5, half_length});
    else
        bar.puck().set_content_margin({half_length, 5, half_length, 5});
}

// Inside the range the puck's length is track × viewport / content, and the ratio is the hidden
// content divided by the free track. For 100 of 400 on a track of 200 that gives 50 long and 300 /
// 150 = 2, so offset 150 starts the puck at 75.
TEST(scroll_bar_geometry, the_puck_follows_sizes_offsets_and_overscroll) {
    struct geometry_case {
        const char* what;
        double viewport, content, offset, minimum_half, track;
        // Expected values: the puck's start and length along the bar, and how much offset one unit
        // of puck movement stands for.
        double start, length, ratio;
    };
    // Overscroll counts only the content still in view. At offset -50 that is 50 of 400, so the
    // puck is 25 long, and 350 / 175 keeps the ratio at 2. In the very long content the
    // proportional length would be 0.2, so the minimum of 20 applies and leaves 180 to travel.
    // Content that fits leaves no travel at all, and the ratio is then 0, not a division by zero.
    const geometry_case cases[] = {
        {"in proportion at the top", 100, 400, 0, 5, 200, 0, 50, 300.0 / 150},
        {"in proportion half way", 100, 400, 150, 5, 200, 75, 50, 2},
        {"at the end", 100, 400, 300, 5, 200, 150, 50, 2},
        {"very long content: the minimum length", 100, 100000, 0, 10, 200, 0, 20, 99900.0 / 180},
        {"overscrolled before the start shrinks at the start", 100, 400, -50, 5, 200, 0, 25, 350.0 / 175},
        {"overscrolled past the end shrinks at the end", 100, 400, 350, 5, 200, 175, 25, 350.0 / 175},
        {"content that fits fills the track", 100, 100, 0, 5, 200, 0, 200, 0},
    };
    for (const geometry_case& c : cases) {
        SCOPED_TRACE(c.what);
        fake_scroll_source source;
        source.viewport = {100, c.viewport};
        source.content = {100, c.content};
        source.offset = {0, c.offset};
        SP<scroll_bar_control> bar(new scroll_bar_control(&source, 0));
        set_puck_minimum(*bar, c.minimum_half);
        bar->set_bounds({0, 0, 10, c.track});
        bar->update_layout();
        // These bounds are relative to the bar, and they are only meaningful after the layout
        // above has placed the puck.
        const rect puck = bar->puck().bounds();
        EXPECT_DOUBLE_EQ(puck.y0, c.start);
        EXPECT_DOUBLE_EQ(puck.y1 - puck.y0, c.length);
        EXPECT_EQ(puck.x1 - puck.x0, 10);
        EXPECT_DOUBLE_EQ(bar->puck_travel_ratio(), c.ratio);
    }
}

// Same arithmetic as for the vertical bar: 100 of 400 on a track of 200 gives a length of 50, and
// offset 150 at ratio 2 puts the start at 75.
TEST(scroll_bar_geometry, a_horizontal_bar_places_its_puck_along_x) {
    fake_scroll_source source;
    source.viewport = {100, 50};
    source.content = {400, 50};
    source.offset = {150, 0};
    SP<scroll_bar_control> bar(new scroll_bar_control(&source, 1));
    EXPECT_TRUE(bar->attributes() & theme_attribute::horizontal);
    EXPECT_TRUE(bar->puck().attributes() & theme_attribute::horizontal);
    set_puck_minimum(*bar, 5);
    bar->set_bounds({0, 0, 200, 10});
    bar->update_layout();
    EXPECT_EQ(bar->puck().bounds(), (rect{75, 0, 125, 10}));
    // A new offset moves the puck when the source says the visible part changed.
    source.offset = {300, 0};
    // No layout is run after this call, so the notification alone has to move the puck: 300 / 2 =
    // 150, with its end at the track's end.
    bar->visible_rect_changed({300, 0, 400, 50});
    EXPECT_EQ(bar->puck().bounds(), (rect{150, 0, 200, 10}));
}

TEST(scroll_bar_marks, a_mark_under_the_puck_is_faint_and_every_mark_is_a_device_pixel_tall) {
    fake_scroll_source source;
    SP<scroll_bar_control> bar(new scroll_bar_control(&source, 0));
    // In proportion the puck would be 10 long (100 of 1000 on a track of 100); this minimum makes
    // it 20, which is what lets it cover the first mark.
    set_puck_minimum(*bar, 10);
    bar->set_bounds({0, 0, 10, 100});
    bar->update_layout();
    // The puck covers 0 .. 20 of the track; content 1000 maps 10 units to 1.
    ASSERT_EQ(bar->puck().bounds(), (rect{0, 0, 10, 20}));
    // The top byte is alpha and the lowest is red: 0xC8 is 200, and 30 % of it is 60, the 3c in
    // the expected fill.
    const rgba8 red{0xC80000FF};
    const rgba8 blue{0xFFFF0000};
    // The second mark lies at 500 / 10 = 50 to 60 on the track, which is 100 to 120 in device
    // pixels. That is past the puck's end at 20, so it keeps its full colour.
    bar->track().set_marks({{0, 0, red}, {500, 600, blue}}, 1000);

    // Two device pixels a unit.
    test_support::recording_render_context context(2.0);
    bar->track().draw(context, bar->track().local_rect());
    const auto marks = context.calls_of("draw_rounded_rect");
    ASSERT_EQ(marks.size(), 2u);
    // Zero height: one device pixel; under the puck: 30 % of alpha 200.
    EXPECT_EQ(marks[0].arguments, "(0,0,20,1) fill=3c0000ff radii=4,4,4,4 border=");
    EXPECT_EQ(marks[1].arguments, "(0,100,20,120) fill=ffff0000 radii=4,4,4,4 border=");
}

// Marks are placed in proportion to the content length, so a zero or negative length gives them no
// place and nothing may be drawn.
TEST(scroll_bar_marks, no_content_length_draws_no_marks) {
    fake_scroll_source source;
    SP<scroll_bar_control> bar(new scroll_bar_control(&source, 0));
    bar->set_bounds({0, 0, 10, 100});
    bar->update_layout();
    for (const double length : {0.0, -5.0}) {
        bar->track().set_marks({{10, 20, rgba8{0xFF0000FF}}}, length);
        test_support::recording_render_context context;
        bar->track().draw(context, bar->track().local_rect());
        EXPECT_TRUE(context.calls_of("draw_rounded_rect").empty()) << length;
    }
}

// A 400 x 100 window whose root is a scroll area over content 1000 high; the vertical bar is 10 wide
// at x 390 .. 400 with a puck at least 20 long, so the puck travels 80 units for 900 of offset.
class scroll_bar_window_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        // The settings are global, so they are saved before the first change and put back in
        // TearDown; otherwise the jump setting would leak into other tests.
        saved_settings = ui_control_settings;
        // Offsets land at once; the motion itself is tested on its own.
        ui_control_settings.smooth_scroll = false;
        set_animation_clock(&clock);
        content = new fake_scroll_target({400, 1000});
        content->horizontal = false;
        area = new scroll_area_control(content.get(), content.get());
        area->vertical_bar_thickness();
        set_puck_minimum(*area->vertical_bar(), 10);
        w = open(area.get(), 400, 100);
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        // The window gets the table's address, so bindings that a test adds later through
        // bind_press still take effect.
        w->set_scroll_bar_bindings(&bindings);
        area->update_layout();
        // The tests use fixed pointer positions and the ratio of 11.25 offset units per unit of
        // puck travel, so a different geometry stops them here instead of giving misleading
        // failures later.
        ASSERT_TRUE(area->vertical_bar_shown());
        ASSERT_EQ(bar().bounds(), (rect{390, 0, 400, 100}));
        ASSERT_DOUBLE_EQ(bar().puck_travel_ratio(), 900.0 / 80);
    }
    void TearDown() override {
        // The global clock pointer must not outlive this fixture's clock.
        set_animation_clock(nullptr);
        ui_control_settings = saved_settings;
        window_test::TearDown();
    }

    scroll_bar_control& bar() { return *area->vertical_bar(); }
    double offset() { return area->scroll_offset(true).y; }
    // Adds a single-click binding for the left button. The text is a command name, optionally
    // followed by its arguments as a JSON object, and it is stored unparsed.
    void bind_press(const char* command_text, uint32_t modifiers = 0) {
        pointer_binding b;
        b.button = px_button_left;
        b.count = 1;
        b.modifiers = modifiers;
        b.press_command_text = command_text;
        bindings.bindings.push_back(b);
    }
    // Each input helper pumps after queueing its event, so a test can check the result on the next
    // line.
    void press(vec2 p) {
        px_headless_button(native, px_button_left, true, p);
        pump();
    }
    void release(vec2 p) {
        px_headless_button(native, px_button_left, false, p);
        pump();
    }
    void move(vec2 p) {
        px_headless_motion(native, p);
        pump();
    }
    // Time passes: due timeouts run, then the display's frame advances the animations.
    void wait(int ms) {
        // The clock has to move first, because the timeouts and the frame are both judged by the
        // new time. One call runs one frame, however many milliseconds it covers.
        clock.advance(ms);
        pump();
        px_headless_frame(animation_time());
        pump();
    }

    control_settings saved_settings;
    pointer_binding_table bindings;
    SP<fake_scroll_target> content;
    SP<scroll_area_control> area;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
};

// No binding is added: a press on the puck, which covers 0 to 20 here, starts a drag by itself.
// Moving 8 units gives 8 × 11.25 = 90.
TEST_F(scroll_bar_window_test, a_puck_press_drags_by_the_travel_ratio_until_release) {
    press({395, 10});
    EXPECT_TRUE(bar().dragging);
    EXPECT_TRUE(bar().puck().attributes() & theme_attribute::pressed);
    move({395, 18});
    EXPECT_DOUBLE_EQ(offset(), 90);
    // Far below the window: the drag still follows the pointer, and the offset stops at its
    // maximum of 900.
    move({395, 500});
    EXPECT_DOUBLE_EQ(offset(), 900);
    release({395, 500});
    EXPECT_FALSE(bar().dragging);
    EXPECT_FALSE(bar().puck().attributes() & theme_attribute::pressed);
    EXPECT_FALSE(w->is_dragging());
}

TEST_F(scroll_bar_window_test, escape_puts_the_offset_back_and_ends_the_drag_like_a_release) {
    area->scroll_to({0, 100}, false, true);
    const double start = offset();
    const rect puck = bar().puck().bounds_in_window();
    // At offset 100 the puck starts near 8.9, so the press is placed relative to its real position
    // to be sure of hitting it.
    press({395, puck.y0 + 2});
    move({395, puck.y0 + 40});
    EXPECT_GT(offset(), start);
    px_headless_key(native, px_key_escape, true, 0);
    pump();
    EXPECT_DOUBLE_EQ(offset(), start);
    EXPECT_FALSE(w->is_dragging());
    EXPECT_FALSE(bar().dragging);
    // Reaching offset 0 makes the area decide on its bars again, as after a release.
    area->update_layout();
    // The layout has just been brought up to date, so the dirty flag checked next can only come
    // from this scroll.
    area->scroll_to({0, 0}, false, true);
    EXPECT_TRUE(area->layout_dirty());
}

TEST_F(scroll_bar_window_test, scroll_drag_centres_the_puck_on_the_pointer_then_drags_it) {
    bind_press("scroll_drag");
    // The pointer lands on the middle of the pixel: 60.5; offsets snap to whole pixels.
    press({395, 60});
    // The puck is 20 long, so centring it on 60.5 puts its start at 50.5, an offset of 568.125
    // before snapping.
    EXPECT_NEAR(offset(), (60.5 - 10) * 900.0 / 80, 0.5);
    const rect puck = bar().puck().bounds_in_window();
    // Snapping moves the offset by up to half a unit, which is about 0.044 on the track, hence the
    // tolerance.
    EXPECT_NEAR((puck.y0 + puck.y1) / 2, 60.5, 0.05);
    EXPECT_TRUE(bar().dragging);
    move({395, 70});
    EXPECT_NEAR(offset(), 60.5 * 900.0 / 80, 0.5);
    release({395, 70});
    EXPECT_FALSE(bar().dragging);
}

// The scale applies to the movement after the press, not to the first jump: 16 units of pointer
// travel count as 8, adding 90 to the offset.
TEST_F(scroll_bar_window_test, scroll_drag_scales_the_drag) {
    bind_press("scroll_drag {\"scale\": 0.5}");
    press({395, 60});
    const double jumped = (60.5 - 10) * 900.0 / 80;
    move({395, 76});
    EXPECT_NEAR(offset(), jumped + 8 * 900.0 / 80, 0.5);
}

TEST_F(scroll_bar_window_test, scroll_step_pages_at_once_after_the_delay_then_every_interval) {
    bind_press("scroll_step");
    press({395, 90});
    // The press is below the puck, so the first page, one viewport of 100, comes without waiting.
    EXPECT_EQ(offset(), 100);
    wait(499);
    // One millisecond short of the default delay of 500; the repeats that follow are 200 apart.
    EXPECT_EQ(offset(), 100);
    wait(1);
    EXPECT_EQ(offset(), 200);
    wait(199);
    EXPECT_EQ(offset(), 200);
    wait(1);
    EXPECT_EQ(offset(), 300);
    // Without follow_mouse it keeps paging even after the puck passed the pointer.
    for (int i = 0; i < 3; ++i)
        wait(200);
    EXPECT_EQ(offset(), 600);
    release({395, 90});
    // Long enough for several more repeats, so an unchanged offset shows that the release ended
    // them.
    wait(1000);
    EXPECT_EQ(offset(), 600);
    EXPECT_FALSE(bar().dragging);
}

TEST_F(scroll_bar_window_test, scroll_step_with_follow_mouse_stops_under_the_pointer) {
    bind_press("scroll_step {\"follow_mouse\": true, \"delay\": 100, \"interval\": 50}");
    press({395, 60});
    wait(100);
    for (int i = 0; i < 10; ++i)
        wait(50);
    const rect puck = bar().puck().bounds_in_window();
    EXPECT_LE(puck.y0, 60);
    EXPECT_GE(puck.y1, 60);
    // At offset 400 the puck covers about 35.6 to 55.6 and has not reached the pointer, so one
    // more page follows. At 500 it covers about 44.4 to 64.4, and the remaining waits change
    // nothing.
    EXPECT_EQ(offset(), 500);
    // Moving the pointer up pages back towards it.
    move({395, 10});
    wait(50);
    // Paging had only paused: with the pointer now above the puck, the next interval goes one page
    // up.
    EXPECT_EQ(offset(), 400);
    release({395, 10});
}

TEST_F(scroll_bar_window_test, scroll_step_pages_up_above_the_puck) {
    area->scroll_to({0, 900}, false, true);
    bind_press("scroll_step");
    press({395, 10});
    // At offset 900 the puck covers 80 to 100, so a press at 10 is above it and the page goes
    // backwards.
    EXPECT_EQ(offset(), 800);
    release({395, 10});
}

TEST_F(scroll_bar_window_test, scroll_adjust_speed_follows_the_sideways_distance) {
    bind_press("scroll_adjust");
    press({395, 60});
    EXPECT_TRUE(bar().dragging);
    // 15 units sideways is still the dead zone: 200 units per second.
    move({380, 60});
    wait(100);
    // 200 units per second for 0.1 s is 20.
    EXPECT_NEAR(offset(), 20, 1e-6);
    // 215 units or more: 5000 per second.
    move({180, 60});
    wait(100);
    // The pointer is now 215 from where it was pressed: 0.1 s at 5000 adds 500 to the 20.
    EXPECT_NEAR(offset(), 520, 1e-6);
    move({100, 60});
    wait(50);
    // Going further out is no faster: 0.05 s at the same 5000 adds 250.
    EXPECT_NEAR(offset(), 770, 1e-6);
    release({100, 60});
    EXPECT_EQ(bar().find_animation("scroll_adjust"), nullptr);
    wait(100);
    EXPECT_NEAR(offset(), 770, 1e-6);
}

TEST_F(scroll_bar_window_test, scroll_adjust_goes_up_when_the_press_is_above_the_offset) {
    area->scroll_to({0, 900}, false, true);
    bind_press("scroll_adjust {\"min_speed\": 100}");
    press({395, 10});
    wait(100);
    // The pointer has not moved sideways, so the given minimum speed applies: 100 per second for
    // 0.1 s takes 10 off 900.
    EXPECT_NEAR(offset(), 890, 1e-6);
    release({395, 10});
}

TEST_F(scroll_bar_window_test, bindings_pick_by_modifiers_and_bad_texts_are_logged) {
    bind_press("scroll_step", px_mod_shift);
    bind_press("scroll_adjust {");
    // The capture has to exist before the press, since the command text is only parsed then, not
    // when it is bound.
    test_support::log_capture log;
    press({395, 60});
    EXPECT_EQ(offset(), 0);
    EXPECT_TRUE(log.contains("Unable to parse command: scroll_adjust {"));
    release({395, 60});
    // The same spot with Shift held picks the other binding, which pages once; the broken one does
    // not get in its way.
    px_headless_button(native, px_button_left, true, {395, 60}, px_mod_shift);
    pump();
    EXPECT_EQ(offset(), 100);
    px_headless_button(native, px_button_left, false, {395, 60}, px_mod_shift);
    pump();
}

TEST_F(scroll_bar_window_test, commands_without_an_event_do_nothing) {
    command* drag = bar().find_command("scroll_drag");
    ASSERT_NE(drag, nullptr);
    ASSERT_NE(bar().find_command("scroll_step"), nullptr);
    ASSERT_NE(bar().find_command("scroll_adjust"), nullptr);
    // An empty argument object carries no pointer event, so there is no position to drag from and
    // the command must leave both the bar and the window alone.
    drag->run(value::make_object());
    EXPECT_FALSE(bar().dragging);
    EXPECT_FALSE(w->is_dragging());
}

TEST_F(scroll_bar_window_test, an_invisible_overlay_bar_lets_clicks_and_the_cursor_through) {
    bind_press("scroll_step");
    // Overlay mode is not switched on here; an opacity of 0 is enough to make the bar ignore the
    // pointer.
    bar().set_opacity(0);
    px_event_t click = mouse_button_event(native, {395, 60}, px_button_left, 1);
    EXPECT_FALSE(bar().handle_event(click));
    EXPECT_EQ(offset(), 0);
    // Starts at a value other than the expected 0, so the last check proves that cursor_at wrote
    // its answer. The positions passed to it are local to the bar: x 5 is 395 in the window.
    int32_t cursor = -1;
    EXPECT_FALSE(bar().cursor_at({5, 60}, cursor));
    bar().set_opacity(1);
    EXPECT_TRUE(bar().cursor_at({5, 60}, cursor));
    EXPECT_EQ(cursor, 0);
}

TEST_F(scroll_bar_window_test, hovering_the_bar_and_its_puck_is_reported_to_the_area) {
    move({395, 60});
    EXPECT_EQ(area->bar_hover_count(), 1);
    EXPECT_TRUE(area->last_hovered_vertical());
    move({395, 10});
    // The bar and its puck each report a hover, so the count is 2 over the puck. Both must report
    // leaving too, or the count would not return to 0.
    EXPECT_EQ(area->bar_hover_count(), 2);
    move({200, 10});
    EXPECT_EQ(area->bar_hover_count(), 0);
}

} // namespace
