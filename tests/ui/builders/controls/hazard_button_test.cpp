// Hazard buttons arm on the first click and confirm on the second with their hint on the manual
// clock; hints need the window's focus, choose their side in a fixed order, make one label per line
// and follow (or leave with) their owner's scroll area; hinted links confirm a click.
#include "ui/builders/controls/hazard_button.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/px_headless.h"
#include "platform/px_placement.h"
#include "render/support/recording_render_context.h"
#include "render/support/text_font_support.h"
#include "ui/builders/controls/hinted_link_label.h"
#include "ui/builders/support/manual_timers.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/controls/support/sized_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_scroll_target.h"
#include "ui/window/support/window_test_support.h"

namespace {

// 100 wide and 30 high with its centre at (200, 115), which leaves room below it in the 400 by 300
// window.
constexpr rect button_rect{150, 100, 250, 130};

vec2 centre(const rect& r) {
    return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
}

// Where a window's client area lies relative to another's.
vec2 offset_from(px_window_t* window, px_window_t* from) {
    const rect a = px_get_client_screen_rect(window), b = px_get_client_screen_rect(from);
    return {a.x0 - b.x0, a.y0 - b.y0};
}

class hazard_button_test : public window_test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        window_test::SetUp();
        hazard_button_builder builder(factory.get(), &timers.timers, "Abort rebase", [this] { ++actions; });
        // The reference returned by create lasts until the end of this statement, so the member
        // takes its own hold before that one is dropped.
        button = SP<hazard_button_control>(static_cast<hazard_button_control*>(builder.create().get()));
        root->add_child(button.get());
        button->set_bounds(button_rect);
        w = open(root.get(), 400, 300);
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        // A hint shows only in a focused window, so the focus is given and pumped through before a
        // test starts.
        px_headless_focus(native, true);
        pump();
        ASSERT_TRUE(w->has_focus());
    }
    void TearDown() override {
        button = nullptr;
        // The window can be null when SetUp stopped before opening it. Closing is followed by a
        // pump, so that it is finished before the base class tears down.
        if (w)
            w->close();
        pump();
        window_test::TearDown();
    }

    // Sends real pointer events through the window, so hovering works as well. The move comes
    // first because leave() may have put the pointer elsewhere.
    void click() {
        pointer_move(native, centre(button_rect));
        pointer_press(native, centre(button_rect));
        pointer_release(native, centre(button_rect));
    }
    void leave() { pointer_move(native, {10, 10}); }
    // Due timers run first, then the pump handles the window events they caused, so a check right
    // after sees the result.
    void advance(int64_t ms) {
        timers.advance(ms);
        pump();
    }
    bool hint_shown() const { return button->hints().hint_window() != nullptr; }

    // Declared before root and button and therefore destroyed after them, so the timers outlive
    // the controls that were given their address.
    manual_timers timers;
    SP<control> root{new control};
    SP<hazard_button_control> button;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
    int actions = 0;
};

TEST_F(hazard_button_test, the_first_click_arms_and_hints_after_a_second_and_the_second_confirms) {
    click();
    EXPECT_TRUE(button->armed());
    EXPECT_TRUE(button->attributes() & theme_attribute::confirm);
    EXPECT_EQ(actions, 0);
    // The hint is due 1000 ms after the arming click: at 999 it is still missing, and one more
    // millisecond brings it.
    advance(999);
    EXPECT_FALSE(hint_shown());
    advance(1);
    ASSERT_TRUE(hint_shown());
    px_window_t* hint_native = button->hints().hint_window()->native_window();
    EXPECT_TRUE(px_headless_mapped(hint_native));
    EXPECT_TRUE(px_window_has_focus(native)) << "the hint does not take the focus";
    EXPECT_EQ(button->hints().hint()->side(), hint_side_bottom);
    EXPECT_EQ(button->hints().hint()->text(), "Click again to confirm");
    // The button ends at y 130, so the hint's client area starts at 131.
    EXPECT_EQ(offset_from(hint_native, native).y, button_rect.y1 + 1) << "one unit below the button";

    click();
    EXPECT_EQ(actions, 1);
    EXPECT_FALSE(button->armed());
    EXPECT_FALSE(hint_shown());
    // Well past both the 1000 ms of the hint and the 1500 ms of disarming, so a timer left over
    // from the first click would have shown itself.
    advance(5000);
    EXPECT_FALSE(hint_shown()) << "nothing was left pending";
}

