// A row of a label, a button and a checked check box on a headless window, themed from textures
// made here and painted by the raster renderer, compared with its reviewed image. Set
// CORVANE_UPDATE_GOLDEN=1 to rewrite it after a deliberate change (and look at it first).
#include <cstdint>
#include <vector>

#include "core/support/json_test_values.h"
#include "render/support/golden_image.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/support/widget_test_support.h"
#include "ui/widgets/toggles/checkbox_control.h"
#include "ui/window/support/window_test_support.h"

namespace {

// With alpha at 255, premultiplied and plain colours are the same, so the rgb value needs no
// scaling: 0x4A5A70 becomes 0xFF4A5A70.
constexpr uint32_t opaque(uint32_t rgb) {
    return 0xFF000000u | rgb;
}

// A square texture from a function of (x, y) giving premultiplied 0xAARRGGBB words.
template <class F>
uint32_t make_texture(int size, F pixel) {
    // Rows are stored one after another without padding. In a 13-pixel texture the pixel (3, 6) is
    // at 6 * 13 + 3 = 81.
    std::vector<uint32_t> pixels(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[size_t(y) * size + x] = pixel(x, y, size);
    return px_create_texture(size, size, size, true, pixels.data());
}

// True for the outermost ring, one pixel wide: in an 8-pixel texture, where x or y is 0 or 7.
bool on_edge(int x, int y, int size) {
    return x == 0 || y == 0 || x == size - 1 || y == size - 1;
}

using test_support::rgba;

value four(int a, int b, int c, int d) {
    return value(value::array{value(a), value(b), value(c), value(d)});
}

class widget_row_golden_test : public window_test {
protected:
    // The fonts are chosen once, before the first test of the suite lays out text, because the
    // golden image depends on the glyphs and their widths.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

TEST_F(widget_row_golden_test, label_button_and_check_box_match_their_reviewed_image) {
    // A raised button face with a dark rim, a white box with a grey rim, and a check mark.
    const uint32_t face = make_texture(8, [](int x, int y, int size) {
        // Inside the rim, rows 1 to 3 get the lighter colour and rows 4 to 6 the darker one, as
        // size / 2 is 4.
        return on_edge(x, y, size) ? opaque(0x4A5A70) : opaque(y < size / 2 ? 0xF4F6FA : 0xDDE3EC);
    });
    const uint32_t box = make_texture(
        13, [](int x, int y, int size) { return on_edge(x, y, size) ? opaque(0x6A6A6A) : opaque(0xFFFFFF); });
    const uint32_t check = make_texture(13, [](int x, int y, int) {
        // The short arm runs down from (3, 6) to (5, 9), two pixels thick. The long arm starts at
        // x = 5 with the same y values, 8 and 9, so the two join there, and it climbs to (10, 3).
        // Other pixels stay 0, fully transparent, so the box layer shows through.
        const bool short_arm = x >= 3 && x <= 5 && (y == x + 3 || y == x + 4);
        const bool long_arm = x >= 5 && x <= 10 && (y == 13 - x || y == 14 - x);
        return short_arm || long_arm ? opaque(0x1F4E9A) : 0u;
    });

    const SP<fake_theme> theme(new fake_theme);
    theme->add("linear_container_control")
        .set("layer0.tint", rgba(240, 238, 232))
        .set("layer0.opacity", value(1.0))
        .set("content_margin", four(8, 6, 8, 6))
        .set("spacing", value(14));
    theme->add("label_control").set("fg", rgba(32, 32, 40));
    theme->add("button_control")
        .set("layer0.texture", value(face))
        .set("layer0.inner_margin", four(3, 3, 3, 3))
        .set("layer0.opacity", value(1.0))
        .set("content_margin", four(12, 4, 12, 4));
    // The 13s match the side of the box and check textures, so they have to change together. The
    // check mark's layer starts at opacity 0, which keeps it hidden unless a more specific entry
    // raises it.
    theme->add("checkbox_box_control")
        .set("content_margin", four(13, 13, 0, 0))
        .set("layer0.texture", value(box))
        .set("layer0.inner_margin", four(2, 2, 2, 2))
        .set("layer0.opacity", value(1.0))
        .set("layer2.texture", value(check))
        .set("layer2.opacity", value(0.0));
    // A second entry for the same class, tied to a checkbox_control parent with the checked
    // attribute. It raises only the check mark's opacity; the textures and margins come from the
    // entry above.
    theme->add("checkbox_box_control")
        .parent("checkbox_control", theme_attribute::checked)
        .set("layer2.opacity", value(1.0));

    const SP<linear_container_control> row(new linear_container_control(linear_container_control::row));
    // 0x7 has its three lowest bits set, as many as the children inserted below.
    row->set_centred_children(0x7);
    row->set_theme(theme.get());
    const SP<label_control> label(new label_control("Label"));
    const SP<button_control> button(new button_control);
    button->set_label("Button");
    const SP<checkbox_control> box_control(new checkbox_control(true));
    box_control->set_label("Check");
    row->insert_child(label.get(), 0);
    row->insert_child(button.get(), 1);
    row->insert_child(box_control.get(), 2);

    constexpr int width = 240, height = 40;
    window_impl* w = open(row.get(), width, height);
    ASSERT_NE(w, nullptr);
    pump();
    int drawn_width = 0, drawn_height = 0;
    std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &drawn_width, &drawn_height);
    // The comparison is given the expected width and height, not the drawn ones, so a different
    // size must stop the test before the pixels are read with the wrong row length.
    ASSERT_EQ(drawn_width, width);
    ASSERT_EQ(drawn_height, height);
    test_support::check_against_golden("widget_row", pixels, width, height);
    // The textures must last until the window has painted. By now the result is held in the pixels
    // vector, so they can go.
    for (uint32_t id : {face, box, check})
        px_release_texture(id);
}

} // namespace
