// The drawing interface's shared parts: the transform, clip and save-stack contract (checked on the
// recording context that later painting tests use), the shared text operation, and the drawing
// helpers for gradients, borders and texture styles.
#include "render/drawing_utils.h"
#include "render/render_context_state.h"
#include "render/support/recording_render_context.h"
#include "render/texture/texture_cache.h"

#include "platform/font/font_lookup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using test_support::recording_render_context;

// The shared checker takes a factory instead of a finished context, so it can build one at
// whatever scale a rule needs, always with the same 1000 by 1000 pixel area. Broken rules come
// back as text.
TEST(render_context, recording_context_honours_the_state_contract) {
    const auto failures = test_support::check_render_context_state_contract([](double scale) {
        return std::make_unique<recording_render_context>(scale, pixel_rect{0, 0, 1000, 1000});
    });
    // ADD_FAILURE does not end the test, so one run reports every broken rule.
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

// An edge becomes value * scale + translation, so the scale does not multiply the translation.
// Minimum edges are floored and maximum edges ceiled, which keeps partly covered pixels inside. In
// the third case x runs from 1 * 1.5 + 0.25 = 1.75, floored to 1, to 2 * 1.5 + 0.25 = 3.25, ceiled
// to 4. The second case tells flooring from truncation: -0.5 must give -1, not 0.
TEST(render_context, clip_rectangles_floor_ceil_and_clamp) {
    struct clip_case {
        rect r;
        vec2 translation;
        vec2 scale;
        pixel_rect expected;
    };
    // Far beyond the int32 range, where a plain conversion from double is undefined in C++, so the
    // edges must stop at the type's limits.
    const double huge = 1e300;
    const clip_case cases[] = {
        {{0.5, 0.5, 10.2, 10.2}, {0, 0}, {1, 1}, {0, 0, 11, 11}},
        {{-0.5, -1.5, 2, 2}, {0, 0}, {1, 1}, {-1, -2, 2, 2}},
        {{1, 1, 2, 2}, {0.25, 0.75}, {1.5, 1.5}, {1, 2, 4, 4}},
        {{-huge, -huge, huge, huge},
         {0, 0},
         {1, 1},
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
          std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()}},
    };
    for (const clip_case& c : cases) {
        const pixel_rect p = transform_to_pixel_rect(c.r, c.translation, c.scale);
        EXPECT_EQ(p.x0, c.expected.x0);
        EXPECT_EQ(p.y0, c.expected.y0);
        EXPECT_EQ(p.x1, c.expected.x1);
        EXPECT_EQ(p.y1, c.expected.y1);
    }
}

// Draw calls write pixel values back into their arguments, so each draw gets a rectangle of its
// own. A call without effect is still logged, with visible false, and the indices checked below
// also count translate, save, clip_rect and restore.
TEST(render_context, recording_rewrites_arguments_into_pixels_and_marks_what_draws_nothing) {
    recording_render_context context(2.0, {0, 0, 100, 100});
    context.translate(5, 0);
    rect r{1, 1, 3, 3};
    context.draw_rect(&r, {0xFF0000FFu, 0, false, {}, {}});
    // translate(5, 0) at scale 2 moves by 10 pixels: x0 is 1 * 2 + 10 = 12, and y1 is 3 * 2 + 0 =
    // 6.
    EXPECT_EQ(r.x0, 12);
    EXPECT_EQ(r.y1, 6);
    rect hidden{1, 1, 3, 3};
    context.draw_rect(&hidden, {0xFF0000FFu, -1, false, {}, {}});
    rect transparent{1, 1, 3, 3};
    context.draw_rect(&transparent, {0x000000FFu, 0, false, {}, {}});
    float radii[4] = {1, 2, 3, 4};
    border_style border;
    border.widths[0] = 1.5f;
    rect rounded{0, 0, 10, 10};
    context.draw_rounded_rect(&rounded, rgba8{0xFFFFFFFFu}, radii, &border);
    EXPECT_EQ(radii[3], 8.0f) << "radii scale by scale.x";
    EXPECT_EQ(border.widths[0], 3.0f);
    const vec2 one_point[] = {{1, 1}};
    context.draw_polyline(one_point, 1, rgba8{0xFFFFFFFFu}, 1);
    context.save(false);
    // In pixels this clip starts at (130,120), while the next rectangle ends at (20,10), so the
    // two cannot meet.
    context.clip_rect({60, 60, 70, 70});
    rect outside{0, 0, 5, 5};
    context.draw_rect(&outside, {0xFF0000FFu, 0, false, {}, {}});
    context.restore();
    // One restore more than there were saves: the depth must stay at 0 instead of going below it.
    context.restore();

    const auto& calls = context.calls();
    ASSERT_EQ(calls.size(), 11u);
    EXPECT_TRUE(calls[1].visible);
    EXPECT_FALSE(calls[2].visible) << "texture -1";
    EXPECT_FALSE(calls[3].visible) << "transparent fill";
    EXPECT_FALSE(calls[5].visible) << "a polyline of one point";
    EXPECT_FALSE(calls[8].visible) << "outside the clip";
    EXPECT_FALSE(calls[10].visible) << "restore without save";
    EXPECT_EQ(context.save_depth(), 0u);
    EXPECT_EQ(calls[1].arguments, "(12,2,16,6) color=ff0000ff texture=0 source=(0,0)-(0,0)");
}

