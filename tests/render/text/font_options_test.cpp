// The option words of font settings and the mapping of the factory word onto the platform word.
#include "render/text/font_options.h"

#include <gtest/gtest.h>

namespace {

// Names match without regard to case but otherwise exactly: "bold " with a trailing space gives 0,
// as any unknown word here does. Bold and italic have a factory bit but give 0 as a platform flag.
// The antialias words differ by one bit position, 0x2 against 0x4, and from 0x20 up both words
// agree.
TEST(font_options, words_parse_to_factory_and_platform_bits) {
    struct row {
        const char* word;
        factory_font_options factory;
        theme_font_options platform;
    } rows[] = {
        {"bold", 0x1, 0},
        {"BOLD", 0x1, 0},
        {"italic", 0x10, 0},
        {"no_antialias", 0x2, 0x4},
        {"gray_antialias", 0x4, 0x8},
        {"Subpixel_Antialias", 0x8, 0x10},
        {"directwrite", 0x20, 0x20},
        {"gdi", 0x40, 0x40},
        {"no_round", 0x80, 0x80},
        {"glow", 0x100, 0x100},
        {"dwrite_cleartype_classic", 0x200, 0x200},
        {"dwrite_cleartype_natural", 0x400, 0x400},
        {"no_liga", 0x800, 0x800},
        {"no_clig", 0x1000, 0x1000},
        {"no_calt", 0x2000, 0x2000},
        {"dlig", 0x4000, 0x4000},
        {"ss01", 0x8000, 0x8000},
        {"ss05", 0x80000, 0x80000},
        {"ss10", 0x1000000, 0x1000000},
        {"bold ", 0, 0},
        {"ss11", 0, 0},
        {"password", 0, 0},
        {"", 0, 0},
    };
    for (const row& r : rows) {
        EXPECT_EQ(parse_font_option(r.word), r.factory) << '"' << r.word << '"';
        EXPECT_EQ(font_option_flag(r.word), r.platform) << '"' << r.word << '"';
    }
}

// In the first row 0x2000013 is 0x2000000 + 0x10 + 0x2 + 0x1. The last three become italic,
// no_antialias and bold, together 0x7, and 0x2000000 reaches neither result. Bits 26 to 29 move
// down to become the invisible options: 0x24000000 has bits 29 and 26 and gives 0x9.
TEST(font_options, factory_word_maps_low_bits_and_drops_the_high_ones) {
    struct row {
        factory_font_options factory;
        theme_font_options platform;
        invisible_options invisible;
    } rows[] = {
        {0x2000013, 0x7, 0},
        {0x1, font_option::bold, 0},
        {0x10, font_option::italic, 0},
        {0x2, font_option::no_antialias, 0},
        {0x4, font_option::gray_antialias, 0},
        {0x8, font_option::subpixel_antialias, 0},
        {0x1FFFFE0, 0x1FFFFE0, 0},
        {0x4000000, 0, 0x1},
        {0x24000000, 0, 0x9},
        {0x3C000000, 0, 0xF},
        {0xFFFFFFFF, 0x1FFFFFF, 0xF},
    };
    for (const row& r : rows) {
        EXPECT_EQ(factory_to_platform_options(r.factory), r.platform) << std::hex << r.factory;
        EXPECT_EQ(factory_invisible_options(r.factory), r.invisible) << std::hex << r.factory;
    }
}

} // namespace
