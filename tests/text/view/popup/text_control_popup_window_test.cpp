// The text control's popup in a headless window: placed under or over its anchor line, kept on the
// side it took, refused when its anchor is scrolled sideways out, placed once its content is ready,
// hidden 575 ms after the pointer left it, and hidden by the pointer-distance rule; the window
// holds the shown popup, and a custom title bar's caption is never covered.
#include "platform/px_placement.h"
#include "render/support/text_font_support.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/popup/text_control_popup_window.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/widgets/title_bar/title_bar_control.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

namespace {

// Content of a fixed preferred size.
struct sized_content : control {
    // Read at each measure, so a test can change it before showing the popup. The offered room is
    // ignored and the three sizes are equal, which makes the popup's expected rectangle exact.
    vec2 size{120, 40};
    measure_result measure(vec2) override { return {size, size, size}; }
};

// Construction and filling are separate steps: the content is a member and exists once the base
// has been constructed, so fill has to be called on the finished popup before it is shown.
struct test_popup : text_control_popup_window {
    using text_control_popup_window::text_control_popup_window;
    SP<sized_content> content = make_sp<sized_content>();
    void fill() { add_child(content.get()); }
};

// A line is 12 characters and a line break, so row n starts at position 13 * n. The anchors in the
// tests below are written that way: 13 * 2 + 4 is the fifth character of the third row.
std::u32string numbered_lines(int n) {
    std::u32string text;
    for (int i = 0; i < n; ++i)
        text += U"line of text\n";
    return text;
}

class text_popup : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        root = make_sp<control>();
        text = make_sp<skyline_text_control>(views.view.get(),
                                             text_control_init_data{.parts = &standard_text_control_parts()});
        views.view->viewport_size = {400, 300};
        views.view->set_view_width(400);
        text->set_bounds({0, 0, 400, 300});
        root->add_child(text.get());
        w = open(root.get(), 400, 300);
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        text->hide_popup();
        root->remove_child(text.get());
        text = nullptr;
        root = nullptr;
        window_test::TearDown();
    }
    // Turns a text position into the layout position the popup is anchored to. The popup is filled
    // but neither shown nor given to the text control.
    SP<test_popup> make_popup(int64_t position) {
        SP<test_popup> p = make_sp<test_popup>(*text, 0, views.view->text_to_layout(position), 0);
        p->fill();
        return p;
    }
    // The popup's rectangle in window coordinates, taken from its shadow. A popup that has not
    // been placed has no shadow and gives an empty rectangle.
    rect shown(const SP<test_popup>& p) const {
        return p->shadow() ? p->shadow()->bounds_in_window() : rect{};
    }

    view_fixture views{numbered_lines(40)};
    SP<control> root;
    SP<skyline_text_control> text;
    window_impl* w = nullptr;
};

TEST_F(text_popup, flips_above_on_the_last_line_and_keeps_that_side) {
    // Expected edges are whole multiples of the floored line height: under row 2 means a top at 3
    // * lh.
    const double lh = std::floor(views.view->line_height());
    SP<test_popup> p = make_popup(13 * 2 + 4);
    text->show_popup(p.get(), 0);
    ASSERT_NE(p->window(), nullptr) << "shown in the window's root";
    EXPECT_EQ(p->shadow()->parent(), root.get());
    EXPECT_EQ(p->last_side, 1);
    EXPECT_EQ(shown(p).y0, 3 * lh) << "under its line";

    // The last visible line: no room below.
    const int64_t last = 13 * int64_t(300 / lh - 1);
    // Moving the anchor and placing the popup are separate steps; the new side is chosen by the
    // placement call that follows.
    p->set_anchor_position(last + 4);
    ASSERT_TRUE(p->calculate_placement_and_show_at_position());
    EXPECT_EQ(p->last_side, 3);
    EXPECT_EQ(shown(p).y1, views.view->text_to_layout(last).y) << "over its line";
    // Back in the middle it stays above, where it fits.
    p->set_anchor_position(13 * 5);
    ASSERT_TRUE(p->calculate_placement_and_show_at_position());
    EXPECT_EQ(p->last_side, 3);
    EXPECT_EQ(shown(p).y1, 5 * lh);
}

TEST_F(text_popup, the_window_holds_the_shown_popup_until_it_hides) {
    SP<test_popup> p = make_popup(13 * 2 + 4);
    EXPECT_EQ(w->popup_control(), nullptr);
    text->show_popup(p.get(), 0);
    ASSERT_NE(p->shadow(), nullptr);
    // What the window registers is the shadow around the popup, not the popup itself.
    EXPECT_EQ(w->popup_control(), p->shadow());
    // Placed again: the same popup stays registered.
    p->set_anchor_position(13 * 5);
    ASSERT_TRUE(p->calculate_placement_and_show_at_position());
    EXPECT_EQ(w->popup_control(), p->shadow());
    text->hide_popup();
    EXPECT_EQ(w->popup_control(), nullptr);
}

