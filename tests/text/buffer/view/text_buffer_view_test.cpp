// TextBufferView on the grid layout: ids, font sizes, shared layouts, widths and the gutter, the
// scroll rules that decide animation, and settings re-applied on change.
#include "text/buffer/support/view_fixture.h"
#include "text/syntax/schemes/selector_styler.h"

#include <gtest/gtest.h>

// Runs views on a fixture whose grid layout has cells 8 wide and 16 high, so that widths,
// positions and scroll limits can be worked out by hand. Settings go in through the fixture, the
// view turns them into fonts, wrap widths, gutter and scroll rules, and the tests read back the
// view's answers or what it asked of its layout. Views with the same selection, settings and width
// can share one layout, so two tests count the layouts made.
TEST(text_buffer_view, views_are_numbered_in_the_order_they_are_made) {
    view_fixture f;
    SP<TextBufferView> second = f.make_view();
    EXPECT_GE(f.view->view_id, 1);
    EXPECT_EQ(second->view_id, f.view->view_id + 1);
}

TEST(text_buffer_view, font_settings_give_the_face_and_pixel_size) {
    struct row {
        value size;
        float pixels;
    };
    // 12 becomes 16, a factor of 4/3. By that factor 1 and 200 would give about 1 and 267, so the
    // expected 3 and 171 show that small and large sizes are held within limits. A null size
    // leaves the setting unset and gives the default.
    for (const row& r : {row{value(), 13}, row{value(1), 3}, row{value(200), 171}, row{value(12.0), 16}}) {
        view_fixture f;
        if (!r.size.is_null())
            f.set("font_size", r.size);
        EXPECT_EQ(f.view->font_settings(), (std::pair<std::string, float>{"Consolas", r.pixels}));
    }
}

TEST(text_buffer_view, equal_views_share_a_layout_and_folds_rebuild_the_views_of_their_selection) {
    view_fixture f(U"one\ntwo\nthree\n");
    SP<TextBufferView> twin = f.make_view(nullptr, f.view->selection());
    EXPECT_EQ(twin->renderer(), f.view->renderer());
    const int made = f.layouts.made;

    // Another selection means other fold data, another width another layout.
    SP<TextBufferView> apart = f.make_view();
    EXPECT_NE(apart->renderer(), f.view->renderer());
    SP<settings> narrow = make_sp<settings>();
    narrow->set("wrap_width", value(10));
    SP<TextBufferView> wrapped = f.make_view(narrow, f.view->selection());
    EXPECT_NE(wrapped->renderer(), f.view->renderer());

    int main_layouts = 0, twin_layouts = 0, apart_layouts = 0;
    f.view->add_layout_callback(&main_layouts, [&] { ++main_layouts; });
    twin->add_layout_callback(&twin_layouts, [&] { ++twin_layouts; });
    apart->add_layout_callback(&apart_layouts, [&] { ++apart_layouts; });
    const int before_fold = f.layouts.made;
    text_region r = make_region(1, 3);
    // Folding through the twin reaches the first view too, since the folds belong to the selection
    // they share; apart has its own and hears nothing.
    ASSERT_TRUE(twin->fold(r));
    EXPECT_EQ(main_layouts, 1);
    EXPECT_EQ(twin_layouts, 1);
    EXPECT_EQ(apart_layouts, 0);
    // One new layout for the twins, one for the wrapped view; the others keep theirs.
    EXPECT_EQ(f.layouts.made, before_fold + 2);
    EXPECT_EQ(twin->renderer(), f.view->renderer());
    EXPECT_EQ(f.layout(f.view)->request.folds, f.view->selection()->folds());
    EXPECT_GT(made, 0);

    // Changing the view width rebuilds only when wrapping depends on it.
    const int before_width = f.layouts.made;
    // The twin has no wrap_width, so its layout follows the view's width and it parts from the
    // first view, whose width is unchanged.
    twin->set_view_width(300);
    EXPECT_EQ(f.layouts.made, before_width + 1);
    EXPECT_NE(twin->renderer(), f.view->renderer());
    wrapped->set_view_width(400);
    EXPECT_EQ(f.layouts.made, before_width + 1);
}

