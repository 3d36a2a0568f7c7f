// Tab sets on headless windows and the manual clock: tabs rising in, sliding out and closing the
// gap, wheel switching with the remainder carried, a selected tab shown inside a pile, the drag
// format check, and tabs dragged within a strip, between two strips and out of every window, where
// the owner is asked before the tab leaves.
#include "ui/widgets/tabs/tabset_control.h"

#include <string>
#include <unistd.h>
#include <vector>

#include "platform/px_headless.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/widgets/drag/drag_data_source.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/support/fake_tab_source.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/widgets/tabs/tab_control.h"
#include "ui/window/support/window_test_support.h"

namespace {

class recording_tab_handler : public tabset_control_handler {
public:
    bool take_outside = false;
    std::vector<std::string> outside;
    std::vector<vec2> outside_points;
    std::vector<int32_t> closed;
    bool tab_dropped_outside(vec2 point, ref_counted* payload) override {
        auto* tab = dynamic_cast<fake_tab_payload*>(payload);
        outside.push_back(tab ? tab->name : "?");
        outside_points.push_back(point);
        return take_outside;
    }
    void close_tab(int32_t index) override { closed.push_back(index); }
    int double_clicks = 0;
    void strip_double_clicked() override { ++double_clicks; }
    std::vector<std::pair<int32_t, bool>> hovers;
    void tab_hover_changed(int32_t index, bool hovered) override { hovers.emplace_back(index, hovered); }
};

// The names the tabs show, in strip order, read from their cells.
std::vector<std::string> tab_names(const tabset_control& t) {
    std::vector<std::string> names;
    for (size_t i = 0; i < t.tab_count(); ++i) {
        const tab_control* tab = t.tab(i);
        const auto* cell = tab ? dynamic_cast<const label_control*>(tab->first_child()) : nullptr;
        names.push_back(cell ? cell->text() : "-");
    }
    return names;
}

// A tab set as the root of a 600 × 60 window at (100, 100); tabs of 100 units without a theme.
class tabset_test : public window_test {
protected:
    // The tabs' labels measure with the test fonts, as the other widget tests do.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    void SetUp() override {
        window_test::SetUp();
        set_animation_clock(&clock);
        source = new fake_tab_source({"a", "b", "c"});
        tabs = make_strip(*source);
        a = open(tabs.get(), 600, 60);
        ASSERT_NE(a, nullptr);
        px_headless_configure_window(a->native_window(), 100, 100, 600, 60);
        pump();
    }
    void TearDown() override {
        tabs = nullptr;
        source = nullptr;
        window_test::TearDown();
        set_animation_clock(nullptr);
    }

    SP<tabset_control> make_strip(fake_tab_source& s) {
        SP<tabset_control> t(new tabset_control(factory.get(), &s));
        t->set_handler(&handler);
        return t;
    }
    // Where tab i lies now, in its strip.
    rect place(size_t i) const { return tabs->tab(i)->bounds(); }
    double centre_x(const tabset_control& t, size_t i) const {
        const rect b = t.tab(i)->bounds();
        return (b.x0 + b.x1) / 2;
    }

    // Pointer input in window A's pixels (their centres are the positions the controls see).
    void press(vec2 p) {
        px_headless_button(a->native_window(), px_button_left, true, {p.x - 0.5, p.y - 0.5});
        pump();
    }
    void move(vec2 p) {
        px_headless_motion(a->native_window(), {p.x - 0.5, p.y - 0.5});
        pump();
    }
    void release(vec2 p) {
        move(p);
        px_headless_button(a->native_window(), px_button_left, false, {p.x - 0.5, p.y - 0.5});
        pump();
    }
    // Picks up tab i by its middle and drags it through the points.
    void drag_tab(size_t i, std::vector<vec2> through) {
        const vec2 start{centre_x(*tabs, i), 20};
        press(start);
        move({start.x + 10, start.y});
        for (const vec2& p : through)
            move(p);
    }

    recording_tab_handler handler;
    SP<fake_tab_source> source;
    SP<tabset_control> tabs;
    window_impl* a = nullptr;
};