TEST_F(text_popup, an_anchor_scrolled_sideways_out_answers_false) {
    SP<test_popup> p = make_popup(13 * 2 + 4);
    text->show_popup(p.get(), 0);
    ASSERT_TRUE(text->popup);
    // Scrolls 200 to the right, which takes the anchor at the fifth character out past the left
    // edge.
    views.view->displayed_position = {200, 0};
    EXPECT_FALSE(p->calculate_placement_and_show_at_position());
    // Puts the popup back in the control by hand, so the second placement does not depend on what
    // the refusal did to it. With the view scrolled back, the same popup can be placed again.
    text->popup = p;
    views.view->displayed_position = {0, 0};
    EXPECT_TRUE(p->calculate_placement_and_show_at_position());
}

TEST_F(text_popup, beside_a_list_it_goes_left_first_and_keeps_the_right) {
    SP<test_popup> p = make_popup(0);
    text->popup = p;
    // The list rectangle is given in screen coordinates, so the client area's origin is added to
    // it. The results are in window coordinates, where that origin drops out.
    const rect client = px_get_client_screen_rect(w->native_window());
    const rect list{client.x0 + 200, client.y0 + 50, client.x0 + 260, client.y0 + 150};
    ASSERT_TRUE(p->calculate_placement_and_show_nearby(list));
    EXPECT_EQ(p->last_side, 6);
    // The popup is 120 by 40, so left of the list it spans 200 - 120 = 80 to 200 and 50 to 90.
    EXPECT_EQ(shown(p), (rect{80, 50, 200, 90}));
    // No room on the left: the right, which later placements then prefer.
    const rect at_left{client.x0 + 40, client.y0 + 50, client.x0 + 100, client.y0 + 150};
    ASSERT_TRUE(p->calculate_placement_and_show_nearby(at_left));
    EXPECT_EQ(p->last_side, 2);
    ASSERT_TRUE(p->calculate_placement_and_show_nearby(list));
    // The left has room again for this list, yet the side taken last is tried first: 260 to 380,
    // to the right of the list.
    EXPECT_EQ(p->last_side, 2);
    EXPECT_EQ(shown(p), (rect{260, 50, 380, 90}));
    text->hide_popup();
}

TEST_F(text_popup, an_anchor_at_the_line_start_is_placed) {
    // Column 0 is the edge case of the sideways check: the anchor lies exactly on the left edge
    // and must still count as visible.
    SP<test_popup> p = make_popup(13 * 3);
    text->show_popup(p.get(), 0);
    EXPECT_EQ(text->popup, p);
    EXPECT_NE(p->window(), nullptr);
}

TEST_F(text_popup, placements_wait_for_the_content_and_only_the_last_runs) {
    SP<test_popup> p = make_popup(13 * 2);
    p->set_content_ready(false);
    text->show_popup(p.get(), 0);
    EXPECT_EQ(p->window(), nullptr) << "nothing placed yet";
    p->set_anchor_position(13 * 6);
    // Not shown yet: the new anchor is taken by the next placement.
    ASSERT_TRUE(p->calculate_placement_and_show_at_position());
    EXPECT_EQ(p->window(), nullptr);
    // Becoming ready runs the waiting placement by itself, with no further call from the test.
    p->set_content_ready(true);
    ASSERT_NE(p->window(), nullptr);
    // Row 6 ends at 7 * lh. Had the first request run instead, for row 2, the top would be at 3 *
    // lh.
    EXPECT_EQ(shown(p).y0, 7 * std::floor(views.view->line_height())) << "the last placement ran";
    const int32_t layer = p->shadow()->layer();
    EXPECT_LE(layer, -3);
    ASSERT_TRUE(p->calculate_placement_and_show_at_position());
    EXPECT_EQ(p->shadow()->layer(), layer - 1) << "each re-placement takes the next layer";
}

TEST_F(text_popup, leaving_hides_after_575_ms_unless_the_pointer_comes_back) {
    SP<test_popup> p = make_popup(13 * 2);
    int hidden = 0;
    p->on_hide = [&] { ++hidden; };
    text->show_popup(p.get(), 8);
    p->mouse_enter();
    p->mouse_exit();
    // Moving the clock does nothing alone; pump lets the window handle what has come due. 300 ms
    // is still short of the 575.
    clock.advance(300);
    pump();
    p->mouse_enter();
    // 300 + 500 = 800 ms after the first exit, well past 575, so a hide that was still pending
    // would have run by now.
    clock.advance(500);
    pump();
    EXPECT_EQ(text->popup, p) << "re-entering cancelled the hide";
    p->mouse_exit();
    // The count starts again at the second exit: 574 ms keeps the popup, and one more makes 575
    // and hides it.
    clock.advance(574);
    pump();
    EXPECT_EQ(text->popup, p);
    clock.advance(1);
    pump();
    EXPECT_EQ(text->popup, nullptr);
    EXPECT_EQ(p->window(), nullptr);
    EXPECT_EQ(hidden, 1);
}

