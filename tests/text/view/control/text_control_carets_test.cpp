// The caret's blink curve on a manual clock, and the caret pass: controls kept by region index,
// block carets, no carets while loading, and a blink timer only while there is a change to show.
#include "core/concurrency/clock.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/control/caret_blink.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/support/scripted_text_control.h"
#include "ui/controls/tree/animation_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test_support::scripted_text_control;

// Checks the caret's opacity curve as plain functions of time, then the pass that gives a text
// control one caret control per selected region. The control tests share a fixture that puts a
// manual clock behind the animation clock, so time moves only when a test advances it. Each change
// of the selection is written straight into the view, after which the carets are marked dirty and
// a layout runs the pass. The results are read from the control's caret list, its child controls
// and the timeouts it has recorded.
TEST(caret_blink, alpha_per_style) {
    struct row {
        int style;
        double t;
        int alpha;
    };
    // Period 1 s, the caret moved at 0.
    const row rows[] = {
        {3, 0.1, 255},  {3, 0.45, 255}, {3, 0.6, 0},    {3, 0.95, 0},   {3, 1.1, 255},
        {3, -0.5, 255}, {1, 0.2, 255},  {1, 0.25, 255}, {1, 0.75, 0},   {1, 0.5, 32},
        {2, 0.2, 255},  {2, 0.75, 0},   {2, 0.5, 160},  {0, 0.75, 255},
    };
    for (const row& r : rows)
        EXPECT_EQ(int(caret_alpha(r.t, 0, 1.0, r.style)), r.alpha) << "style " << r.style << " t " << r.t;
    // At 0.75 with a period of 1 this style would give 0, so the 255 here comes from the zero
    // period alone, which must not be divided by.
    EXPECT_EQ(caret_alpha(0.75, 0, 0, 3), 255) << "no period, no blinking";
    // The samples from 0.3 to 1.3 span one whole period, so both the fade out and the fade in of
    // the two smooth styles are covered.
    for (int style : {1, 2})
        for (double t = 0.3; t < 1.3; t += 0.01) {
            const int a = caret_alpha(t, 0, 1.0, style);
            // 255 is the one value off the grid, since 15 * 16 is 240. The table's 32 and 160 are
            // 2 and 10 steps.
            EXPECT_TRUE(a == 255 || a % 16 == 0) << "steps of 16: " << a;
        }
}

TEST(caret_blink, next_change_is_the_first_visible_step) {
    // The result is a delay counted from the given time, not a moment on the clock: 0.1 + 0.4
    // reaches the switch to hidden at 0.5, and 0.6 + 0.4 reaches the switch back at 1.0.
    EXPECT_NEAR(caret_next_change(0.1, 0, 1.0, 3), 0.4, 1e-9);
    EXPECT_NEAR(caret_next_change(0.6, 0, 1.0, 3), 0.4, 1e-9);
    // A style that doesn't blink still gets a positive delay, so a positive result alone doesn't
    // tell a caller that a change is coming.
    EXPECT_NEAR(caret_next_change(0.5, 0, 1.0, 0), 0.1, 1e-9) << "solid: nothing changes";
    const double step = caret_next_change(0.5, 0, 1.0, 1);
    EXPECT_GT(step, 0);
    EXPECT_NE(caret_alpha(0.5 + step, 0, 1.0, 1), caret_alpha(0.5, 0, 1.0, 1));
    // One thirtieth of a second before the reported step the alpha is still that of 0.5, so the
    // step isn't reported later than that much after the change.
    EXPECT_EQ(caret_alpha(0.5 + step - 1.0 / 30, 0, 1.0, 1), caret_alpha(0.5, 0, 1.0, 1));
}

// The clock is declared before the control, so it is destroyed after it, and the destructor takes
// it out of the animation clock before either goes away.
struct caret_fixture : view_fixture {
    manual_tick_clock clock{10000};
    SP<scripted_text_control> text;
    explicit caret_fixture(const std::u32string& content) : view_fixture(content) {
        set_animation_clock(&clock);
        set("caret_style", value("blink"));
        set("caret_blink_interval", value(1.0));
        text = make_sp<scripted_text_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
        text->set_bounds({0, 0, 400, 300});
        text->set_visible_rect({0, 0, 400, 300}, {0, 0, 400, 300});
    }
    ~caret_fixture() { set_animation_clock(nullptr); }
    // Assigning the regions directly skips whatever a normal selection change would trigger, so
    // the carets have to be marked dirty by hand before the layout that rebuilds them.
    void select(std::vector<text_region> regions) {
        view->selection()->regions().regions = std::move(regions);
        text->mark_carets_dirty();
        text->on_layout();
    }
    std::vector<control*> children() {
        std::vector<control*> out;
        for (control* c = text->first_child(); c; c = c->next_sibling())
            out.push_back(c);
        return out;
    }
};

