// The HTML popup: an offered width is capped at its maximum, and a style refresh answers true only
// when the style function's style changed.
#include "render/support/text_font_support.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/popup/html_popup_window.h"

#include <gtest/gtest.h>

namespace {

// Builds HTML popups on a text control that is in no window and checks two answers they give
// directly: the width they measure and whether a style refresh changed something. The host
// supplies the view and the control the popup constructor needs, with the test fonts chosen before
// the control is made.
struct popup_host : view_fixture {
    popup_host() : view_fixture(U"some text\n") {
        test_support::use_test_fonts();
        text = make_sp<skyline_text_control>(view.get(),
                                             text_control_init_data{.parts = &standard_text_control_parts()});
    }
    SP<skyline_text_control> text;
};

TEST(html_popup_window, offered_widths_are_capped_at_the_maximum) {
    popup_host f;
    // 400 letters without a space cannot wrap at a word, so the content wants far more than 120
    // and the cap decides the width.
    const std::string wide = "<p>" + std::string(400, 'w') + "</p>";
    SP<html_popup_window> popup = make_sp<html_popup_window>(make_sp<html_control>(), wide, nullptr, nullptr,
                                                             vec2{120, 80}, *f.text, vec2{});
    EXPECT_EQ(popup->measure({1000, 1000}).preferred.x, 120);
    EXPECT_LE(popup->measure({60, 1000}).preferred.x, 120);
}

TEST(html_popup_window, a_style_refresh_is_true_only_on_a_change) {
    popup_host f;
    html_control_style_info style;
    style.css = "p { color: red }";
    // The function captures the local style by reference, so changing that variable is what the
    // next refresh sees.
    SP<html_popup_window> popup = make_sp<html_popup_window>(
        make_sp<html_control>(), "<p>note</p>", [&] { return style; }, nullptr, vec2{300, 200}, *f.text,
        vec2{});
    EXPECT_EQ(popup->html_content()->style(), style) << "the function's style from the start";
    // The style was already applied on construction, so an unchanged function gives false. The
    // same holds right after a refresh that took the new colour.
    EXPECT_FALSE(popup->refresh_style());
    style.css = "p { color: blue }";
    EXPECT_TRUE(popup->refresh_style());
    EXPECT_EQ(popup->html_content()->style().css, "p { color: blue }");
    EXPECT_FALSE(popup->refresh_style());

    SP<html_popup_window> plain = make_sp<html_popup_window>(make_sp<html_control>(), "<p>x</p>", nullptr,
                                                             nullptr, vec2{300, 200}, *f.text, vec2{});
    EXPECT_FALSE(plain->refresh_style()) << "no style function";
}

} // namespace