TEST_F(text_popup, the_pointer_distance_rule) {
    const double lh = views.view->line_height();
    struct step {
        double distance; // from the popup's right edge
        bool shown;
    };
    struct row {
        const char* what;
        uint32_t flags;
        std::vector<step> steps;
    };
    // In the second row the closest distance is 20, so the popup stays at 20 + lh / 2, exactly
    // half a line further, and goes one pixel beyond. The steps of a row share one popup because
    // the closest distance builds up over the moves.
    const row rows[] = {
        {"moving closer never hides", 8, {{100, true}, {60, true}, {20, true}, {0, true}}},
        {"half a line beyond the closest hides",
         8,
         {{40, true}, {20, true}, {20 + lh / 2, true}, {21 + lh / 2, false}}},
        {"flag 4 hides at once", 4, {{100, false}}},
        {"without 8 or 4 nothing hides", 1, {{10, true}, {300, true}}},
    };
    for (const row& c : rows) {
        SP<test_popup> p = make_popup(13 * 2);
        text->show_popup(p.get(), c.flags);
        // Taken once before the moves, since a hidden popup has no rectangle to measure from.
        const rect r = shown(p);
        for (const step& s : c.steps) {
            px_event_t move(px_event_mouse_move, w->native_window());
            // The pointer stays at the popup's middle height, so only the sideways distance
            // changes.
            move.move.position = {r.x1 + s.distance, (r.y0 + r.y1) / 2};
            text->handle_event(move);
            EXPECT_EQ(text->popup != nullptr, s.shown) << c.what << " at " << s.distance;
        }
        // Some rows end with the popup still shown; hiding it gives the next row a fresh popup
        // with no closest distance remembered.
        text->hide_popup();
    }
}

} // namespace

// A window whose root is a custom title bar: the popup's room starts under the caption.
class title_bar_popup : public window_test {
protected:
    // The caption measures with the DejaVu faces, not the machine's font set.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        window_test::SetUp();
        theme = make_sp<fake_theme>();
        // Gives the title bar's theme entry its two colours before the bar receives the theme and
        // the window opens.
        theme->add("title_bar").set("fg", value("system")).set("bg", value("system"));
        content = make_sp<control>();
        bar = make_sp<title_bar_control>(content.get());
        bar->set_theme(theme.get());
        text = make_sp<skyline_text_control>(views.view.get(),
                                             text_control_init_data{.parts = &standard_text_control_parts()});
        views.view->viewport_size = {400, 300};
        views.view->set_view_width(400);
        content->add_child(text.get());
        w = open(bar.get(), 400, 300);
        ASSERT_NE(w, nullptr);
        pump();
    }
    // The popup and the text control go while the content they hang in still exists; the bar is
    // released before the content it was built around.
    void TearDown() override {
        text->hide_popup();
        content->remove_child(text.get());
        text = nullptr;
        bar = nullptr;
        content = nullptr;
        window_test::TearDown();
    }

    view_fixture views{numbered_lines(40)};
    SP<fake_theme> theme;
    SP<control> content;
    SP<title_bar_control> bar;
    SP<skyline_text_control> text;
    window_impl* w = nullptr;
};

TEST_F(title_bar_popup, a_popup_taller_than_the_room_above_stays_under_the_caption) {
    const double caption = bar->caption_height();
    // With no caption the later checks would pass without testing anything, so this one is fatal.
    ASSERT_GT(caption, 0) << "the custom title bar took its caption";
    const double lh = std::floor(views.view->line_height());
    // The text fills the content under the caption; its last visible line leaves no room below, and
    // above it the room under the caption is less than the popup's height.
    text->set_bounds({0, 0, 400, 300 - caption});
    const int64_t last_row = int64_t((300 - caption) / lh) - 1;
    SP<test_popup> p = make_sp<test_popup>(*text, 0, views.view->text_to_layout(13 * last_row + 4), 0);
    // The anchor line's top is at caption + last_row * lh in the window, and the popup is 10 less
    // than that. Measured from the window's top it would just fit above the line, starting at 10,
    // over a caption taller than that; measured from under the caption it does not fit.
    p->content->size = {120, caption + last_row * lh - 10};
    p->fill();
    text->show_popup(p.get(), 0);
    ASSERT_NE(p->shadow(), nullptr);
    const rect shown = p->shadow()->bounds_in_window();
    EXPECT_GE(shown.y0, caption) << "the caption is never covered";
    EXPECT_LE(shown.y1, 300);
}
