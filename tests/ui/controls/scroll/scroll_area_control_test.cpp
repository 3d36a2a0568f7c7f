// Scroll areas against a fake content: construction.
#include "ui/controls/scroll/scroll_area_control.h"

#include <gtest/gtest.h>

#include "ui/controls/scroll/scroll_bar_control.h"
#include "ui/controls/support/fake_scroll_target.h"

namespace {

TEST(scroll_area_control, construction_hands_the_target_its_scroller_and_offset_zero) {
    SP<fake_scroll_target> content(new fake_scroll_target);
    // Starting away from zero shows that the constructor itself writes the offset.
    content->position = {5, 5};
    {
        SP<scroll_area_control> area(new scroll_area_control(content.get(), content.get()));
        EXPECT_EQ(content->area, static_cast<scroller*>(area.get()));
        EXPECT_EQ(content->position, (vec2{0, 0}));
        EXPECT_EQ(content->parent(), &area->viewport());
        EXPECT_EQ(area->vertical_bar(), nullptr);
    }
    // Leaving the inner block releases the area while the content lives on, so the content's
    // pointer to its scroller must have been cleared by then.
    EXPECT_EQ(content->area, nullptr);
}

} // namespace
