// Advances cached on the font: each code point measured once, ASCII in the table and the rest in
// the map; and "monospace" resolved by the platform factory to a face the view settings accept.
#include "render/text/cached_char_advance.h"

#include "render/support/text_font_support.h"
#include "render/text/font_factory.h"

#include <gtest/gtest.h>

namespace {

class measuring_font : public NullFont {
public:
    float advance(std::uint32_t code_point) override {
        ++measured;
        return code_point == U'i' ? 3.0f : float(code_point % 7 + 4);
    }
    int measured = 0;
};

} // namespace

TEST(cached_char_advance, measures_each_code_point_once) {
    measuring_font font;
    const std::uint32_t code_points[] = {U'i', U' ', 0x7F, 0x1F, 0x80, 0x4E2D, 0x1F600, 0};
    for (int round = 0; round < 3; ++round)
        for (std::uint32_t cp : code_points)
            EXPECT_EQ(cached_char_advance(font, cp), cp == U'i' ? 3.0f : float(cp % 7 + 4)) << cp;
    EXPECT_EQ(font.measured, 8);
    EXPECT_EQ(font.ascii_advances[U'i' - 32], 3.0f);
    EXPECT_EQ(font.ascii_advances[U'j' - 32], -1.0f);
    // Below U+0020 and above U+007F the map keeps them: 0x1F, 0x80, 0x4E2D, 0x1F600 and 0.
    EXPECT_EQ(font.advance_map.size(), 5u);
}

TEST(cached_char_advance, the_platform_monospace_faces_are_monospace) {
    test_support::use_test_fonts();
    px_canvas_font_factory factory;
    // "Consolas" is the view's default face; fontconfig gives a monospace face in its place.
    for (const char* face : {"monospace", "Consolas"}) {
        UnicodeFont* font = factory.get_font(face, 10, 0x10000000);
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->is_monospace()) << face;
        EXPECT_EQ(cached_char_advance(*font, 'm'), cached_char_advance(*font, 'M')) << face;
        UnicodeFont* bold = factory.get_font(face, 10, 0x10000001);
        EXPECT_NEAR(cached_char_advance(*bold, 'm'), cached_char_advance(*font, 'm'), 0.001f) << face;
    }
}
