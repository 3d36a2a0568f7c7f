// The themed HTML control's CSS prelude: colours, margin order and numbers, the font family, when
// it is rebuilt, and a builder update that leaves the document alone.
#include "ui/builders/controls/themed_html_control.h"

#include <gtest/gtest.h>

#include "render/support/text_font_support.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_value.h"

namespace {

class themed_html_control_test : public testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

// Sets a value through the registered property instead of the typed setter. A failed assertion
// here only leaves this helper; the calling test goes on.
void set(control& c, const char* name, const value& v) {
    const property* p = find_property(c.get_class_record(), name);
    ASSERT_NE(p, nullptr) << name;
    p->set_value(c, v);
}

TEST_F(themed_html_control_test, prelude_writes_colours_margin_and_font) {
    SP<themed_html_control> c(new themed_html_control);
    // No property has changed yet, so the prelude is built by hand from the defaults. The sets
    // further down rebuild it themselves.
    c->rebuild_css_prelude();
    EXPECT_EQ(c->style().css, "html { --bg: #ffffff; --hl: #000000; --fg: #000000; --link-fg: #0000ff; } "
                              "body { margin: 0px 0px 0px 0px; font-size: 11px; font-family: \"system\"; }");
    set(*c, "background_color", to_property_value(rgba8{0x80332211}));
    set(*c, "content_margin", to_property_value(rect{1, 2, 3, 100}));
    // The colour value holds alpha in its top byte and red in its lowest, so 0x80332211 becomes
    // #11223380; opaque colours are written without alpha. The margin rect is left, top, right,
    // bottom, while CSS wants top, right, bottom, left.
    EXPECT_EQ(c->style().css,
              "html { --bg: #11223380; --hl: #000000; --fg: #000000; --link-fg: #0000ff; } "
              "body { margin: 2px 3px 1e+02px 1px; font-size: 11px; font-family: \"system\"; }");
}

TEST_F(themed_html_control_test, numbers_have_two_significant_digits) {
    struct number_case {
        double margin;
        const char* written;
    };
    // The stream rounds an exact half to even, so 12.5 is written as 12.
    const number_case cases[] = {
        {8, "8px"}, {9.5, "9.5px"}, {13.3, "13px"}, {12.5, "12px"}, {100, "1e+02px"}};
    for (const number_case& n : cases) {
        SCOPED_TRACE(n.margin);
        SP<themed_html_control> c(new themed_html_control);
        // The second field is the top margin, which CSS writes first, right after "margin: ".
        c->set_content_margin({0, n.margin, 0, 0});
        EXPECT_NE(c->style().css.find(std::string("margin: ") + n.written + " 0px"), std::string::npos)
            << c->style().css;
    }
}

TEST_F(themed_html_control_test, prelude_is_rebuilt_only_for_a_changed_value) {
    SP<themed_html_control> c(new themed_html_control);
    c->set_text_color(rgba8{0xFF010203});
    const std::string first = c->style().css;
    // Changing the font does not rebuild the prelude by itself, so a rebuild by the next line
    // would show up as a new family name.
    c->font().set_face("DejaVu Sans");
    c->set_text_color(rgba8{0xFF010203});
    EXPECT_EQ(c->style().css, first) << "an unchanged colour does not rebuild";
    c->set_link_color(rgba8{0xFF000080});
    // The lowest byte, 0x80, is red. This changed colour triggers the rebuild that also picks up
    // the font face set earlier.
    EXPECT_NE(c->style().css.find("--link-fg: #800000;"), std::string::npos);
    EXPECT_NE(c->style().css.find("font-family: \"DejaVu Sans\";"), std::string::npos);
}

TEST_F(themed_html_control_test, builder_update_keeps_the_document) {
    themed_html_builder first("<p>one</p>");
    SP<control> made = first.create();
    auto& c = static_cast<themed_html_control&>(*made);
    // Without this check, two null pointers would pass as the same document at the end.
    ASSERT_NE(c.document(), nullptr);
    const zarirevu::document* document = c.document();
    themed_html_builder second("<p>two</p>");
    ASSERT_TRUE(second.can_update(made.get()));
    second.update(c);
    EXPECT_EQ(c.document(), document);
}

} // namespace