TEST_F(hazard_button_test, leaving_shows_the_hint_at_once_and_disarms_later_unless_the_pointer_returns) {
    click();
    leave();
    EXPECT_TRUE(hint_shown()) << "shown at once on leaving";
    // The hint is there without any time passing, but the button stays armed for 1500 ms after the
    // pointer left: 1499 keeps it armed and 1 more ends it.
    advance(1499);
    EXPECT_TRUE(button->armed());
    advance(1);
    EXPECT_FALSE(button->armed());
    EXPECT_FALSE(hint_shown());
    EXPECT_EQ(actions, 0);

    click();
    leave();
    // At 1000 ms the disarming is still pending, and the returning pointer cancels it. The 3000 ms
    // that follow would otherwise be more than enough to disarm.
    advance(1000);
    pointer_move(native, centre(button_rect));
    advance(3000);
    EXPECT_TRUE(button->armed()) << "coming back within 1.5 s keeps it armed";
    EXPECT_TRUE(hint_shown());
    click();
    EXPECT_EQ(actions, 1);
}

TEST_F(hazard_button_test, no_hint_shows_while_the_window_lacks_the_focus) {
    px_headless_focus(native, false);
    pump();
    click();
    // Arming does not depend on the hint: the button is armed without the focus, although the
    // second that normally brings the hint has passed.
    advance(1000);
    EXPECT_TRUE(button->armed());
    EXPECT_FALSE(hint_shown());
    // Leaving is the quicker way to a hint, so it is tried too and must be held back by the same
    // focus rule.
    leave();
    EXPECT_FALSE(hint_shown());
}

TEST_F(hazard_button_test, an_armed_caption_ends_in_an_exclamation_mark) {
    // The mark is placed by the label's bounds, so the tree is laid out before anything is drawn.
    root->set_bounds({0, 0, 400, 300});
    root->update_layout();
    auto* label = dynamic_cast<label_control*>(button->first_child());
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->font().font(), nullptr);
    // With a shadow each text is drawn twice, which is why two calls are expected below.
    label->set_shadow_offset({1, 1});
    test_support::recording_render_context context;
    button->draw_over(context, button->local_rect());
    EXPECT_TRUE(context.calls_of("draw_text").empty()) << "an unarmed button adds nothing";

    click();
    // The same recorder is used again. The unarmed pass left no text in it, so both calls counted
    // here come from the armed button.
    button->draw_over(context, button->local_rect());
    const auto texts = context.calls_of("draw_text");
    ASSERT_EQ(texts.size(), 2u) << "the shadow, then the text";
    std::ostringstream at;
    // The mark starts at the label's right edge and on its top line, directly behind the caption.
    // The search from position 0 below tests that the recorded arguments begin with this point.
    at << "(" << label->bounds().x1 << "," << label->bounds().y0 << ")";
    EXPECT_EQ(texts[1].arguments.rfind(at.str(), 0), 0u) << texts[1].arguments;
    EXPECT_NE(texts[1].arguments.find("text=\"!\""), std::string::npos);
}

// The refusal goes both ways: a plain builder must not take over a button that can be armed, and
// the hazard builder must not treat an ordinary button as one of its own.
TEST_F(hazard_button_test, only_the_hazard_builder_updates_a_hazard_button) {
    button_builder plain("Abort rebase", [] {});
    EXPECT_FALSE(plain.can_update(button.get()));
    hazard_button_builder hazard(factory.get(), &timers.timers, "Abort rebase", [] {});
    EXPECT_TRUE(hazard.can_update(button.get()));
    const SP<control> ordinary = plain.create();
    EXPECT_FALSE(hazard.can_update(ordinary.get()));
    EXPECT_TRUE(plain.can_update(ordinary.get()));
}

