// Document fonts on the platform layer with the DejaVu test faces: generic families, metrics in
// document units at UI scales 1 and 1.5.
#include "ui/controls/html/px_font_factory.h"

#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "platform/pixel_snap.h"
#include "render/raster/glyph_cache.h"
#include "render/text/font_glyph_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Runs px_font_factory against a fixed fontconfig setup, so family names resolve to known faces on
// each machine. The suite sets the environment and glyph cache hooks once, before the first test
// asks for a font. The tests then create faces through the factory and look at the platform font
// beneath them. ui_scale is global state shared with the code under test, so each test hands it
// back as 1.
class px_font_factory_test : public testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
        install_glyph_cache_hooks();
    }
    void TearDown() override { ui_scale = 1; }
};

TEST_F(px_font_factory_test, generic_families_map_to_the_platform_faces) {
    EXPECT_EQ(platform_font_family(substring("MONOSPACE")), "Consolas");
    EXPECT_EQ(platform_font_family(substring("Sans-Serif")), "Arial");
    EXPECT_EQ(platform_font_family(substring("serif")), "Times");
    EXPECT_EQ(platform_font_family(substring("DejaVu Sans")), "DejaVu Sans");
    px_font_factory factory;
    EXPECT_TRUE(factory.font_exists(substring("MONOSPACE")));
    EXPECT_FALSE(factory.font_exists(substring("No Such Face 12345")));
    zarirevu::font_face_ptr face = factory.create_face(substring("MONOSPACE"), 13, zarirevu::font_style_bold);
    // The cast is unchecked and relies on this factory making its faces as px_font_face.
    auto* platform_face = static_cast<px_font_face*>(face.get());
    EXPECT_EQ(platform_face->font().name, "Consolas");
    EXPECT_TRUE(platform_face->font().flags & font_option::bold);
}

TEST_F(px_font_factory_test, metrics_are_in_document_units_at_each_ui_scale) {
    px_font_factory factory;
    double width_at_1 = 0;
    // Scale 1 has to come first, as the other pass compares with the width it stores.
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        ui_scale = scale;
        zarirevu::font_face_ptr face = factory.create_face(substring("sans-serif"), 16, 0);
        px_font& font = static_cast<px_font_face*>(face.get())->font();
        // Read while the face holds its use of the font, so the reset below must lower it by
        // exactly one.
        const std::int32_t uses = font.use_count;
        const font_ascent_descent_pair raw = font_ascent_descent(font);
        EXPECT_GT(raw.ascent, 0);
        // Rounding up happens in device pixels, before the division: a raw ascent of 14.2 at scale
        // 1.5 becomes 15, then 10 document units. The float cast repeats the loss of precision in
        // the face's own result.
        EXPECT_DOUBLE_EQ(face->ascent(), float(std::ceil(raw.ascent) / scale));
        EXPECT_DOUBLE_EQ(face->descent(), float(std::ceil(raw.descent) / scale));
        const double width = face->width(substring("Hello, world"));
        EXPECT_DOUBLE_EQ(width, font_glyph_cache_for(font).text_width(substring("Hello, world")) / scale);
        if (scale == 1.0)
            width_at_1 = width;
        else
            EXPECT_NEAR(width * 1.5, width_at_1, 1e-9);
        face.reset();
        EXPECT_EQ(font.use_count, uses - 1);
    }
}

} // namespace
