// Filter labels with the DejaVu faces: bold matched characters in their own colour, what counts in
// the width, positions past 192, blending, relayout requests, and file names that are not UTF-8.
#include "ui/widgets/filter/filter_label_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/support/recording_render_context.h"
#include "render/text/font_glyph_cache.h"
#include "ui/widgets/support/widget_test_support.h"

namespace {

using filter_label_control_test = widget_font_test;

// The colours differ so that each recorded glyph draw can be counted under one of them. The
// highest byte is alpha and the lowest is red.
constexpr rgba8 text_colour{0xFF102030};
constexpr rgba8 match_colour{0xFF0000F0};

// rgba8 as the recording context prints it.
std::string colour_text(rgba8 c) {
    // Room for "color=" (6), eight hex digits and the closing null, 15 in all.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "color=%08x", c.value);
    return buffer;
}

// The marks are set before the text, so the checks rely on set_text leaving them in place.
SP<filter_label_control> label_with(const std::string& text, std::initializer_list<size_t> matched) {
    SP<filter_label_control> l(new filter_label_control(false, false));
    l->set_fg(text_colour);
    l->set_match_fg(match_colour);
    for (size_t i : matched)
        l->matches.set(i);
    l->set_text(text);
    return l;
}

// How many glyph draws used each colour.
std::pair<size_t, size_t> draws_by_colour(filter_label_control& l) {
    test_support::recording_render_context context;
    l.draw(context, l.local_rect());
    size_t plain = 0, matched = 0;
    for (const auto& call : context.calls()) {
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        if (call.operation.rfind("draw_glyphs", 0) != 0)
            continue;
        // A found colour adds 1 and a missing one 0.
        plain += call.arguments.find(colour_text(text_colour)) != std::string::npos;
        matched += call.arguments.find(colour_text(match_colour)) != std::string::npos;
    }
    return {plain, matched};
}

TEST_F(filter_label_control_test, matched_characters_are_drawn_bold_in_the_match_colour) {
    const std::string text = "src/Main.cpp";
    const SP<filter_label_control> l = label_with(text, {4, 5, 6, 7});
    font_glyph_cache& regular = l->regular_glyphs();
    font_glyph_cache& bold = l->bold_glyphs();
    // If both were the same cache, the width check below could not tell bold advances from regular
    // ones.
    ASSERT_NE(&regular, &bold);
    double expected = 0;
    // Positions 4 to 7 are "Main". The cast keeps a byte above 127 from turning into a negative
    // number.
    for (size_t i = 0; i < text.size(); ++i)
        expected += (i >= 4 && i <= 7 ? bold : regular).advance(uint8_t(text[i]));
    const measure_result m = l->measure({1, 1});
    // The advances are summed first and only the total is rounded up.
    EXPECT_EQ(m.preferred.x, std::ceil(expected));
    EXPECT_EQ(m.preferred.y, regular.line_height() + 2);
    // The bold advances count: the same text unmatched is narrower.
    EXPECT_GT(m.preferred.x, label_with(text, {})->measure({0, 0}).preferred.x);

    l->set_bounds({0, 0, m.preferred.x, m.preferred.y});
    // With marks in the text each of the 12 characters is its own draw: 8 plain and 4 matched.
    EXPECT_EQ(draws_by_colour(*l), std::make_pair(size_t(8), size_t(4)));
    // Without matches the text is one run in the text colour.
    const SP<filter_label_control> plain = label_with(text, {});
    plain->set_bounds({0, 0, 200, 20});
    EXPECT_EQ(draws_by_colour(*plain), std::make_pair(size_t(1), size_t(0)));
}

TEST_F(filter_label_control_test, characters_from_position_192_on_are_never_highlighted) {
    const std::string text(196, 'a');
    const SP<filter_label_control> l = label_with(text, {});
    // Marks are set past the end of the text and past position 191 on purpose; those from 192 on
    // must have no effect.
    for (size_t i = 0; i < 200; ++i)
        l->matches.set(i);
    font_glyph_cache& regular = l->regular_glyphs();
    font_glyph_cache& bold = l->bold_glyphs();
    const double expected = std::ceil(192 * double(bold.advance('a')) + 4 * double(regular.advance('a')));
    // Adding 196 advances one by one can differ slightly from multiplying, and rounding up can
    // turn that into a whole unit.
    EXPECT_NEAR(l->measure({0, 0}).preferred.x, expected, 1.0);
    // Wide enough that all 196 characters are drawn.
    l->set_bounds({0, 0, 5000, 20});
    // 196 - 192 = 4 characters stay in the text colour.
    EXPECT_EQ(draws_by_colour(*l), std::make_pair(size_t(4), size_t(192)));
}

TEST_F(filter_label_control_test, colours_blend_over_the_background_only_when_there_is_one) {
    const rgba8 half_red{0x800000FF};
    const rgba8 white{0xFFFFFFFF};
    // With blending on, a background of 0 leaves the colour as it is. Over white, alpha 0x80 (128)
    // lets 255 - 128 = 127 (0x7F) through in green and blue, while red stays 0xFF.
    const struct {
        bool blend;
        rgba8 background;
        rgba8 expected;
    } cases[] = {
        {false, white, half_red},
        {true, rgba8{0}, half_red},
        {true, white, rgba8{0xFF7F7FFF}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filter_effective_color(half_red, c.blend, c.background), c.expected)
            << c.blend << " " << c.background.value;
}

TEST_F(filter_label_control_test, only_a_different_text_asks_the_parent_for_a_new_layout) {
    const SP<counting_parent> parent(new counting_parent);
    const SP<filter_label_control> l = label_with("", {});
    parent->add_child(l.get());
    // Taken after add_child, so whatever the setup itself reported does not count.
    const int before = parent->measure_changes;
    // first and same are separate strings with equal contents, so the label has to compare the
    // characters and not the addresses.
    const std::string first = "alpha", same = "alpha", other = "beta";
    l->set_text(first);
    l->set_text(same);
    EXPECT_EQ(parent->measure_changes, before + 1);
    l->set_text(other);
    EXPECT_EQ(parent->measure_changes, before + 2);
}

TEST_F(filter_label_control_test, a_latin1_file_name_is_measured_and_drawn) {
    // "café.txt" in Latin-1: the é alone is not valid UTF-8.
    const std::string name = "caf\xE9.txt";
    const SP<filter_label_control> l = label_with(name, {0});
    const measure_result m = l->measure({0, 0});
    // Eight characters against the width of seven: the label cannot pass if it stops measuring at
    // the é.
    EXPECT_GT(m.preferred.x, l->regular_glyphs().advance('c') * 7);
    l->set_bounds({0, 0, m.preferred.x, m.preferred.y});
    const auto [plain, matched] = draws_by_colour(*l);
    EXPECT_EQ(matched, 1u);
    // The é counts as one character: 1 matched + 7 plain = 8.
    EXPECT_EQ(plain, 7u);
}

TEST_F(filter_label_control_test, the_font_follows_the_proportional_or_the_monospace_theme_values) {
    const SP<filter_label_control> proportional(new filter_label_control(false, false));
    const SP<filter_label_control> mono(new filter_label_control(false, true));
    // Both labels get all four values, and the pairs differ (13 and 9), so a label that reads the
    // wrong pair fails the checks below.
    for (control* c : {static_cast<control*>(proportional.get()), static_cast<control*>(mono.get())}) {
        set_property(*c, "font.face", value("DejaVu Serif"));
        set_property(*c, "font.mono_face", value("DejaVu Sans Mono"));
        set_property(*c, "font.size", value(13));
        set_property(*c, "font.mono_size", value(9));
    }
    EXPECT_EQ(proportional->font().face(), "DejaVu Serif");
    EXPECT_EQ(proportional->font().size().size, 13);
    EXPECT_EQ(mono->font().face(), "DejaVu Sans Mono");
    EXPECT_EQ(mono->font().size().size, 9);
    // A title-style label without a size is 14 points.
    const SP<filter_label_control> title(new filter_label_control(true, false));
    EXPECT_EQ(title->font().font()->size, 14);
}

} // namespace
