// Caption colours at generations 7, 8, 10 and 11: the overlay against light and dark text, the
// button colour table, the icon tints and the faded caption of an inactive window.
#include "ui/widgets/title_bar/caption_palette.h"

#include <gtest/gtest.h>

#include <ostream>

// Found by argument lookup: the records live in the global namespace.
static std::ostream& operator<<(std::ostream& out, const caption_button_look& l) {
    // The value prints as alpha, blue, green, red, so rgb(232, 17, 35) shows as ff2311e8.
    // `std::hex` stays set on a stream, so it is undone here, or integers printed later would come
    // out in hex.
    return out << std::hex << l.color.value << std::dec << " at " << l.opacity;
}

// Relies on the operator for a single look, which must stay declared above it. Without these
// operators a failed comparison would show the records as raw bytes.
static std::ostream& operator<<(std::ostream& out, const caption_button_colors& c) {
    return out << "speed " << c.transition_speed << ": " << c.normal << ", " << c.hover << ", " << c.pressed;
}

static std::ostream& operator<<(std::ostream& out, const caption_icon_tints& t) {
    return out << std::hex << t.normal.value << " / " << t.hover.value << std::dec;
}

namespace {

// Only the top byte, the alpha, is set. A plain 0 would be fully transparent and compare unequal.
constexpr rgba8 opaque_black{0xFF000000};
constexpr rgba8 white{0xFFFFFFFF};

// Packs red into the lowest byte and alpha into the highest. Nothing is masked, so each argument
// must lie in 0 to 255, or it spills into the next channel.
constexpr rgba8 rgb(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return {r | g << 8 | b << 16 | a << 24};
}

TEST(caption_palette, the_overlay_contrasts_with_the_bar_that_the_text_colour_implies) {
    // HSV value below 0.5: dark text on a light bar, opaque_black overlays.
    EXPECT_EQ(make_caption_palette(10, rgb(0x7F, 0x10, 0x10), false).overlay, opaque_black);
    // The HSV value is the largest channel over 255, so red alone decides: 0x7F gives 127 / 255 =
    // 0.498 and a black overlay, 0x80 gives 128 / 255 = 0.502 and a white one.
    EXPECT_EQ(make_caption_palette(10, rgb(0x80, 0x10, 0x10), false).overlay, white);
    EXPECT_EQ(make_caption_palette(10, white, false).overlay, white);
    EXPECT_EQ(make_caption_palette(7, opaque_black, true).overlay, opaque_black);
}

// Each set of colours lists the transition speed, then the normal, hover and pressed looks; a look
// is a colour with an opacity beside the colour's own alpha.
struct button_case {
    int generation;
    bool inactive;
    caption_button_colors min_max;
    caption_button_colors close;
};

// On 7 and 8 an inactive window changes only the close button at rest: its red gives way to the
// overlay at alpha 0x1A or 0x33, while hover and pressed stay as they were. On 10 and 11 that
// button rests at opacity 0 but already holds the hover red, so only the opacity differs between
// the two looks.
TEST(caption_palette, buttons_take_each_generations_colours) {
    // Black text: the overlay is opaque_black.
    const button_case cases[] = {
        {7,
         false,
         {5, {rgb(0, 0, 0, 0x1A), 1}, {rgb(45, 115, 163), 1}, {rgb(32, 59, 82), 1}},
         {5, {rgb(184, 67, 44), 1}, {rgb(210, 35, 2), 1}, {rgb(133, 24, 0), 1}}},
        {7,
         true,
         {5, {rgb(0, 0, 0, 0x1A), 1}, {rgb(45, 115, 163), 1}, {rgb(32, 59, 82), 1}},
         {5, {rgb(0, 0, 0, 0x1A), 1}, {rgb(210, 35, 2), 1}, {rgb(133, 24, 0), 1}}},
        {8,
         false,
         {5, {opaque_black, 0}, {rgb(54, 101, 179), 1}, {rgb(61, 96, 153), 1}},
         {5, {rgb(199, 80, 80), 1}, {rgb(224, 67, 67), 1}, {rgb(153, 61, 61), 1}}},
        {8,
         true,
         {5, {opaque_black, 0}, {rgb(54, 101, 179), 1}, {rgb(61, 96, 153), 1}},
         {5, {rgb(0, 0, 0, 0x33), 1}, {rgb(224, 67, 67), 1}, {rgb(153, 61, 61), 1}}},
        {10,
         false,
         {0.5, {opaque_black, 0}, {opaque_black, 0.1}, {opaque_black, 0.2}},
         {5, {rgb(232, 17, 35), 0}, {rgb(232, 17, 35), 1}, {rgb(177, 49, 58), 1}}},
        {11,
         true,
         {0.5, {opaque_black, 0}, {opaque_black, 0.1}, {opaque_black, 0.2}},
         {5, {rgb(232, 17, 35), 0}, {rgb(232, 17, 35), 1}, {rgb(177, 49, 58), 1}}},
    };
    for (const button_case& c : cases) {
        const caption_palette p = make_caption_palette(c.generation, opaque_black, c.inactive);
        // The checks below carry no message of their own; the trace adds the row to any failure
        // until this pass of the loop ends.
        SCOPED_TRACE(testing::Message() << "generation " << c.generation << (c.inactive ? " inactive" : ""));
        EXPECT_EQ(p.min_max, c.min_max);
        EXPECT_EQ(p.close, c.close);
        // The menu button is expected to look the same in every row, whatever the generation or
        // activity.
        EXPECT_EQ(p.menu,
                  (caption_button_colors{0.5, {opaque_black, 0}, {opaque_black, 0.1}, {opaque_black, 0.2}}));
    }
}

TEST(caption_palette, older_generations_keep_their_blue_and_red_whatever_the_text) {
    const caption_palette p = make_caption_palette(8, white, false);
    EXPECT_EQ(p.overlay, white);
    // The overlay's colour is compared even at opacity 0, so white text must give white here and
    // not black.
    EXPECT_EQ(p.min_max.normal, (caption_button_look{white, 0}));
    EXPECT_EQ(p.min_max.hover.color, rgb(54, 101, 179));
    const caption_palette seven = make_caption_palette(7, white, true);
    // The overlay keeps its colour channels but takes alpha 0x1A, so white text gives a faint
    // white where black text gives a faint black.
    EXPECT_EQ(seven.close.normal, (caption_button_look{rgb(255, 255, 255, 0x1A), 1}));
}

// `text` is the input; `caption` and the two tints, each normal then hover, are what the palette
// must return.
struct tint_case {
    int generation;
    bool inactive;
    rgba8 text;
    rgba8 caption;
    caption_icon_tints min_max;
    caption_icon_tints close;
};

// The button icons follow the overlay and not the text itself: 0x30 grey is below half, so its
// icons are pure black, and 0xE0 gives white. On 10 and 11 inactivity sets alpha 0x80 on the
// caption and the resting icons, but hover icons stay opaque. On 8 the close icon is white over
// its resting red and turns to the overlay colour once the window is inactive.
TEST(caption_palette, icons_are_tinted_and_inactive_captions_fade_on_flat_generations) {
    const rgba8 grey = rgb(0x30, 0x30, 0x30);
    const rgba8 pale = rgb(0xE0, 0xE0, 0xE0);
    const tint_case cases[] = {
        {10, false, grey, grey, {opaque_black, opaque_black}, {opaque_black, white}},
        {10,
         true,
         grey,
         rgb(0x30, 0x30, 0x30, 0x80),
         {rgb(0, 0, 0, 0x80), opaque_black},
         {rgb(0, 0, 0, 0x80), white}},
        {11,
         true,
         pale,
         rgb(0xE0, 0xE0, 0xE0, 0x80),
         {rgb(255, 255, 255, 0x80), white},
         {rgb(255, 255, 255, 0x80), white}},
        {8, false, grey, grey, {opaque_black, white}, {white, white}},
        {8, true, grey, grey, {opaque_black, white}, {opaque_black, white}},
        {7, true, pale, pale, {white, white}, {white, white}},
    };
    for (const tint_case& c : cases) {
        const caption_palette p = make_caption_palette(c.generation, c.text, c.inactive);
        SCOPED_TRACE(testing::Message() << "generation " << c.generation << (c.inactive ? " inactive" : ""));
        EXPECT_EQ(p.caption, c.caption);
        // The menu icon takes the text colour, unlike the other buttons: it rests in the caption's
        // colour, faded or not, and hover brings back the full text colour.
        EXPECT_EQ(p.menu_icon, (caption_icon_tints{c.caption, c.text}));
        EXPECT_EQ(p.min_max_icon, c.min_max);
        EXPECT_EQ(p.close_icon, c.close);
    }
}

} // namespace
