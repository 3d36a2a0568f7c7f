// The whole-text size: wrapped text fills the width left beside the gutter, unwrapped text keeps
// its natural width with room for the caret, and the three sizes agree.
#include "corvane/diff/support/laid_out_text.h"
#include "corvane/diff/text/whole_text_measure.h"
#include "render/text/cached_char_advance.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"

#include <gtest/gtest.h>

namespace {

// Reports a fixed gutter, as the blame and diff controls answer their own.
struct wide_gutter_control : skyline_text_control {
    using skyline_text_control::skyline_text_control;
    double gutter_width() override { return 60; }
};

const char* const long_line = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu\nshort\n";

TEST(whole_text_measure, wraps_beside_the_gutter_or_keeps_the_natural_width) {
    test_support::laid_out_text f;
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "word wrap" : "no wrap");
        f.values->set("word_wrap", value(wrap));
        SP<TextBufferView> view = f.view_of(long_line);
        SP<wide_gutter_control> text = make_sp<wide_gutter_control>(
            view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
        const vec2 natural = view->layout_extent();
        const double line = double(view->line_height());
        if (!wrap) {
            ASSERT_GT(natural.x, 300) << "the long line is wider than the width given below";
        }

        const measure_result m = whole_text_measure(*text, {300, 20});
        EXPECT_EQ(m.minimum, m.preferred);
        EXPECT_EQ(m.maximum, m.preferred) << "the control shows its whole text; the scroll area scrolls it";
        if (wrap) {
            EXPECT_LE(m.preferred.x, 300) << "laid out in the 240 pixels beside the gutter";
            EXPECT_GT(m.preferred.x, 60);
            EXPECT_GE(m.preferred.y, 3 * line) << "the long line wraps onto more rows";
            EXPECT_EQ(m.preferred.y, view->layout_extent_for_width(240).y);
        } else {
            const double m_advance = cached_char_advance(*view->settings_record.layout.base_font, 'M');
            EXPECT_EQ(m.preferred.x, 60 + natural.x + 2 * m_advance);
            EXPECT_EQ(m.preferred.y, natural.y) << "all rows, and no room past the end";
        }
    }
}

} // namespace