TEST(text_control_carets, controls_are_kept_by_region_index) {
    caret_fixture f(U"abc\ndef\n");
    f.select({{1, 1, -1}, {5, 5, -1}});
    ASSERT_EQ(f.text->carets.size(), 2u);
    // Raw pointers are kept to compare identity later. After the next selection the second one may
    // dangle, so only the first is used again.
    caret_control* first = f.text->carets[0].caret.get();
    caret_control* second = f.text->carets[1].caret.get();
    // The children come in the order of the regions, which is also the order of the caret list.
    EXPECT_EQ(f.children(), (std::vector<control*>{first, second}));
    EXPECT_LT(first->bounds().y0, second->bounds().y0);

    // Offset 6 lies on the second line, where the second control stood. The control is still
    // picked by index, so the first one moves down and the second leaves the tree.
    f.select({{6, 6, -1}});
    ASSERT_EQ(f.text->carets.size(), 1u);
    EXPECT_EQ(f.text->carets[0].caret.get(), first) << "region 0 keeps the first control";
    EXPECT_EQ(f.children(), (std::vector<control*>{first}));
    EXPECT_GT(first->bounds().y0, 0) << "moved to the second line";
}

TEST(text_control_carets, shapes_and_widths) {
    caret_fixture f(U"abc");
    f.select({{2, 2, -1}});
    // This has to be a copy: the control of region 0 is reused by the next selection, which
    // changes its bounds.
    const rect bar = f.text->carets[0].caret->bounds();
    EXPECT_EQ(f.text->carets[0].caret->shape, 0);

    f.set("block_caret", value(true));
    // The caret end is 3, but a block covers the character before it, from 2 to 3, so its left
    // edge equals that of the bar caret at 2.
    f.select({{0, 3, -1}});
    const caret_control& block = *f.text->carets[0].caret;
    EXPECT_EQ(block.shape, 3) << "a block on a selection";
    EXPECT_EQ(block.bounds().x0, bar.x0) << "on the last selected character";
    // The block is one unit wider than the character's 8.
    EXPECT_EQ(block.bounds().x1 - block.bounds().x0, 8 + 1);

    // No character follows offset 3, so the width can't be taken from one.
    f.select({{3, 3, -1}});
    EXPECT_EQ(f.text->carets[0].caret->shape, 2);
    EXPECT_EQ(f.text->carets[0].width, 8) << "a space's width at the end of the text";

    f.text->overwrite = true;
    f.select({{3, 3, -1}});
    EXPECT_EQ(f.text->carets[0].caret->shape, 0) << "block and overwrite cancel out";
    // Overwrite is still on from the step above, so turning the block off leaves the underline
    // shape.
    f.set("block_caret", value(false));
    f.select({{1, 1, -1}});
    EXPECT_EQ(f.text->carets[0].caret->shape, 1) << "overwrite underlines";
}

TEST(text_control_carets, none_while_loading_or_without_focus) {
    caret_fixture f(U"abc");
    f.select({{1, 1, -1}});
    ASSERT_EQ(f.text->carets.size(), 1u);
    f.buffer->reloading = true;
    // The same region is selected again just to run the caret pass under the new state. The caret
    // made before must go from both the list and the child controls.
    f.select({{1, 1, -1}});
    EXPECT_TRUE(f.text->carets.empty());
    EXPECT_EQ(f.text->first_child(), nullptr);
    // Loading ends before the focus is taken away, so the lack of focus is the one reason left for
    // the list to stay empty.
    f.buffer->reloading = false;
    f.text->focus = false;
    f.select({{1, 1, -1}});
    EXPECT_TRUE(f.text->carets.empty());
}

TEST(text_control_carets, the_blink_timer_runs_only_for_a_visible_change) {
    caret_fixture f(U"abc");
    f.text->focus = false;
    f.text->on_focus_gained(); // restarts the blink at the clock's now
    f.text->focus = true;
    f.select({{1, 1, -1}});
    ASSERT_EQ(f.text->timeouts.size(), 1u);
    // The interval is 1 s and the blink has just restarted, so the first change is due after half
    // of it, 500 ms.
    EXPECT_EQ(f.text->timeouts[0].delay_ms, 500) << "solid for the first half period";
    EXPECT_EQ(f.text->carets[0].caret->alpha(), 255);

    // Advancing the clock doesn't fire anything by itself; the recorded timeouts run when the test
    // asks for it, and then read the new time.
    f.clock.advance(500);
    f.text->run_timeouts();
    EXPECT_EQ(f.text->carets[0].caret->alpha(), 0);
    ASSERT_EQ(f.text->timeouts.size(), 1u) << "rescheduled while focused";
    // The caret went dark at 500 ms and shows again at 1000 ms, which leaves another 500.
    EXPECT_EQ(f.text->timeouts[0].delay_ms, 500);

    f.select({{2, 2, -1}});
    EXPECT_EQ(f.text->timeouts.size(), 1u) << "a pending timer is left alone";

    f.set("caret_style", value("solid"));
    f.select({{2, 2, -1}});
    // The timeout stays in the recorded list and is only flagged, so the entry can still be looked
    // at.
    EXPECT_TRUE(f.text->timeouts[0].cancelled) << "a steady caret needs no timer";
}

} // namespace
