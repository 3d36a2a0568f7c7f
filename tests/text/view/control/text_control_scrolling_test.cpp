// The text control inside a scroll area: what it measures, when it asks its parent to measure it
// again, how a rewriting handler runs commands, and the scroll anchor that keeps the top line.
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "ui/controls/commands/command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Counts how often its child asks to be measured again.
struct counting_parent : control {
    // The request stops here: it is counted and no layout follows, so a test sees exactly the
    // requests caused by its own calls.
    void child_measure_changed(control*) override { ++remeasures; }
    int remeasures = 0;
};

// The base fixture is built first, so its view exists when the constructor body makes the control
// over it. The control is then put under the counting parent, since a request to be measured again
// needs a parent to go to.
struct scrolling_fixture : view_fixture {
    SP<counting_parent> parent = make_sp<counting_parent>();
    SP<skyline_text_control> text;
    explicit scrolling_fixture(const std::u32string& content) : view_fixture(content) {
        text = make_sp<skyline_text_control>(view.get(),
                                             text_control_init_data{.parts = &standard_text_control_parts()});
        parent->add_child(text.get());
    }
    double line_height() { return double(view->line_height()); }
};

TEST(text_control_scrolling, measure_follows_the_visible_height_and_scroll_past_end) {
    // The expected height is a function because H and LH depend on the font and are known only
    // once the row's fixture exists. Lambdas without captures convert to this plain pointer type.
    struct row {
        double past_end;
        double visible_height;
        int text_lines;
        // Preferred height as a function of the text height H and the line height LH.
        double (*expected)(double H, double LH);
    };
    // With scroll_past_end above 0 the height is H + past_end * visible - LH, so the last line can
    // move up by that share of the visible height: 0.5 of 400 adds 200, less the one line that
    // stays in view. At a visible height of 0 the sum may fall below zero and is held at 0. With
    // past_end 0 the height is plain H, except that a control without a height asks for 0.
    const row rows[] = {
        {0, 0, 1, [](double, double) { return 0.0; }}, // not given a height yet: asks for none
        {0, 300, 3, [](double H, double) { return H; }},
        {0.5, 400, 62, [](double H, double LH) { return H + 200 - LH; }},
        {0.5, 0, 1, [](double H, double LH) { return std::max(0.0, H - LH); }},
    };
    for (const row& r : rows) {
        scrolling_fixture f(repeated_lines(r.text_lines));
        f.set("scroll_past_end", value(r.past_end));
        f.text->set_visible_rect({0, 0, 500, r.visible_height}, {0, 0, 500, r.visible_height});
        const measure_result m = f.text->measure({500, 500});
        // H is read after measure(), so that both values describe the same layout.
        const double H = f.view->layout_extent().y;
        SCOPED_TRACE(testing::Message() << "past_end " << r.past_end << " visible " << r.visible_height);
        // Text with a real height makes the first row count: its preferred height of 0 then comes
        // from the missing visible height, not from empty text.
        EXPECT_GT(H, 0);
        EXPECT_EQ(m.preferred.y, std::ceil(r.expected(H, f.line_height())));
        EXPECT_EQ(m.minimum.y, std::ceil(f.line_height() + 1)) << "one line at least";
        EXPECT_TRUE(std::isinf(m.maximum.x) && std::isinf(m.maximum.y));
    }
}

TEST(text_control_scrolling, preferred_width_leaves_room_for_the_caret_only_without_wrapping) {
    scrolling_fixture f(U"0123456789\n");
    f.set("word_wrap", value(false));
    const double wide = f.text->measure({1000, 1000}).preferred.x;
    const double extent = f.view->layout_extent().x;
    // Without wrapping two steps of line_step().x are added; at the fixture's step of 8 that is 16
    // beyond the gutter and the text.
    EXPECT_EQ(wide, std::ceil(f.text->gutter_width() + extent + 2 * f.text->line_step().x));
    f.set("word_wrap", value(true));
    // The extent is asked for again instead of reusing the earlier one, because switching the
    // wrapping can change the layout.
    EXPECT_EQ(f.text->measure({1000, 1000}).preferred.x,
              std::ceil(f.text->gutter_width() + f.view->layout_extent().x));
}

TEST(text_control_scrolling, a_width_change_remeasures_only_text_wrapped_at_the_visible_width) {
    for (const bool wrap : {true, false}) {
        scrolling_fixture f(repeated_lines(4));
        f.set("word_wrap", value(wrap));
        // Above 0 this setting makes the visible height part of the preferred height, and the
        // height change at the end would then rightly ask for a new measure.
        f.set("scroll_past_end", value(0.0));
        f.text->set_visible_rect({0, 0, 300, 100}, {0, 0, 300, 100});
        EXPECT_GE(f.parent->remeasures, 1) << "the first size always counts";
        int before = f.parent->remeasures;
        f.text->set_visible_rect({0, 0, 300, 100}, {0, 0, 300, 100});
        EXPECT_EQ(f.parent->remeasures, before) << "nothing changed";
        // Going from 300 to 200 narrows the view in both rounds, as the width check below shows.
        // Only with wrapping can that change the number of rows and so the height the parent has
        // to know.
        f.text->set_visible_rect({0, 0, 200, 100}, {0, 0, 200, 100});
        if (wrap)
            EXPECT_GT(f.parent->remeasures, before) << "the wrapped text is laid out again";
        else
            EXPECT_EQ(f.parent->remeasures, before);
        EXPECT_EQ(double(f.view->view_width()), 200 - f.text->gutter_width());
        before = f.parent->remeasures;
        f.text->set_visible_rect({0, 0, 200, 150}, {0, 0, 200, 150});
        EXPECT_EQ(f.parent->remeasures, before) << "a height change without scroll_past_end";
    }
}

