// Themed HTML under a light and a dark fixture theme, a slider and an info area on headless
// windows, painted by the raster renderer and compared with their reviewed images. Set
// CORVANE_UPDATE_GOLDEN=1 to rewrite them after a deliberate change (and look at them first).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/support/json_test_values.h"
#include "render/px_render_context.h"
#include "render/support/golden_image.h"
#include "render/support/text_font_support.h"
#include "ui/builders/controls/slider_control.h"
#include "ui/builders/controls/themed_html_control.h"
#include "ui/builders/info/info_area_control.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/window/support/window_test_support.h"

namespace {

using test_support::rgba;

// Packs four numbers into one array value, the form in which content_margin is given to the theme.
value four(int a, int b, int c, int d) {
    return value(value::array{value(a), value(b), value(c), value(d)});
}

// A flat bar of one colour, 3 units high.
class bar_control final : public control {
public:
    // All three sizes have height 3, while the width may go from 0 to 1e9, so a layout can stretch
    // the bar sideways but not make it taller.
    measure_result measure(vec2) override { return {{0, 3}, {1e9, 3}, {0, 3}}; }
    void draw(px_render_context& context, rect) override {
        // draw_rect takes the rectangle by address, so it needs a named copy.
        rect r = local_rect();
        context.draw_rect(&r, rect_style{rgba8{0xFFD08030}});
    }
};

class control_golden_test : public window_test {
protected:
    // Runs once before the suite's first test, because the images contain text and their pixels
    // depend on the fonts in use.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    // Paints the root alone in a window of the size and compares it with the named image.
    void expect_golden(control& root, int width, int height, const char* name) {
        window_impl* w = open(&root, width, height);
        ASSERT_NE(w, nullptr);
        // Lets the window handle its pending events and paint before the pixels are read.
        pump();
        int drawn_width = 0, drawn_height = 0;
        std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &drawn_width, &drawn_height);
        // The size is settled first, because the comparison below is told the wanted width and
        // height and would otherwise read the pixel rows with the wrong length.
        ASSERT_EQ(drawn_width, width);
        ASSERT_EQ(drawn_height, height);
        test_support::check_against_golden(name, pixels, width, height);
        // Closed inside the helper, while the caller still holds the root that the window shows.
        w->close();
        pump();
    }
};

// One row of the table: the name of the reviewed image and the four colours that the fixture theme
// gives the control.
struct html_theme {
    const char* golden;
    value background, headline, text, link;
};

class themed_html_golden_test : public control_golden_test, public testing::WithParamInterface<int> {};

TEST_P(themed_html_golden_test, themed_html_follows_the_theme) {
    const html_theme themes[] = {
        {"themed_html_light", rgba(250, 250, 246), rgba(20, 60, 140), rgba(30, 30, 30), rgba(0, 90, 200)},
        {"themed_html_dark", rgba(34, 36, 42), rgba(240, 200, 90), rgba(220, 220, 214), rgba(120, 180, 255)},
    };
    // The parameter is an index into the table, so a new theme needs a row here and its index in
    // the Values list below.
    const html_theme& c = themes[GetParam()];
    const SP<fake_theme> theme(new fake_theme);
    theme->add("themed_html_control")
        .set("background_color", c.background)
        .set("headline_color", c.headline)
        .set("color", c.text)
        .set("link_color", c.link)
        .set("content_margin", four(8, 6, 8, 6));
    // The page names its colours only as variables, while the theme stores them under other keys.
    // The image therefore shows that the control joins the two, for instance link_color with
    // --link-fg.
    themed_html_builder b("<html style=\"background-color: var(--bg)\"><body><h3 style=\"color: var(--hl)\">"
                          "Fetch</h3><p style=\"color: var(--fg)\">Brings in the remote's new commits. "
                          "<a style=\"color: var(--link-fg)\" href=\"x\">More</a></p></body></html>");
    SP<control> made = b.create();
    made->set_theme(theme.get());
    expect_golden(*made, 220, 90, c.golden);
}

INSTANTIATE_TEST_SUITE_P(light_and_dark, themed_html_golden_test, testing::Values(0, 1));

TEST_F(control_golden_test, slider_draws_its_track_and_puck) {
    const SP<fake_theme> theme(new fake_theme);
    theme->add("slider_control")
        .set("track_color", rgba(90, 96, 110))
        .set("puck_color", rgba(255, 255, 255))
        .set("puck_border_color", rgba(40, 110, 210));
    const SP<control> root(new control);
    root->set_theme(theme.get());
    const SP<slider_control> slider(new slider_control(0.3, nullptr));
    root->add_child(slider.get());
    // In the 140 by 28 window this leaves 10 units free at each side and 4 above and below, so
    // anything drawn past the slider's edges shows in the image.
    slider->set_bounds({10, 4, 130, 24});
    expect_golden(*root, 140, 28, "slider");
}

TEST_F(control_golden_test, info_area_shows_content_bar_and_icons) {
    const SP<fake_theme> theme(new fake_theme);
    theme->add("info_area_control")
        .set("layer0.tint", rgba(236, 238, 242))
        .set("layer0.opacity", value(1.0))
        .set("content_margin", four(6, 4, 6, 4));
    // One rule colours the content text and both icons, since all three are labels.
    theme->add("label_control").set("fg", rgba(32, 32, 40));
    const SP<info_area_control> area(new info_area_control(nullptr, nullptr, nullptr, nullptr, nullptr));
    area->set_theme(theme.get());
    area->set_content(SP<control>(new label_control("main  ahead 2")));
    area->set_bottom_bar(SP<control>(new bar_control));
    area->set_left_icon(SP<control>(new label_control("<")));
    area->set_right_icon(SP<control>(new label_control(">")));
    area->set_icon_spacing({4, 0});
    expect_golden(*area, 200, 30, "info_area");
}

} // namespace