// A hint of a fixed size, 100 × 40, shown for an owner at a given rectangle of a 400 × 300 window.
class hint_placement_test : public window_test {};

TEST_F(hint_placement_test, sides_are_tried_below_left_right_above_then_below_anyway) {
    manual_timers timers;
    const SP<control> root(new control);
    const SP<control> owner(new control);
    root->add_child(owner.get());
    window_impl* w = open(root.get(), 400, 300);
    ASSERT_NE(w, nullptr);
    px_headless_focus(w->native_window(), true);
    pump();
    // The callback makes the hint control, here with a fixed child of 100 by 40 so that every
    // position can be worked out by hand.
    const SP<hint_controller> hints(new hint_controller(
        factory.get(), &timers.timers, owner.get(),
        [] {
            SP<hint_control> hint(new hint_control);
            hint->lines()->insert_child(sized({100, 40}, {100, 40}).get(), 0);
            return hint;
        },
        1000, 1500));
    // The gap is 1 unit. Below an owner ending at 130 the hint starts at 131, and centred on x 200
    // it starts at 150. For an owner at 250 to 280 it would reach 321, past 300, so it goes left
    // to 150 - 100 - 1 = 49, or right to 120 + 1 = 121 when the left lacks room. An owner of full
    // width leaves only the top: 250 - 40 - 1 = 209.
    struct {
        rect anchor;
        int32_t side;
        vec2 at;
    } cases[] = {
        {{150, 100, 250, 130}, hint_side_bottom, {150, 131}}, // centred below
        {{350, 100, 400, 130}, hint_side_bottom, {300, 131}}, // right edges aligned
        {{150, 250, 250, 280}, hint_side_left, {49, 245}},
        {{20, 250, 120, 280}, hint_side_right, {121, 245}},
        {{0, 250, 400, 280}, hint_side_top, {150, 209}},
        {{0, 0, 400, 300}, hint_side_bottom, {150, 301}}, // nowhere fits
    };
    for (const auto& c : cases) {
        // The owner moves only while no hint is shown, and hide_hint at the end of the loop makes
        // the next case choose its side afresh.
        owner->set_bounds(c.anchor);
        hints->show_hint();
        pump();
        ASSERT_NE(hints->hint_window(), nullptr);
        EXPECT_EQ(hints->hint()->side(), c.side) << c.anchor.x0 << "," << c.anchor.y0;
        px_window_t* hint_native = hints->hint_window()->native_window();
        EXPECT_EQ(offset_from(hint_native, w->native_window()), c.at) << c.anchor.x0 << "," << c.anchor.y0;
        const rect client = px_get_client_screen_rect(hint_native);
        // The size must not depend on the side, so a hint squeezed to fit would fail here.
        EXPECT_EQ(client.x1 - client.x0, 100);
        EXPECT_EQ(client.y1 - client.y0, 40);
        hints->hide_hint();
        pump();
    }
    w->close();
    pump();
}

TEST(hint_control, makes_one_label_per_line_and_puts_the_stem_towards_the_owner) {
    const SP<hint_control> hint(new hint_control);
    // The text is split at each newline and the closing one counts too, so this gives three
    // labels, the last of them empty.
    hint->set_text("Copied\nto the clipboard\n");
    std::vector<std::string> lines;
    for (control* c = hint->lines()->first_child(); c; c = c->next_sibling()) {
        EXPECT_STREQ(c->class_text(), "hint_label");
        lines.push_back(static_cast<label_control*>(c)->text());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"Copied", "to the clipboard", ""}));
    // A new text replaces the old labels instead of adding to them, so the first and last child
    // are now the same one.
    hint->set_text("Done");
    EXPECT_EQ(hint->lines()->first_child(), hint->lines()->last_child());

    hint->stem()->add_child(sized({10, 6}, {10, 6}).get());
    // Bottom is the side before any is set. A change of side rewrites the class of the body and of
    // the stem, so the theme can style each side.
    EXPECT_STREQ(hint->body()->class_text(), "hint_control bottom");
    hint->set_side(hint_side_left);
    EXPECT_STREQ(hint->body()->class_text(), "hint_control left");
    EXPECT_STREQ(hint->stem()->class_text(), "hint_stem left");
}