TEST(text_control_scrolling, the_face_answers_from_the_views_settings) {
    scrolling_fixture f(U"x\n");
    f.set("scroll_past_end", value(0.25));
    EXPECT_EQ(f.text->line_step(), (vec2{8, f.line_height()}));
    // The vertical part is 1 - scroll_past_end, here 1 - 0.25 = 0.75.
    EXPECT_EQ(f.text->overscroll_after(), (vec2{1, 0.75}));
    EXPECT_TRUE(f.text->keeps_overscroll());
    f.set("word_wrap", value(true));
    EXPECT_FALSE(f.text->scrolls_horizontally());
    f.set("word_wrap", value(false));
    EXPECT_TRUE(f.text->scrolls_horizontally());
    f.set("scroll_past_end", value(0.0));
    EXPECT_FALSE(f.text->keeps_overscroll());
    rgba8 background;
    EXPECT_TRUE(f.text->background_color(background));
    EXPECT_EQ(background, f.view->settings_record.globals.background.to_rgba8());
    // The colour is written straight into the view's record with no notification, so the answer
    // has to be worked out from the record at the time of the call. Blue at 0.6 is enough for
    // light; at 0.4 no channel reaches 0.5.
    f.view->settings_record.globals.background = color{0.2f, 0.2f, 0.6f, 1};
    EXPECT_TRUE(f.text->has_light_background()) << "one channel at 0.5 or more is light";
    f.view->settings_record.globals.background = color{0.2f, 0.2f, 0.4f, 1};
    EXPECT_FALSE(f.text->has_light_background());
}

TEST(text_control_scrolling, the_scroll_anchor_keeps_the_top_line_when_text_above_changes) {
    scrolling_fixture f(repeated_lines(20));
    const double LH = f.line_height();
    // The extra 3 puts the top edge inside a line. The anchor has to keep that remainder as well
    // as the line, so two lines inserted above turn 5 * LH + 3 into 7 * LH + 3.
    f.text->set_scroll_position({0, 5 * LH + 3});
    EXPECT_EQ(f.text->scroll_position(), (vec2{0, 5 * LH + 3}));
    f.insert(0, U"new\nnew\n");
    EXPECT_EQ(f.text->scroll_position(), (vec2{0, 7 * LH + 3}));
    // Without the anchor region the remembered point is answered.
    f.view->selection()->keyed_regions().erase(region_key("scroll_position"));
    EXPECT_EQ(f.text->scroll_position(), (vec2{0, 5 * LH + 3}));
}

// Runs "a", "b" and "c" and rewrites them by a table.
struct rewriting_handler : skyline_text_control::handler {
    // ran belongs to the test and is shared with the commands, which add their name when they run.
    // told is filled by the handler's own notice, so the two lists can be compared.
    std::vector<std::string>& ran;
    std::vector<std::pair<std::string, std::string>> rewrites;
    std::vector<std::string> told;
    explicit rewriting_handler(std::vector<std::string>& r) : ran(r) {}
    void add_commands(std::vector<std::unique_ptr<command>>& list) override {
        struct named : command {
            std::string n;
            std::vector<std::string>& ran;
            named(std::string name, std::vector<std::string>& r) : n(std::move(name)), ran(r) {}
            const char* name() const override { return n.c_str(); }
            void run(const value&) override { ran.push_back(n); }
        };
        for (const char* n : {"a", "b", "c"})
            list.push_back(std::make_unique<named>(n, ran));
    }
    // The first matching entry wins, and the arguments are replaced by an empty value. An empty
    // name in the answer means that the command stays as it is.
    std::pair<std::string, value> rewrite_command(const std::string& name, const value&) override {
        for (const auto& [from, to] : rewrites)
            if (from == name)
                return {to, value()};
        return {};
    }
    void command_ran(const std::string& name, const value&) override { told.push_back(name); }
};

TEST(text_control_scrolling, commands_are_rewritten_until_a_cycle_stops_them) {
    scrolling_fixture f(U"x");
    std::vector<std::string> ran;
    auto* h = new rewriting_handler(ran);
    f.text->assign_handler(h);

    // The table is read at each rewrite, so it can be changed while the handler is in place. Here
    // "a" becomes "b", which has no entry and runs; the notice names "b", not the command that was
    // asked for.
    h->rewrites = {{"a", "b"}};
    EXPECT_TRUE(f.text->run_command("a", value(), {}));
    EXPECT_EQ(ran, (std::vector<std::string>{"b"}));
    EXPECT_EQ(h->told, (std::vector<std::string>{"b"}));

    ran.clear();
    h->told.clear();
    // "a" leads to "b" and back to "a". The control has to notice the repeated name, or the
    // rewriting would never end. It gives up before a command runs, so both lists stay empty.
    h->rewrites = {{"a", "b"}, {"b", "a"}};
    EXPECT_TRUE(f.text->run_command("a", value(), {})) << "a cycle answers true";
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(h->told.empty());

    // "c" exists but is rewritten to an unknown name. The false answer shows that the control does
    // not fall back to the command it was first given.
    h->rewrites = {{"c", "missing"}};
    EXPECT_FALSE(f.text->run_command("c", value(), {}));
    EXPECT_FALSE(f.text->run_command("missing", value(), {}));
    EXPECT_TRUE(ran.empty());
}

} // namespace