TEST_F(tabset_test, a_new_tab_waits_below_the_strip_then_rises_while_the_others_make_room) {
    const rect c_before = place(2);
    const double t0 = animation_time();
    source->insert(1, "new", true);
    ASSERT_EQ(tab_names(*tabs), (std::vector<std::string>{"a", "new", "b", "c"}));
    tab_control& fresh = *tabs->tab(1);
    const double strip = tabs->height();
    // Table of times after the insertion and the new tab's top.
    const std::pair<double, double> rise[] = {
        {0, strip}, {0.1, strip}, {0.2, strip}, {0.275, strip / 2}, {0.35, 0}};
    for (const auto& [t, y] : rise) {
        fresh.advance_animations(t0 + t);
        EXPECT_NEAR(fresh.bounds().y0, y, 1e-9) << "at " << t;
    }
    // "c" slides to its new slot over 0.2 s.
    tab_control& c = *tabs->tab(3);
    const double c_target = tabs->tab_rect(3, 4).bounds.x0;
    ASSERT_NE(c_target, c_before.x0);
    c.advance_animations(t0);
    EXPECT_NEAR(c.bounds().x0, c_before.x0, 1e-9);
    c.advance_animations(t0 + 0.1);
    EXPECT_NEAR(c.bounds().x0, (c_before.x0 + c_target) / 2, 1e-9);
    c.advance_animations(t0 + 0.2);
    EXPECT_NEAR(c.bounds().x0, c_target, 1e-9);
}