TEST(text_buffer_view, layout_width_follows_the_wrap_width_style) {
    // 8-pixel cells: 80 characters wrap at 641 pixels; the newline's advance (8) comes off.
    struct row {
        const char* style;
        float view_width;
        float layout_width;
    };
    // "min" takes the smaller of the view width and 641, "max" the larger: 400 under "min" gives
    // 400 - 8 = 392, 900 under "max" gives 900 - 8 = 892. With "plain" the wrap width decides, and
    // the result is 641 - 8 = 633.
    for (const row& r : {row{"min", 400, 392}, row{"min", 900, 633}, row{"max", 400, 633},
                         row{"max", 900, 892}, row{"plain", 400, 633}}) {
        view_fixture f;
        f.set("wrap_width", value(80));
        f.set("wrap_width_style", value(r.style));
        f.view->set_view_width(r.view_width);
        EXPECT_EQ(f.view->layout_width(), r.layout_width) << r.style << " " << r.view_width;
        EXPECT_EQ(f.layout(f.view)->request.width, r.layout_width) << r.style << " " << r.view_width;
    }
    view_fixture unwrapped;
    unwrapped.view->set_view_width(500);
    EXPECT_EQ(unwrapped.view->layout_width(), 492);
}

TEST(text_buffer_view, scrolls_of_a_line_or_less_from_rest_are_not_animated) {
    view_fixture f;
    std::vector<std::pair<vec2, bool>> calls;
    f.view->scroll_handler = [&](vec2 p, bool animate) { calls.emplace_back(p, animate); };
    f.view->set_viewport_position({0, 17}, true); // row 16 + 1
    // Puts the view at rest at 17. The next call goes 35 - 17 = 18, one more than the first
    // scroll's 17, and so is animated.
    f.view->displayed_position = f.view->target_position;
    f.view->set_viewport_position({0, 35}, true); // 18 away
    f.view->set_viewport_position({0, 36}, true); // not at rest: animated however near
    f.view->set_viewport_position({0, 36}, true); // unchanged: no call
    f.view->set_viewport_y(10.7, true);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_FALSE(calls[0].second);
    EXPECT_TRUE(calls[1].second);
    EXPECT_TRUE(calls[2].second);
    EXPECT_EQ(calls[3].first, (vec2{0, 10}));
    EXPECT_EQ(f.view->target_position, (vec2{0, 10}));
}

TEST(text_buffer_view, scroll_limit_and_overflow) {
    // Ten lines of 20 characters: extent 160 x 160 on the grid; viewport 100 x 64.
    std::u32string text;
    // The last line has no newline, which would add an empty eleventh row and make the text 176
    // high.
    for (int i = 0; i < 10; ++i)
        text += U"abcdefghijklmnopqrst" + std::u32string(i < 9 ? U"\n" : U"");
    struct row {
        value past_end;
        vec2 limit;
    };
    // Downwards, false stops at 160 - 64 = 96, the end of the text. The other values add a share
    // of the viewport less one row: true gives 96 + 64 - 16 = 144, 0.5 gives 96 + 32 - 16 = 112.
    // Sideways the limit is 16 pixels beyond 160 - 100 = 60 in all three rows.
    for (const row& r :
         {row{value(true), {76, 144}}, row{value(false), {76, 96}}, row{value(0.5), {76, 112}}}) {
        view_fixture f(text);
        f.set("scroll_past_end", r.past_end);
        f.view->viewport_size = {100, 64};
        EXPECT_EQ(f.view->scroll_limit(), r.limit);
        EXPECT_EQ(f.view->text_overflow(), (vec2{76, 96}));
    }
    view_fixture small(U"x");
    small.view->viewport_size = {500, 500};
    EXPECT_EQ(small.view->scroll_limit(), (vec2{0, 0}));
}

