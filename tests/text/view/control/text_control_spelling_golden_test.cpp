// A misspelt word of the scene's first comment, squiggled in the scheme's misspelling colour, painted
// by the raster renderer in a headless window against its reviewed image; code outside comments
// and strings is never marked.
#include "render/support/golden_image.h"
#include "render/support/text_font_support.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/support/text_control_scene.h"
#include "ui/window/support/headless_capture.h"

#include <gtest/gtest.h>

namespace {

using test_support::text_control_scene;

// Accepts every word but one.
struct all_but_one : spelling_dictionary {
    explicit all_but_one(std::u32string word) : rejected(std::move(word)) {}
    bool check(u32_range word) override { return std::u32string(word.begin, word.end) != rejected; }
    std::vector<std::u32string> suggest(u32_range) override { return {}; }
    std::u32string rejected;
};

TEST(text_control_spelling_golden, a_misspelt_word_is_squiggled) {
    test_support::use_test_fonts();
    std::unique_ptr<text_control_scene> scene;
    uint32_t marked = 0;
    std::vector<uint32_t> pixels = test_support::headless_window_pixels(
        text_control_scene::width, text_control_scene::height,
        {[&] {
             scene = std::make_unique<text_control_scene>();
             TextBuffer& buffer = scene->file->view().buffer();
             // "numbers" in the comment, and "sum" in the code, which stays unmarked.
             buffer.storage().set_spell_checking({make_sp<all_but_one>(U"numbers")},
                                                 buffer.storage().spelling_selector_text());
             marked = buffer.misspelling_count();
             return static_cast<control*>(scene->root.get());
         },
         {},
         [&] { scene.reset(); }});
    EXPECT_EQ(marked, 1u);
    ASSERT_EQ(pixels.size(), size_t(text_control_scene::width) * text_control_scene::height);
    for (uint32_t& p : pixels)
        p |= 0xFF000000u;
    test_support::check_against_golden("text_control_misspelling", pixels, text_control_scene::width,
                                       text_control_scene::height);
}

} // namespace