class hint_scroll_test : public window_test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

TEST_F(hint_scroll_test, scrolling_moves_the_hint_along_and_out_of_view_hides_it) {
    manual_timers timers;
    // The content is 2000 high in a window of 300, so there is enough to scroll. It serves the
    // area both as content and as scroll target.
    const SP<fake_scroll_target> content(new fake_scroll_target({400, 2000}));
    const SP<scroll_area_control> area(new scroll_area_control(content.get(), content.get()));
    hazard_button_builder builder(factory.get(), &timers.timers, "Discard", [] {});
    const SP<control> made = builder.create();
    auto& button = static_cast<hazard_button_control&>(*made);
    content->add_child(made.get());
    made->set_bounds(button_rect);
    window_impl* w = open(area.get(), 400, 300);
    ASSERT_NE(w, nullptr);
    px_headless_focus(w->native_window(), true);
    pump();
    button.click();
    // Shows the hint directly, so the test does not have to move the manual clock.
    button.hints().show_hint();
    pump();
    ASSERT_NE(button.hints().hint_window(), nullptr);
    px_window_t* hint_native = button.hints().hint_window()->native_window();
    const double first_y = offset_from(hint_native, w->native_window()).y;

    // The button moves from y 100 to 50 and is still in view, so the same hint window follows it
    // by exactly 50.
    area->scroll_to({0, 50}, false, true);
    pump();
    ASSERT_NE(button.hints().hint_window(), nullptr);
    EXPECT_EQ(offset_from(hint_native, w->native_window()).y, first_y - 50) << "the hint moved along";

    // At offset 500 the button lies at -400 to -370, above the view. The hint window goes with it,
    // and hint_native must not be used afterwards.
    area->scroll_to({0, 500}, false, true);
    pump();
    EXPECT_EQ(button.hints().hint_window(), nullptr) << "the owner left the view";
    w->close();
    pump();
}

class hinted_link_test : public window_test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

TEST_F(hinted_link_test, a_click_runs_the_action_and_shows_the_hint_until_it_times_out) {
    manual_timers timers;
    int copied = 0;
    hinted_link_label_builder builder(factory.get(), &timers.timers, "abc1234", "Copied", [&] { ++copied; });
    const SP<control> root(new control);
    const SP<control> made = builder.create();
    auto& link = static_cast<hinted_link_label_control&>(*made);
    root->add_child(made.get());
    made->set_bounds({20, 20, 120, 40});
    window_impl* w = open(root.get(), 300, 200);
    ASSERT_NE(w, nullptr);
    px_window_t* native = w->native_window();
    px_headless_focus(native, true);
    pump();

    // Built by hand and given to the link directly, so the return value shows that the link left
    // it alone. The count of 1 after the next click confirms that no action ran either.
    px_event_t right(px_event_mouse_button, native);
    right.button.button = px_button_right;
    right.button.click_count = 1;
    EXPECT_FALSE(link.handle_event(right)) << "only the primary button counts";

    pointer_press(native, {30, 30});
    pointer_release(native, {30, 30});
    EXPECT_EQ(copied, 1);
    ASSERT_NE(link.hints().hint_window(), nullptr) << "shown at once";
    EXPECT_EQ(link.hints().hint()->text(), "Copied");
    // The pointer is still over the link, yet 1500 ms after the click the hint is gone.
    timers.advance(1500);
    pump();
    EXPECT_EQ(link.hints().hint_window(), nullptr);

    pointer_press(native, {30, 30});
    // The press is on the link but the release lies outside its bounds of 20 to 120 by 20 to 40,
    // so the action does not run.
    pointer_release(native, {200, 150});
    EXPECT_EQ(copied, 1) << "a release elsewhere is no click";

    // The same builder is changed and used again, and the link takes over the new text in place.
    builder.text = "def5678";
    builder.update(link);
    EXPECT_EQ(link.text(), "def5678");
    w->close();
    pump();
}

} // namespace
