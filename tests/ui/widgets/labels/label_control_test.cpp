// Labels with the DejaVu faces: what shadows, italics and empty texts add to the measure, the fade
// range, the opacity clamp, the drawing calls, and when a change relayouts.
#include "ui/widgets/labels/label_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/font/font_lookup.h"
#include "render/support/recording_render_context.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/support/ui_scale_guard.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

using label_control_test = widget_font_test;

// Exercises a label through its public calls and compares what comes back: measured sizes, the
// fade range, recorded drawing calls, and the notices that reach a window and a parent. Most tests
// build a label here, change fonts, offsets or properties, then measure or draw it. Fading and
// drawing depend on the width given by set_bounds, so bounds are set before those results are
// read. Sizes are compared with those of a plain label or with the width shaped by the label's own
// font, so no glyph width is written into the tests.
SP<label_control> label(const std::string& text) {
    return SP<label_control>(new label_control(text));
}

// The room of 1000 by 1000 is far more than these short texts need, so the preferred size is not
// limited by the space offered.
vec2 preferred(label_control& l) {
    return l.measure({1000, 1000}).preferred;
}

// The width the label's own font gives the text, before any rounding.
float shaped_width(label_control& l) {
    // Kept unrounded so that callers apply the rounding themselves and can check where an
    // allowance enters. The label must have a usable font, because both pointers are followed
    // unchecked.
    return l.font().font()->font->shape_utf8(l.text().data(), l.text().size())->width;
}

TEST_F(label_control_test, shadows_take_room_only_beyond_one_unit_to_the_right_and_below) {
    const SP<label_control> plain = label("Label");
    const vec2 base = preferred(*plain);
    EXPECT_GT(base.x, 0);
    EXPECT_GT(base.y, 0);
    struct row {
        vec2 offset;
        vec2 extra;
    } rows[] = {{{0, 1}, {0, 0}}, {{1, 1}, {0, 0}}, {{2, 3}, {1, 2}}, {{3, 0}, {2, 0}}, {{-2, -3}, {0, 0}}};
    // Each axis adds max(offset - 1, 0) on its own: an offset of {2, 3} gives {1, 2}, while {1, 1}
    // and the negative {-2, -3} give nothing. One unit of shadow therefore fits in the size of the
    // plain label.
    for (const row& r : rows) {
        const SP<label_control> l = label("Label");
        l->set_shadow_offset(r.offset);
        const measure_result m = l->measure({1000, 1000});
        EXPECT_EQ(m.preferred.x, base.x + r.extra.x) << r.offset.x << "," << r.offset.y;
        EXPECT_EQ(m.preferred.y, base.y + r.extra.y) << r.offset.x << "," << r.offset.y;
        // The shadow's room must be in the limits too. Otherwise a parent could squeeze the label
        // below its preferred width or stretch it past its preferred height.
        EXPECT_EQ(m.minimum.x, m.preferred.x);
        EXPECT_EQ(m.maximum.y, m.preferred.y);
    }
    // An empty label keeps the line height, shadow or not, and never grows wide.
    const SP<label_control> empty = label("");
    // On a label with text this offset would add 3 to the width. With y at 0 the height can be
    // compared directly with that of the plain label.
    empty->set_shadow_offset({4, 0});
    EXPECT_EQ(preferred(*empty).x, 0);
    EXPECT_EQ(preferred(*empty).y, base.y);
}

TEST_F(label_control_test, italic_text_gets_the_rounded_ui_scale_as_allowance) {
    // std::round takes halves away from zero, so the scales 1, 1.5 and 2 give allowances of 1, 2
    // and 2. The middle scale is the one that tells rounding from plain scaling.
    for (double scale : {1.0, 1.5, 2.0}) {
        const ui_scale_guard guard(scale);
        const SP<label_control> upright = label("Italic");
        EXPECT_EQ(preferred(*upright).x, std::ceil(shaped_width(*upright)));
        const SP<label_control> slanted = label("Italic");
        slanted->font().set_italic(true);
        // The expected width is shaped with the slanted label's own font, as the italic face may
        // have other advances than the upright one. The allowance comes on top of that.
        EXPECT_EQ(preferred(*slanted).x, std::ceil(shaped_width(*slanted) + std::round(scale))) << scale;
    }
}