TEST_F(tabset_test, a_closed_tab_slides_out_of_the_strip_while_the_others_close_the_gap) {
    const SP<tab_control> leaving = tabs->tab(1);
    const rect c_before = place(2);
    const double t0 = animation_time();
    source->remove(1, true);
    ASSERT_EQ(tab_names(*tabs), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(leaving->owner(), nullptr) << "a leaving tab asks nothing of its set";
    EXPECT_EQ(leaving->index(), -1);
    const double strip = tabs->height();
    leaving->advance_animations(t0 + 0.075);
    EXPECT_NEAR(leaving->bounds().y0, strip / 2, 1e-9);
    leaving->advance_animations(t0 + 0.15);
    EXPECT_NEAR(leaving->bounds().y0, strip, 1e-9);
    pump();
    EXPECT_EQ(leaving->parent(), nullptr) << "gone at the end of its slide";

    tab_control& c = *tabs->tab(1);
    const double c_target = tabs->tab_rect(1, 2).bounds.x0;
    ASSERT_NE(c_target, c_before.x0);
    c.advance_animations(t0 + 0.1);
    EXPECT_NEAR(c.bounds().x0, (c_before.x0 + c_target) / 2, 1e-9);
    c.advance_animations(t0 + 0.2);
    EXPECT_NEAR(c.bounds().x0, c_target, 1e-9);
}

TEST_F(tabset_test, without_animations_tabs_come_and_go_at_once) {
    tabs->animations_enabled = false;
    source->insert(0, "new", true);
    EXPECT_EQ(tabs->tab(0)->bounds().y0, 0);
    EXPECT_TRUE(tabs->tab(0)->animations().empty());
    const SP<tab_control> leaving = tabs->tab(0);
    source->remove(0, true);
    EXPECT_EQ(leaving->parent(), nullptr);
}

TEST_F(tabset_test, tabs_are_marked_beside_the_selected_and_hovered_tab_and_at_the_ends) {
    // Qualified: test files compiled together may have names of their own such as left and right.
    namespace mark = theme_attribute;
    source->select(1);
    // Table: each tab's marks as a text.
    auto marks = [&] {
        std::vector<std::string> out;
        for (size_t i = 0; i < tabs->tab_count(); ++i) {
            const uint64_t bits = tabs->tab(i)->attributes();
            std::string m;
            for (const auto& [bit, name] : {std::pair{mark::left, "L"},
                                            {mark::right, "R"},
                                            {mark::selected, "S"},
                                            {mark::left_of_selected, "<"},
                                            {mark::right_of_selected, ">"},
                                            {mark::left_of_hover, "h<"},
                                            {mark::right_of_hover, "h>"}})
                if (bits & bit)
                    m += name;
            out.push_back(m);
        }
        return out;
    };
    EXPECT_EQ(marks(), (std::vector<std::string>{"L<", "S", "R>"}));
    source->select(2);
    EXPECT_EQ(marks(), (std::vector<std::string>{"L", "<", "RS"}));
    source->insert(3, "d", false);
    EXPECT_EQ(marks(), (std::vector<std::string>{"L", "<", "S", "R>"}));

    // The pointer over tab 1 marks its neighbours and tells the owner.
    px_headless_motion(a->native_window(), {centre_x(*tabs, 1), 20});
    pump();
    EXPECT_EQ(marks(), (std::vector<std::string>{"Lh<", "<", "Sh>", "R>"}));
    ASSERT_FALSE(handler.hovers.empty());
    EXPECT_EQ(handler.hovers.back(), (std::pair<int32_t, bool>{1, true}));
}

TEST_F(tabset_test, closes_and_double_clicks_reach_the_owner) {
    const vec2 on_b{centre_x(*tabs, 1), 20};
    px_headless_button(a->native_window(), px_button_middle, true, on_b);
    px_headless_button(a->native_window(), px_button_middle, false, on_b);
    pump();
    EXPECT_EQ(handler.closed, std::vector<int32_t>{1});
    px_event_t twice = mouse_button_event(a->native_window(), on_b, px_button_left, 2);
    tabs->handle_event(twice);
    EXPECT_EQ(handler.double_clicks, 1);
}

TEST_F(tabset_test, inside_a_scroll_area_a_shown_row_scrolls_its_tab_into_view) {
    const SP<fake_tab_source> many(new fake_tab_source({}));
    for (int i = 0; i < 12; ++i)
        many->names.push_back("t" + std::to_string(i));
    const SP<tabset_control> strip = make_strip(*many);
    const SP<scroll_area_control> area(new scroll_area_control(strip.get(), strip.get()));
    window_impl* w = open(area.get(), 300, 60);
    ASSERT_NE(w, nullptr);
    pump();
    EXPECT_GT(strip->width(), 300) << "the strip is as wide as its tabs";
    const tab_slot last = strip->strip_layout().natural_slot(11);
    strip->show_row(11, false, true);
    for (int step = 0; step < 100; ++step) {
        clock.advance(10);
        w->step_animations(animation_time());
        pump();
    }
    const double offset = area->scroll_offset(true).x;
    EXPECT_GT(offset, 0);
    EXPECT_LE(last.x + last.width, offset + 300) << "the last tab is in view";
}

TEST_F(tabset_test, three_wheel_steps_of_four_tenths_switch_once_and_other_input_drops_the_remainder) {
    tabs->set_mouse_wheel_switch(true);
    px_event_t wheel(px_event_scroll, a->native_window());
    wheel.scroll.wheel_y = 0.4;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(tabs->handle_event(wheel));
    EXPECT_EQ(source->moves, (std::vector<int32_t>{0, 0, 1}));
    tabs->handle_event(wheel); // 0.2 carried: 0.6
    px_event_t other(px_event_mouse_move, a->native_window());
    tabs->handle_event(other);
    tabs->handle_event(wheel);
    tabs->handle_event(wheel);
    EXPECT_EQ(source->moves, (std::vector<int32_t>{0, 0, 1, 0, 0, 0})) << "0.4 + 0.4 after the reset";

    tabs->set_mouse_wheel_switch(false);
    source->moves.clear();
    EXPECT_FALSE(tabs->handle_event(wheel));
    EXPECT_TRUE(source->moves.empty());
}

TEST_F(tabset_test, a_selected_tab_is_shown_even_deep_inside_a_pile) {
    for (int i = 0; i < 17; ++i)
        source->insert(3, "more" + std::to_string(i), false);
    // A 300-unit window onto the strip: the tabs past it pile at its right edge.
    tabs->set_visible_rect({0, 0, 300, 60}, {0, 0, 300, 60});
    pump();
    int32_t hidden = -1;
    for (size_t i = 0; i < tabs->tab_count(); ++i)
        if (!tabs->tab(i)->visible())
            hidden = int32_t(i);
    ASSERT_GE(hidden, 0) << "some tab of the pile is out of sight";
    source->select(hidden);
    pump();
    EXPECT_TRUE(tabs->tab(size_t(hidden))->visible());
    EXPECT_TRUE(tabs->tab(size_t(hidden))->attributes() & theme_attribute::selected);
}

TEST_F(tabset_test, only_this_processs_tab_format_offered_for_moving_is_accepted) {
    const std::string own = std::to_string(getpid()) + "_tabset";
    struct offer {
        std::vector<std::string> formats;
        int32_t flags;
        std::string accepted;
    };
    const offer offers[] = {
        {{own}, 2, own},
        {{"text/plain", own + "/tab"}, 3, own + "/tab"},
        {{own}, 1, ""},                                      // not offered for moving
        {{std::to_string(getpid() + 1) + "_tabset"}, 2, ""}, // another process
        {{own + "x"}, 2, ""},
        {{"text/plain"}, 2, ""},
    };
    for (const offer& o : offers)
        EXPECT_EQ(tabs->accepted_drop_format({0, 0}, o.formats, o.flags), o.accepted) << o.formats[0];
}

TEST_F(tabset_test, dragging_a_tab_along_the_strip_moves_its_row_in_the_source) {
    const double last = centre_x(*tabs, 2);
    drag_tab(0, {{last - 20, 20}, {last + 10, 20}});
    ASSERT_NE(tabs->drag_source(), nullptr);
    EXPECT_EQ(tabs->dragged_tab(), 2) << "the gap follows the pointer to the end";
    release({last + 10, 20});
    EXPECT_EQ(source->names, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(tab_names(*tabs), source->names);
    EXPECT_EQ(tabs->drag_source(), nullptr);
    EXPECT_EQ(tabs->data_source(), tabs->home_source());
    EXPECT_EQ(source->selected, 2);
    EXPECT_FALSE(a->is_dragging());
    // The strip keeps answering the source.
    source->remove(0, false);
    EXPECT_EQ(tab_names(*tabs), (std::vector<std::string>{"c", "a"}));
}

TEST_F(tabset_test, escape_puts_the_dragged_tab_back) {
    drag_tab(1, {{centre_x(*tabs, 2), 20}});
    px_headless_key(a->native_window(), px_key_escape, true, 0);
    pump();
    EXPECT_EQ(source->names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(tab_names(*tabs), source->names);
    EXPECT_EQ(tabs->drag_source(), nullptr);
}

// The owner is asked before the tab leaves: a tab it cannot open elsewhere comes back.
TEST_F(tabset_test, a_tab_dropped_outside_leaves_only_when_the_owner_takes_it) {
    for (const bool taken : {false, true}) {
        handler.take_outside = taken;
        handler.outside.clear();
        handler.outside_points.clear();
        drag_tab(0, {{300, 200}, {900, 700}});
        release({900, 700}); // (1000, 800) on the screen: no window
        ASSERT_EQ(handler.outside, std::vector<std::string>{"a"}) << taken;
        // The tab's origin: the pointer on the screen less where the tab was grabbed.
        EXPECT_NEAR(handler.outside_points[0].y, 800 - 20, 1e-9);
        if (!taken) {
            EXPECT_EQ(source->names, (std::vector<std::string>{"a", "b", "c"}));
        } else {
            EXPECT_EQ(source->names, (std::vector<std::string>{"b", "c"}));
        }
        EXPECT_EQ(tab_names(*tabs), source->names) << taken;
        EXPECT_EQ(tabs->drag_source(), nullptr);
    }
}

TEST_F(tabset_test, a_tab_dragged_into_another_strip_moves_between_the_sources) {
    const SP<fake_tab_source> other(new fake_tab_source({"x", "y"}));
    const SP<tabset_control> b_tabs = make_strip(*other);
    window_impl* b = open(b_tabs.get(), 600, 60);
    ASSERT_NE(b, nullptr);
    px_headless_configure_window(b->native_window(), 100, 300, 600, 60);
    pump();
    // Over B's strip (200 below A's), the dragged tab's left edge (50 left of the pointer, where the
    // tab was grabbed) near y's; then back over A and into B again.
    const double between = b_tabs->tab(1)->bounds().x0 + 50;
    drag_tab(0, {{between, 220}, {between + 5, 220}});
    EXPECT_NE(b_tabs->drag_source(), nullptr);
    EXPECT_EQ(b_tabs->tab_count(), 3u) << "B shows where the tab would land";
    move({300, 20});
    EXPECT_EQ(b_tabs->drag_source(), nullptr) << "leaving B takes its preview away";
    EXPECT_EQ(tab_names(*b_tabs), (std::vector<std::string>{"x", "y"}));
    move({between, 220});
    release({between + 5, 220});
    EXPECT_EQ(other->names, (std::vector<std::string>{"x", "a", "y"}));
    EXPECT_EQ(tab_names(*b_tabs), other->names);
    EXPECT_EQ(source->names, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(tab_names(*tabs), source->names);
    EXPECT_EQ(tabs->drag_source(), nullptr);
    EXPECT_EQ(b_tabs->drag_source(), nullptr);
    EXPECT_TRUE(handler.outside.empty());
}

} // namespace
