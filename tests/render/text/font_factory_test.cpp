// Fonts by name, size and options: one object per key, points to pixels, the placeholder and the
// password font.
#include "render/text/font_factory.h"

#include "render/support/text_font_support.h"
#include "render/text/px_unicode_font.h"

#include <gtest/gtest.h>

namespace {

class font_factory_test : public testing::Test {
protected:
    // Runs once, before the first test of the suite, because the tests look fonts up by face name
    // and need the test fonts in place by then.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
};

// The rows fit points times 96/72, taken to a whole pixel: 10 points is 13.33 and becomes 13,
// while 10.5 is exactly 14. Zero stays zero.
TEST_F(font_factory_test, points_become_pixels_rounded_half_up) {
    struct row {
        float points, pixels;
    } rows[] = {{10, 13}, {10.5f, 14}, {7.5f, 10}, {9, 12}, {12, 16}, {0, 0}};
    for (const row& r : rows)
        EXPECT_EQ(font_pixel_size(r.points), r.pixels) << r.points;
}

TEST_F(font_factory_test, one_font_per_key_and_dropped_bits_share_the_record) {
    px_canvas_font_factory factory;
    UnicodeFont* font = factory.get_font("DejaVu Sans", 10, 0);
    EXPECT_EQ(factory.get_font("DejaVu Sans", 10, 0), font);
    auto* unicode = dynamic_cast<px_unicode_font*>(font);
    ASSERT_NE(unicode, nullptr);
    EXPECT_EQ(unicode->font().size, 13);
    // The factory was asked for options 0, so the directwrite flag is one it adds itself.
    EXPECT_EQ(unicode->font().flags & font_option::directwrite, font_option::directwrite);

    // Bit 0x4000000 becomes invisible option 0x1 and adds nothing to the platform word. The key
    // differs, so there is a second font object with its own glyph cache options, but both objects
    // refer to the same px_font record.
    auto* shown = dynamic_cast<px_unicode_font*>(factory.get_font("DejaVu Sans", 10, 0x4000000));
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, unicode);
    EXPECT_EQ(&shown->font(), &unicode->font());
    EXPECT_EQ(shown->glyphs().options(), 0x1u);

    auto* bold = dynamic_cast<px_unicode_font*>(factory.get_font("DejaVu Sans", 10, 0x1));
    ASSERT_NE(bold, nullptr);
    EXPECT_NE(&bold->font(), &unicode->font());
    EXPECT_EQ(bold->font().flags & font_option::bold, font_option::bold);
    // 10.5 points is 14 pixels against 13 for 10 points, so these two sizes differ in the record
    // as well as in the key.
    EXPECT_NE(factory.get_font("DejaVu Sans", 10.5f, 0), font);
    EXPECT_NE(factory.get_font("DejaVu Serif", 10, 0), font);
}

TEST_F(font_factory_test, null_and_password_fonts) {
    px_canvas_font_factory factory;
    UnicodeFont* null = factory.get_font("#Null", 10, 0);
    EXPECT_NE(dynamic_cast<NullFont*>(null), nullptr);
    EXPECT_EQ(factory.get_font("#Null", 10, 0), null);
    // The name "#Null" wins over the password bit 0x2000000: the result is still a NullFont. It is
    // a separate object because size and options are part of the key for placeholders too.
    UnicodeFont* other_null = factory.get_font("#Null", 11, 0x2000000);
    EXPECT_NE(dynamic_cast<NullFont*>(other_null), nullptr);
    EXPECT_NE(other_null, null);

    // With the password bit set, the invisible bit 0x4000000 has no effect: the glyph cache ends
    // up with options 0.
    UnicodeFont* password = factory.get_font("DejaVu Sans", 10, 0x2000000 | 0x4000000);
    EXPECT_NE(dynamic_cast<px_password_font*>(password), nullptr);
    EXPECT_EQ(static_cast<px_password_font*>(password)->glyphs().options(), 0u);
}

TEST_F(font_factory_test, fonts_hand_their_record_uses_back_with_the_factory) {
    // 16 pixels is what the factory makes of 12 points, so this is the record the factory will use
    // below. The count is read after this call, which leaves this use in the baseline.
    px_font* record = px_get_font("DejaVu Sans Mono", 16, font_option::directwrite);
    const std::int32_t uses = record->use_count;
    {
        px_canvas_font_factory factory;
        factory.get_font("DejaVu Sans Mono", 12, 0);
        // Asking again returns the font already made and takes no further use; otherwise the count
        // would rise by more than 2.
        factory.get_font("DejaVu Sans Mono", 12, 0);
        // One from px_get_font and one for the font's glyph cache.
        EXPECT_EQ(record->use_count, uses + 2);
    }
    EXPECT_EQ(record->use_count, uses);
}

} // namespace