TEST(text_buffer_view, gutter_width) {
    // Line numbers of a 12-line buffer on the grid: (2 digits + 2) x 8 = 32; margin 4 by default.
    struct row {
        bool gutter, line_numbers, fold_buttons;
        value mini_diff;
        float width;
    };
    // On top of the margin of 4, fold buttons take 13 in place of 1, and a mini_diff of true or
    // "auto" takes 4. With the gutter off the other settings add nothing and the margin is all
    // that is left.
    const std::vector<row> rows = {
        {false, true, true, value(true), 4},           {true, false, false, value(false), 4 + 1},
        {true, true, false, value(false), 32 + 4 + 1}, {true, true, true, value(false), 32 + 4 + 13},
        {true, false, true, value(true), 4 + 4 + 13},  {true, false, true, value("auto"), 4 + 4 + 13},
    };
    for (const row& r : rows) {
        view_fixture f(std::u32string(11, U'\n'));
        f.values->set("gutter", value(r.gutter));
        f.values->set("line_numbers", value(r.line_numbers));
        f.values->set("fold_buttons", value(r.fold_buttons));
        f.values->set("mini_diff", r.mini_diff);
        f.values->notify_changed();
        EXPECT_EQ(f.view->gutter_width(), r.width)
            << r.gutter << r.line_numbers << r.fold_buttons << " " << f.view->mark_width();
    }
}

TEST(text_buffer_view, applying_settings_refreshes_later_and_word_wrap_returns_to_the_left) {
    view_fixture f;
    f.set("word_wrap", value(false));
    int refreshed = 0;
    f.view->add_refresh_callback(&refreshed, [&] { ++refreshed; });
    f.view->target_position = {40, 32};
    f.view->applyOptions(true);
    EXPECT_EQ(refreshed, 0);
    std::vector<queue_entry> due;
    int64_t next_due = 0;
    // The refresh waits in the queue until the test takes it out and runs it, so the count is 0
    // before and 1 after.
    f.queue.take_due(due, next_due);
    for (auto& item : due)
        item.item->run();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(f.view->target_position, (vec2{40, 32}));
    f.set("word_wrap", value(true));
    // Wrapped text needs no sideways scrolling: x goes from 40 to 0 while y stays.
    EXPECT_EQ(f.view->target_position, (vec2{0, 32}));

    // A detached settings object no longer reaches the view.
    f.view->options(nullptr, false);
    f.set("word_wrap", value(false));
    EXPECT_TRUE(f.view->settings_record.layout.word_wrap);
}

TEST(text_buffer_view, point_in_selection_and_text_points) {
    view_fixture f(U"abc\ndef");
    EXPECT_FALSE(f.view->point_in_selection({8, 0}));
    f.view->selection()->regions() = region_set_from_region(make_region(1, 6));
    // Row 1 begins at offset 4, so x = 16 is two cells on, at 6; the end of the region still
    // counts as inside.
    EXPECT_TRUE(f.view->point_in_selection({16, 16}));  // position 6
    EXPECT_FALSE(f.view->point_in_selection({24, 16})); // position 7
    EXPECT_EQ(f.view->text_to_layout(5), (vec2{8, 16}));
    EXPECT_EQ(f.view->layout_to_text_upward({8, 0}), 1);
    EXPECT_EQ(f.layout(f.view)->last_mode, hit_mode::upward);
    f.view->zoom = 2;
    // The window point is multiplied by the zoom: {4, 8} becomes {8, 16}, one cell into row 1,
    // which is offset 5.
    EXPECT_EQ(f.view->window_to_text({4, 8}), 5);
}

TEST(text_buffer_view, style_for_scope_reads_the_view_scheme_through_the_syntax_paths) {
    view_fixture f(U"text");
    EXPECT_EQ(f.view->style_for_scope("string.quoted"), nullptr) << "no styler yet";
    SP<SelectorStyler> scheme = make_sp<SelectorStyler>();
    rule_style red;
    red.foreground = color{1, 0, 0, 1};
    scheme->add_rule("string", red);
    f.view->styler = make_sp<Styler>(scheme);
    const scope_style* style = f.view->style_for_scope("source.test  string.quoted");
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->foreground.r, 1);
    EXPECT_EQ(style->foreground.g, 0);
    // Extra blanks in the path make no difference: the very same style object comes back.
    EXPECT_EQ(f.view->style_for_scope("source.test string.quoted "), style);
    EXPECT_NE(f.view->style_for_scope("source.test"), style);
}

