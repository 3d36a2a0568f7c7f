// The text control scene painted by the raster renderer in a headless window, against its
// reviewed image: highlighting, line numbers, a two-line selection, indent guides and an empty
// control's placeholder.
#include "render/support/golden_image.h"
#include "render/support/text_font_support.h"
#include "text/view/support/text_control_scene.h"

#include <gtest/gtest.h>

namespace {

using test_support::text_control_scene;

TEST(text_control_golden, the_scene_matches_its_reviewed_image) {
    test_support::use_test_fonts();
    std::vector<uint32_t> pixels = test_support::headless_text_control_scene();
    ASSERT_EQ(pixels.size(), size_t(text_control_scene::width) * text_control_scene::height);
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    test_support::check_against_golden("text_control_scene", pixels, text_control_scene::width,
                                       text_control_scene::height);
}

} // namespace