// The logged number is the depth after the call: 1, 2, 1, 0. The inner end leaves the batch open,
// and the end matching the first begin closes it.
TEST(render_context, batch_brackets_nest_by_counting) {
    recording_render_context context(1.0, {0, 0, 10, 10}, true);
    EXPECT_TRUE(context.supports_batching());
    context.begin_rect_batch();
    context.begin_rect_batch();
    context.end_rect_batch();
    EXPECT_EQ(context.open_batches(1), 1);
    context.end_rect_batch();
    EXPECT_EQ(context.open_batches(1), 0);
    EXPECT_EQ(context.log(), "begin_rect_batch 1\nbegin_rect_batch 2\nend_rect_batch 1\nend_rect_batch 0\n");
}

// Gives 0 without a context, so the sum 1 + 2 + 3 + 4 = 10 proves that the context arrived as well
// as the four values.
std::uintptr_t add_four(px_render_context* context, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                        std::uintptr_t d) {
    return context ? a + b + c + d : 0;
}

TEST(render_context, invoke_passes_the_context_and_four_values) {
    recording_render_context context;
    EXPECT_EQ(context.invoke(12345, 1, 2, 3, 4, add_four), 10u);
}

TEST(render_context, draw_text_shapes_and_draws_the_run) {
    // Fontconfig reads this variable when it loads its configuration, so it must be set before the
    // font is looked up.
    setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    px_font* font = px_get_font("DejaVu Sans", 12, font_option::no_liga);
    recording_render_context context(1.0);
    context.translate(10, 20);
    context.draw_text(font, {1, 2}, rgba8{0xFF000000u}, substring("ab"), true);
    const auto glyphs = context.calls_of("draw_glyphs");
    ASSERT_EQ(glyphs.size(), 1u);
    // The origin (1,2) moved by (10,20). Comparing just the start keeps values that depend on the
    // font out of the test.
    EXPECT_EQ(glyphs[0].arguments.substr(0, 25), "(11,22) color=ff000000 gl");
    EXPECT_NE(glyphs[0].arguments.find("suppress"), std::string::npos);
    // Two glyphs, the second after the first's advance.
    EXPECT_EQ(std::count(glyphs[0].arguments.begin(), glyphs[0].arguments.end(), '@'), 2);
}