TEST_F(label_control_test, the_fade_ends_at_the_edge_of_text_that_does_not_fit) {
    const SP<label_control> l = label("A label wider than its room");
    const double full = preferred(*l).x;
    // At 20 units the text does not fit, yet the range stays at -1 because fading is a separate
    // switch that starts off.
    l->set_bounds({0, 0, 20, 14});
    EXPECT_EQ(l->fade_range().x, -1) << "not faded";
    l->set_faded(true);
    struct row {
        double width;
        vec2 range;
    } rows[] = {
        {full, {-1, -1}},
        {full - 0.00005, {-1, -1}},
        {40, {32, 40}},
        // Never left of the 5 units kept at construction.
        {10, {5, 10}},
    };
    // The same label is resized for each row, so the range has to follow the current width. The
    // fade covers the last 8 units: width 40 gives 32 to 40. At width 10 the start would be 2 and
    // is raised to 5. A shortfall of 0.00005 still counts as fitting, which keeps rounding noise
    // from switching the fade on.
    for (const row& r : rows) {
        l->set_bounds({0, 0, r.width, 14});
        EXPECT_EQ(l->fade_range().x, r.range.x) << r.width;
        EXPECT_EQ(l->fade_range().y, r.range.y) << r.width;
    }
}

TEST_F(label_control_test, draws_the_shadow_first_with_both_colours_faded_by_the_opacity) {
    const SP<label_control> l = label("Hi");
    l->set_bounds({0, 0, 100, 20});
    // The array is red, green, blue, alpha, while the recorded colour is a packed number with
    // alpha in the highest byte and red in the lowest, so opaque red at half opacity reads
    // 800000ff.
    set_property(*l, "fg", value(value::array{value(255), value(0), value(0), value(255)}));
    set_property(*l, "shadow_color", value(value::array{value(0), value(0), value(0), value(128)}));
    set_property(*l, "shadow_offset", value(value::array{value(1), value(2)}));
    set_property(*l, "opacity", value(0.5));
    test_support::recording_render_context context;
    l->draw(context, l->local_rect());
    const auto calls = context.calls_of("draw_glyphs");
    ASSERT_EQ(calls.size(), 2u);
    // The recorded arguments begin with the drawing origin, which ends at the first space. The
    // shadow's origin is its offset, and the text drawn after it stays at (0,0).
    EXPECT_EQ(calls[0].arguments.substr(0, calls[0].arguments.find(' ', 0)), "(1,2)");
    // Opacity multiplies the alpha the colour already has: 128 * 0.5 = 64, which is 40 in hex. For
    // the text 255 * 0.5 = 127.5 becomes 80 in hex.
    EXPECT_NE(calls[0].arguments.find("color=40000000"), std::string::npos) << calls[0].arguments;
    EXPECT_NE(calls[0].arguments.find("suppress"), std::string::npos);
    EXPECT_EQ(calls[1].arguments.substr(0, calls[1].arguments.find(' ', 0)), "(0,0)");
    EXPECT_NE(calls[1].arguments.find("color=800000ff"), std::string::npos) << calls[1].arguments;
    EXPECT_EQ(calls[1].arguments.find("suppress"), std::string::npos);
}

TEST_F(label_control_test, a_faded_shadow_fades_where_the_text_does) {
    const SP<label_control> l = label("A label wider than its room");
    l->set_shadow_offset({2, 1});
    l->set_faded(true);
    l->set_bounds({0, 0, 40, 20});
    test_support::recording_render_context context;
    l->draw(context, l->local_rect());
    const auto calls = context.calls_of("draw_glyphs_faded");
    ASSERT_EQ(calls.size(), 2u);
    // The range is relative to the origin of each call. The shadow starts 2 units to the right, so
    // 30-38 there covers the same place as 32-40 for the text; passing the text's range unchanged
    // would let the shadow show beyond the text's fade.
    EXPECT_NE(calls[0].arguments.find("fade=30-38"), std::string::npos) << calls[0].arguments;
    EXPECT_NE(calls[1].arguments.find("fade=32-40"), std::string::npos) << calls[1].arguments;
}

TEST_F(label_control_test, opacity_is_clamped_and_zero_hides_the_label_but_keeps_its_size) {
    const SP<label_control> l = label("Hidden");
    const vec2 size = preferred(*l);
    set_property(*l, "opacity", value(1.5));
    EXPECT_EQ(l->opacity(), 1.0f);
    set_property(*l, "opacity", value(-0.5));
    EXPECT_EQ(l->opacity(), 0.0f);
    test_support::recording_render_context context;
    l->set_bounds({0, 0, 100, 20});
    l->draw(context, l->local_rect());
    // The whole record must be empty, not just the glyph calls, so a label at opacity 0 leaves the
    // context untouched.
    EXPECT_TRUE(context.calls().empty());
    // Hiding must not change the measure, or the controls around the label would move when it
    // fades out.
    EXPECT_EQ(preferred(*l).x, size.x);
    EXPECT_EQ(preferred(*l).y, size.y);
}

