// Face-name weight words and the defaults of font requests.
#include "platform/font/font_measure.h"
#include "platform/font/font_weight.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(split_font_weight, splits_trailing_weight_words) {
    struct weight_case {
        const char* face;
        const char* family;
        const char* style;
        int weight_class;
    };
    // The word is matched without regard to case and keeps the spelling of the face, as BOOK does.
    // One space or hyphen before it is dropped from the family. Without a match the whole name is
    // the family and the class is 5. "Foo Ultra-Light" also ends in Light, so the longer word has
    // to be tried first to give 2 and not 3.
    const weight_case cases[] = {
        {"Segoe UI Semibold", "Segoe UI", "Semibold", 7},
        {"Foo-Bold", "Foo", "Bold", 8},
        {"Bold", "Bold", "", 5},   // a suffix must be shorter than the face
        {"XBold", "X", "Bold", 8}, // one byte before the suffix is the family
        {"-Bold", "-", "Bold", 8}, // even when it is a hyphen
        {"Foo ExtraBold", "Foo", "ExtraBold", 9},
        {"Foo Extra Thick", "Foo Extra", "Thick", 6}, // "thick" comes before "extra thick"
        {"Foo Extra Dark", "Foo Extra", "Dark", 7},
        {"Foo Ultra-Light", "Foo", "Ultra-Light", 2},
        {"Foo Light", "Foo", "Light", 3},
        {"Foo Hairline", "Foo", "Hairline", 1},
        {"Foo BOOK", "Foo", "BOOK", 4},
        {"Foo Regular", "Foo", "Regular", 5},
        {"Foo Black", "Foo", "Black", 10},
        {"Foo Demi", "Foo", "Demi", 7},
        {"Foo Sans", "Foo Sans", "", 5},
        {"", "", "", 5},
    };
    for (const weight_case& c : cases) {
        const font_weight_parts parts = split_font_weight(c.face);
        EXPECT_EQ(parts.family, c.family) << c.face;
        EXPECT_EQ(parts.style, c.style) << c.face;
        EXPECT_EQ(parts.weight_class, c.weight_class) << c.face;
    }
}

TEST(make_font_spec, fills_defaults_by_kind_of_text) {
    struct spec_case {
        // A size of 0 asks for the default, which the flags below choose.
        const char* face;
        float size;
        theme_font_options flags;
        bool monospace;
        bool large;
        const char* expected_face;
        float expected_size;
        theme_font_options expected_flags;
    };
    // The default size is 14 for large text, else 10 for monospace and 11 for the rest; large wins
    // when both are set, as the last row shows. A given size beats all of these. The 0x20 bit is
    // added unless 0x40 is there, so 0x1 becomes 0x21.
    const spec_case cases[] = {
        {nullptr, 0, 0, true, false, "Consolas", 10, 0x20},
        {nullptr, 0, 0, false, false, "system", 11, 0x20},
        {nullptr, 0, 0x40, false, true, "system", 14, 0x40},
        {"Arial", 0, 0, false, false, "Arial", 11, 0x20},
        {"Arial", 0, 0, false, true, "Arial", 14, 0x20},
        {"Arial", 9, 0x1, false, true, "Arial", 9, 0x21},
        {nullptr, 12, 0x40, true, false, "Consolas", 12, 0x20}, // monospace defaults ignore the flags
        {nullptr, 0, 0, true, true, "Consolas", 14, 0x20},
    };
    for (const spec_case& c : cases) {
        const font_spec spec = make_font_spec(c.face, c.size, c.flags, c.monospace, c.large);
        // A std::string cannot be built from a null pointer, so rows without a face get a word of
        // their own in the failure label.
        const std::string label = std::string(c.face ? c.face : "none") + " " + std::to_string(c.size);
        EXPECT_STREQ(spec.face, c.expected_face) << label;
        EXPECT_EQ(spec.size, c.expected_size) << label;
        EXPECT_EQ(spec.flags, c.expected_flags) << label;
    }
}

} // namespace
