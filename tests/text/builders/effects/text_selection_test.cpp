// A text control's selection set by an effect.
#include "text/builders/effects/text_selection.h"

#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/support/view_fixture.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/standard_text_control_parts.h"

#include <gtest/gtest.h>

namespace {

// Applies a set of regions through select_in_text_control, which returns true and replaces the
// selection of a text control's view, and returns false for a control of another kind.
TEST(select_in_text_control, replaces_a_text_controls_selection_and_ignores_others) {
    view_fixture f(U"one two three");
    SP<skyline_text_control> text = make_sp<skyline_text_control>(
        f.view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
    // The regions cover "one" (0 to 3) and "three" (8 to 13, the end of the text).
    region_set wanted = region_set_from_vector({{0, 3}, {8, 13}});
    EXPECT_TRUE(select_in_text_control(*text, wanted));
    EXPECT_EQ(f.view->selection()->regions().regions.size(), 2u);
    EXPECT_EQ(f.view->selection()->regions().regions[1].b, 13);
    SP<control> plain = make_sp<control>();
    EXPECT_FALSE(select_in_text_control(*plain, wanted));
}

} // namespace