TEST_F(label_control_test, only_a_different_text_or_font_relayouts) {
    fake_window w;
    const SP<counting_parent> root(new counting_parent);
    root->set_bounds({0, 0, 200, 50});
    w.set_root_control(root.get());
    const SP<label_control> l = label("Same");
    root->add_child(l.get());
    l->set_bounds({0, 0, 100, 20});
    const double before = preferred(*l).x;
    // Attaching the label and giving it bounds can leave records of their own. Both counters are
    // cleared so that what follows is due to set_text alone.
    w.clear_records();
    root->measure_changes = 0;
    l->set_text("Same");
    EXPECT_TRUE(w.invalidated.empty());
    EXPECT_EQ(root->measure_changes, 0);
    l->set_text("Different and longer");
    EXPECT_FALSE(w.invalidated.empty());
    EXPECT_EQ(root->measure_changes, 1);
    EXPECT_GT(preferred(*l).x, before);

    // The theme's option word reaches the font once; applying it again changes nothing.
    const SP<font_theme> theme(new font_theme(int32_t(font_option::gray_antialias), 11));
    root->measure_changes = 0;
    root->set_theme(theme.get());
    // The count covers set_theme and this explicit call together, so the two may cause one notice
    // between them and not one each.
    l->on_theme_properties_applied();
    EXPECT_EQ(root->measure_changes, 1);
    EXPECT_TRUE(l->font().flags() & font_option::gray_antialias);
    // The flag is checked in the label's font settings and again in the font resolved from them,
    // since the second is what shapes and draws the text.
    EXPECT_TRUE(l->font().font()->flags & font_option::gray_antialias);
}

TEST_F(label_control_test, rem_sizes_take_the_labels_base_then_the_themes_then_eleven) {
    const SP<label_control> l = label("rem");
    // The true marks the size as relative, so 1.5 multiplies a base: 1.5 * 11 = 16.5 without a
    // theme, 1.5 * 14 = 21 with the theme's size and 1.5 * 10 = 15 with the label's own base.
    l->font().set_size(font_size_t{1.5f, true});
    EXPECT_EQ(l->font().resolved_size(), 16.5f);
    const SP<font_theme> theme(new font_theme(-1, 14));
    l->set_theme(theme.get());
    // Resolving again is requested by hand, so the check does not rely on set_theme or
    // set_base_font_size dropping a size that was resolved earlier.
    l->font().invalidate();
    EXPECT_EQ(l->font().resolved_size(), 21.0f);
    EXPECT_TRUE(theme->font_size_read());
    l->set_base_font_size(10);
    l->font().invalidate();
    EXPECT_EQ(l->font().resolved_size(), 15.0f);
}

TEST_F(label_control_test, the_tool_tip_is_built_from_the_labels_text_and_theme) {
    const SP<label_control> l = label("x");
    EXPECT_FALSE(l->has_tool_tip({0, 0}));
    l->set_tool_tip("Tip");
    EXPECT_TRUE(l->has_tool_tip({0, 0}));
    rect anchor;
    const SP<control> tip = l->create_tool_tip({0, 0}, anchor);
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(tip->first_child(), nullptr);
    // The cast is unchecked and holds only while the first child of a one-line tip is a label. The
    // null checks above stop the test before it follows a missing tip or child.
    EXPECT_EQ(static_cast<label_control*>(tip->first_child())->text(), "Tip");
}

TEST_F(label_control_test, registers_its_properties_in_order_with_the_font_entries_first) {
    const control_class_info& record = label_control::class_record();
    EXPECT_EQ(record.name(), "label_control");
    const char* names[] = {"font.face", "font.size",    "font.bold",     "font.italic", "fg",
                           "color",     "shadow_color", "shadow_offset", "opacity",     "faded"};
    // The position in the list is the expected index, so inserting or moving a property shifts the
    // later ones. Derived labels number their own properties from the index of "faded" plus 1.
    for (uint32_t i = 0; i < 10; ++i) {
        const property* p = find_property(record, names[i]);
        ASSERT_NE(p, nullptr) << names[i];
        EXPECT_EQ(p->index, i) << names[i];
    }
    const SP<label_control> l = label("x");
    set_property(*l, "color", value(value::array{value(1), value(2), value(3), value(4)}));
    // "color" writes the same field as "fg". The four distinct values show the byte order: 1, the
    // red, ends up lowest and 4, the alpha, highest.
    EXPECT_EQ(l->fg().value, 0x04030201u);
    set_property(*l, "font.bold", value(true));
    EXPECT_TRUE(l->font().bold());
}

} // namespace