namespace {

// Knows one path and gives null for others, which stands for a syntax that cannot be loaded.
struct named_syntaxes : view_syntax_source {
    SP<Syntax> markup;
    std::string scope_for_path(const std::string&) override { return "text.markup"; }
    SP<Syntax> get_syntax(const std::string& path) override { return path == "Markup" ? markup : nullptr; }
};

} // namespace

TEST(text_buffer_view, the_syntax_setting_loads_the_syntax_unless_the_owner_fixed_it) {
    view_fixture f;
    named_syntaxes syntaxes;
    syntaxes.markup = make_sp<Syntax>(&f.loader);
    f.services.syntaxes = &syntaxes;
    SP<settings> values = make_sp<settings>();
    values->set("syntax", value("Markup"));

    // Set before the view is made, because making a view already applies its settings, the syntax
    // among them.
    f.buffer->syntax_locked = true;
    SP<TextBufferView> locked = f.make_view(values);
    EXPECT_EQ(f.buffer->storage().syntax(), f.syntax);
    f.buffer->syntax_locked = false;
    SP<TextBufferView> view = f.make_view(values);
    EXPECT_EQ(f.buffer->storage().syntax(), syntaxes.markup);
    values->set("syntax", value("Missing"));
    values->notify_changed();
    EXPECT_EQ(f.buffer->storage().syntax(), syntaxes.markup);
}

TEST(text_buffer_view, extents_visible_text_and_centred_text) {
    // Three lines, the longest 12 characters: 96 x 48 on the grid.
    view_fixture f(U"short\nthe longest!\nmid");
    EXPECT_EQ(f.view->layout_extent(), (vec2{96, 48}));
    const int made = f.layouts.made;
    EXPECT_EQ(f.view->layout_extent_for_width(f.view->view_width()), (vec2{96, 48}));
    EXPECT_EQ(f.layouts.made, made);
    EXPECT_EQ(f.view->layout_extent_for_width(300), (vec2{96, 48}));
    EXPECT_EQ(f.layouts.made, made + 1) << "another width is measured on a temporary layout";
    f.set("wrap_width", value(20));
    const int wrapped = f.layouts.made;
    f.view->layout_extent_for_width(300);
    EXPECT_EQ(f.layouts.made, wrapped) << "a fixed wrap width does not depend on the view's";

    f.view->viewport_size = {40, 16};
    f.view->displayed_position = {0, 16};
    EXPECT_EQ(f.view->visible_rect(), (rect{0, 16, 40, 32}));
    const text_region rows = f.view->visible_text_region();
    // The middle row holds offsets 6 to 18; the whole row counts although the viewport shows 40 of
    // its 96 pixels.
    EXPECT_EQ(rows.a, 6);
    EXPECT_EQ(rows.b, 18);
    // The bottom-right corner lies on the next row's top edge, at the end of "mid".
    const text_region corners = f.view->visible_region();
    EXPECT_EQ(corners.a, 6);
    EXPECT_EQ(corners.b, 22);

    struct row {
        bool centred, word_wrap;
        rect expected;
    };
    // Text 96 wide (88 once the newline's advance comes off a wrapped width) in a rect 300 wide.
    for (const row& r : {row{false, false, {10, 0, 300, 50}}, row{true, false, {10 + 97, 0, 300, 50}},
                         row{true, true, {10 + 101, 0, 300, 50}}}) {
        view_fixture g(U"short\nthe longest!\nmid");
        g.set("draw_centered", value(r.centred));
        g.set("word_wrap", value(r.word_wrap));
        // The left offset of 10 comes off the width first, then half of the rest goes before the
        // text: (300 - 10 - 96) / 2 = 97, and with wrapping (300 - 10 - 88) / 2 = 101. The right
        // edge stays at 300.
        EXPECT_EQ(centred_text_rect(*g.view, 10, rect{0, 0, 300, 50}), r.expected)
            << r.centred << r.word_wrap;
    }
}