// Both gradients start at the top left corner; the vertical one ends at the bottom left (1,22),
// the horizontal one at the top right (11,2). At scale 1 without a translation the logged pixels
// equal the values passed in.
TEST(drawing_utils, gradients_run_along_the_edges_without_touching_the_callers_rect) {
    recording_render_context context(1.0);
    const rect r{1, 2, 11, 22};
    draw_vertical_gradient(context, r, rgba8{0xFF0000FFu}, rgba8{0xFFFF0000u});
    draw_horizontal_gradient(context, r, rgba8{0xFF0000FFu}, rgba8{0xFFFF0000u});
    EXPECT_EQ(context.log(), "draw_linear_gradient (1,2,11,22) (1,2)-(1,22) ff0000ff-ffff0000\n"
                             "draw_linear_gradient (1,2,11,22) (1,2)-(11,2) ff0000ff-ffff0000\n");
    EXPECT_EQ(r.x1, 11);
}

// The lists are copied without a length check, so pass at most four values in each, one per side.
border_style make_border(std::initializer_list<float> widths, std::initializer_list<argb_color> colors,
                         std::initializer_list<std::uint32_t> tags = {0, 0, 0, 0}) {
    border_style border;
    std::copy(widths.begin(), widths.end(), border.widths);
    std::copy(colors.begin(), colors.end(), border.colors);
    std::copy(tags.begin(), tags.end(), border.side_tags);
    return border;
}

// A border is visible when some side has both a width and a colour that is not transparent. For
// uniformity, zero-width sides are left out altogether, whereas a transparent side is excused for
// its colour but not for its width. A differing tag breaks uniformity even when widths and colours
// agree.
TEST(drawing_utils, border_visibility_and_uniformity) {
    // NaN compares unequal to everything, itself included, so such a side counts as visible but
    // can never match the others.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct border_case {
        const char* name;
        border_style border;
        bool visible;
        bool uniform;
    };
    const argb_color black{0xFF000000u}, red{0xFFFF0000u}, clear{0x00FFFFFFu};
    const border_case cases[] = {
        {"none", make_border({0, 0, 0, 0}, {black, black, black, black}), false, true},
        {"equal", make_border({1, 1, 1, 1}, {black, black, black, black}), true, true},
        {"one side transparent", make_border({1, 1, 1, 1}, {black, clear, black, black}), true, true},
        {"another colour", make_border({1, 1, 1, 1}, {black, red, black, black}), true, false},
        {"another width", make_border({1, 2, 1, 1}, {black, black, black, black}), true, false},
        {"hidden side of another width", make_border({1, 2, 1, 1}, {black, clear, black, black}), true,
         false},
        {"zero-width side of another colour", make_border({1, 0, 1, 1}, {black, red, black, black}), true,
         true},
        {"another tag", make_border({1, 1, 1, 1}, {black, black, black, black}, {0, 1, 0, 0}), true, false},
        {"only transparent", make_border({2, 2, 0, 0}, {clear, clear, red, red}), false, true},
        {"nan width", make_border({nan, 1, 1, 1}, {black, black, black, black}), true, false},
    };
    for (const border_case& c : cases) {
        EXPECT_EQ(has_visible_border(c.border), c.visible) << c.name;
        EXPECT_EQ(has_uniform_border(c.border), c.uniform) << c.name;
    }
}

TEST(drawing_utils, texture_styles_cover_the_whole_1x_image) {
    const std::uint32_t pixels[6] = {};
    const std::uint32_t id = px_create_texture(3, 2, 3, true, pixels);
    rect_style style;
    texture_rect_style(style, static_cast<std::int32_t>(id), true);
    EXPECT_EQ(style.color, rgba8{0xFFFFFFFFu});
    EXPECT_EQ(style.texture, static_cast<std::int32_t>(id));
    EXPECT_TRUE(style.repeat);
    EXPECT_EQ(style.source_max.x, 3);
    EXPECT_EQ(style.source_max.y, 2);
    // The style is reused on purpose: source_max still holds 3 by 2 from the call above, and an
    // unknown id must reset it instead of leaving the old size.
    tinted_texture_rect_style(style, rgba8{0x800000FFu}, 999, false);
    EXPECT_EQ(style.color, rgba8{0x800000FFu});
    EXPECT_EQ(style.source_max.x, 0) << "an id the cache does not hold";
    px_release_texture(id);
}

} // namespace
