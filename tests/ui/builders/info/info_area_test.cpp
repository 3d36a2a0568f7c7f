// The info area: measure and layout of its four slots, the press action, hint keys on a headless
// window, and the builder's slots in order.
#include "ui/builders/info/info_area_builder.h"

#include <gtest/gtest.h>

#include "platform/px_headless.h"
#include "ui/builders/support/manual_timers.h"
#include "ui/builders/support/test_builders.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/sized_control.h"
#include "ui/window/support/window_test_support.h"

namespace {

// A control that prefers a fixed size, for the slots.
SP<control> sized(vec2 size) {
    // Passing the same size twice is what lets the measure test expect equal preferred and minimum
    // results.
    return SP<control>(new sized_control(size, size));
}

SP<info_area_control> bare_area() {
    return SP<info_area_control>(new info_area_control(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(info_area_test, measure_takes_the_larger_of_minimum_and_content_plus_margins) {
    struct measure_case {
        vec2 min_size;
        vec2 content;
        vec2 expected;
    };
    // Margins 2, 3, 4, 5 (left, top, right, bottom) add (6, 8).
    const measure_case cases[] = {
        {{0, 0}, {40, 10}, {46, 18}},
        {{100, 30}, {40, 10}, {106, 38}},
        {{30, 5}, {40, 10}, {46, 18}},
        {{10, 10}, {-1, -1}, {16, 18}},
    };
    // Each axis takes the larger of minimum and content before the margins are added: in row
    // three, width max(30, 40) + 6 gives 46 and height max(5, 10) + 8 gives 18. The margins are
    // thus never counted against the minimum size.
    for (const measure_case& c : cases) {
        SP<info_area_control> area = bare_area();
        area->set_content_margin({2, 3, 4, 5});
        area->set_min_size(c.min_size);
        // A negative width in the table stands for an area with no content at all, so row four
        // measures its 10 × 10 minimum plus margins.
        if (c.content.x >= 0)
            area->set_content(sized(c.content));
        const measure_result m = area->measure({500, 500});
        EXPECT_EQ(m.preferred, c.expected);
        EXPECT_EQ(m.minimum, c.expected);
    }
}

TEST(info_area_test, layout_centres_the_content_and_puts_bar_and_icons_at_the_edges) {
    SP<info_area_control> area = bare_area();
    area->set_content_margin({2, 4, 2, 6});
    area->set_icon_spacing({5, 1});
    area->set_content(sized({41, 10}));
    area->set_bottom_bar(sized({0, 3}));
    area->set_left_icon(sized({8, 8}));
    area->set_right_icon(sized({12, 8}));
    area->set_bounds({0, 0, 200, 40});
    area->update_layout();
    // Vertically the margins leave 4 to 34; half of the spare 20 puts the content at 14. The bar
    // takes no height away from it, although both share the area's lower part.
    EXPECT_EQ(area->content()->bounds(), (rect{79, 14, 120, 24})) << "floor of (196 - 41) / 2 from x 2";
    // The bar ignores the content margins and stretches over the full width, despite preferring a
    // width of 0; its height of 3 puts its top at 40 - 3 = 37.
    EXPECT_EQ(area->bottom_bar()->bounds(), (rect{0, 37, 200, 40}));
    // Icon rectangle (5, 5)-(195, 34): centred vertically, pushed to the edges.
    EXPECT_EQ(area->left_icon()->bounds(), (rect{5, 15, 13, 23}));
    // The right icon ends at 195, so its width of 12 starts it at 183. For both icons the spare
    // height is 29 - 8 = 21, whose half is rounded down to 10, giving a top of 5 + 10 = 15.
    EXPECT_EQ(area->right_icon()->bounds(), (rect{183, 15, 195, 23}));
}

// A left press counts as handled even when on_click is empty, while a right press is left
// unhandled.
TEST(info_area_test, a_press_without_action_is_handled_and_does_nothing) {
    SP<info_area_control> area = bare_area();
    fake_window window;
    window.set_root_control(area.get());
    px_event_t press(px_event_mouse_button, nullptr);
    press.button.button = px_button_left;
    press.button.click_count = 1;
    EXPECT_TRUE(area->handle_event(press));
    press.button.button = px_button_right;
    EXPECT_FALSE(area->handle_event(press));
    // Detaches the area while both it and the window still exist.
    window.set_root_control(nullptr);
}

TEST(info_area_test, builder_fills_the_slots_in_order_and_replaces_them) {
    build_counts counts;
    info_area_builder b(nullptr, nullptr, std::make_unique<alpha_builder>(counts, "status"),
                        std::make_unique<alpha_builder>(counts, "bar"),
                        std::make_unique<beta_builder>(counts, "out"),
                        std::make_unique<beta_builder>(counts, "diverged"));
    int presses = 0;
    // The handler is set before create(), which passes it on to the control as on_click.
    b.on_pressed = [&] { ++presses; };
    SP<control> made = b.create();
    auto& area = static_cast<info_area_control&>(*made);
    EXPECT_EQ(label_of(area.content()), "status");
    EXPECT_EQ(label_of(area.bottom_bar()), "bar");
    EXPECT_EQ(label_of(area.left_icon()), "out");
    EXPECT_EQ(label_of(area.right_icon()), "diverged");
    ASSERT_TRUE(area.on_click);
    area.on_click();
    EXPECT_EQ(presses, 1);
    // The pointer is kept because a matching label alone could not tell an updated control from a
    // new one.
    control* status = area.content();
    // The second builder tries each kind of slot change: same class, builder gone, and another
    // class. The right icon's builder is left out, which counts as gone.
    info_area_builder again(nullptr, nullptr, std::make_unique<alpha_builder>(counts, "status 2"), nullptr,
                            std::make_unique<alpha_builder>(counts, "out 2"));
    ASSERT_TRUE(again.can_update(made.get()));
    again.update(area);
    EXPECT_EQ(area.content(), status) << "updated in place";
    EXPECT_EQ(label_of(area.content()), "status 2");
    EXPECT_EQ(area.bottom_bar(), nullptr);
    EXPECT_EQ(label_of(area.left_icon()), "out 2") << "a beta control cannot take an alpha builder";
    EXPECT_EQ(area.right_icon(), nullptr);
    // Counting the real children shows that emptied and replaced slots also left the control tree;
    // the content and the left icon remain.
    int children = 0;
    for (control* c = area.first_child(); c; c = c->next_sibling())
        ++children;
    EXPECT_EQ(children, 2);
}

class info_area_hint_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    }
    void TearDown() override {
        // The fixture drops its own reference first, then closes the window if the test got as far
        // as opening one, and pumps messages before the base class takes its state down.
        area = nullptr;
        if (w)
            w->close();
        pump();
        window_test::TearDown();
    }
    void open_area(std::function<std::string()> text) {
        // The last callback counts in closed; the test reaches it by clicking the hint. The text
        // function is stored and not evaluated here, so a test can change the text afterwards.
        area = new info_area_control(
            factory.get(), &timers.timers, [] { return "output_popup"; }, std::move(text),
            [this] { ++closed; });
        root->add_child(area.get());
        area->set_bounds({50, 10, 250, 40});
        w = open(root.get(), 400, 300);
        ASSERT_NE(w, nullptr);
        px_headless_focus(w->native_window(), true);
        pump();
    }
    // hints() is null for an area built without a text function, so it is tested before the hint
    // window is asked for.
    bool shown() const { return area->hints() && area->hints()->hint_window() != nullptr; }

    manual_timers timers;
    SP<control> root{new control};
    SP<info_area_control> area;
    window_impl* w = nullptr;
    int closed = 0;
};

TEST_F(info_area_hint_test, a_new_key_with_text_shows_the_hint_once_and_none_or_no_text_hides_it) {
    std::string text = "git fetch failed";
    open_area([&] { return text; });
    // The keys handed over are addresses; both variables hold 0, so their values tell nothing
    // apart.
    const int a = 0, b = 0;
    area->set_hint_target(&a);
    ASSERT_TRUE(shown());
    hint_control* first = area->hints()->hint();
    EXPECT_EQ(first->text(), "git fetch failed");
    EXPECT_EQ(first->class_text(), std::string("output_popup"));
    area->set_hint_target(&a);
    EXPECT_EQ(area->hints()->hint(), first) << "the same key shows it once";
    area->set_hint_target(nullptr);
    EXPECT_FALSE(shown());
    // The area's function holds text by reference, so clearing it here is what the next new key
    // sees.
    text.clear();
    area->set_hint_target(&b);
    EXPECT_FALSE(shown()) << "no text, no hint";
    text = "again";
    // Key a was used before, but b was set in between, so a counts as new again and the hint
    // returns.
    area->set_hint_target(&a);
    ASSERT_TRUE(shown());
    static_cast<clickable_hint_control*>(area->hints()->hint())->on_click();
    EXPECT_EQ(closed, 1);
    // The fixture still owns the area, so the hint goes because of the detaching and not because
    // the area was destroyed.
    root->remove_child(area.get());
    EXPECT_FALSE(shown()) << "detaching hides the hint";
}

TEST_F(info_area_hint_test, without_a_text_function_no_hint_is_ever_made) {
    open_area(nullptr);
    const int a = 0;
    area->set_hint_target(&a);
    EXPECT_EQ(area->hints(), nullptr);
}

} // namespace
