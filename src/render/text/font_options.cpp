// Option words of font settings and the two option words.
#include "render/text/font_options.h"

#include <iterator>

namespace {

// Looks setting words up in one table and converts the resulting factory bits to the platform's
// layout. The table mixes factory_font_option and font_option constants, so a bit found there has
// to pass through factory_to_platform_options before it fits the platform word. A word that is not
// in the table yields 0, which the conversion leaves at 0.
struct option_word {
    const char* word;
    factory_font_options bit;
};

// In the order the words are tried.
constexpr option_word option_words[] = {
    {"bold", factory_font_option::bold},
    {"italic", factory_font_option::italic},
    {"no_antialias", factory_font_option::no_antialias},
    {"gray_antialias", factory_font_option::gray_antialias},
    {"subpixel_antialias", factory_font_option::subpixel_antialias},
    {"directwrite", font_option::directwrite},
    {"gdi", font_option::gdi},
    {"no_round", font_option::no_round},
    {"glow", font_option::glow},
    {"dwrite_cleartype_classic", font_option::dwrite_cleartype_classic},
    {"dwrite_cleartype_natural", font_option::dwrite_cleartype_natural},
    {"no_liga", font_option::no_liga},
    {"no_clig", font_option::no_clig},
    {"no_calt", font_option::no_calt},
    {"dlig", font_option::dlig},
    {"ss01", font_option::stylistic_set(1)},
    {"ss02", font_option::stylistic_set(2)},
    {"ss03", font_option::stylistic_set(3)},
    {"ss04", font_option::stylistic_set(4)},
    {"ss05", font_option::stylistic_set(5)},
    {"ss06", font_option::stylistic_set(6)},
    {"ss07", font_option::stylistic_set(7)},
    {"ss08", font_option::stylistic_set(8)},
    {"ss09", font_option::stylistic_set(9)},
    {"ss10", font_option::stylistic_set(10)},
};

} // namespace

factory_font_options parse_font_option(substring word) {
    for (const option_word& entry : option_words)
        if (word.equals_nocase(entry.word))
            return entry.bit;
    return 0;
}

theme_font_options font_option_flag(substring word) {
    const factory_font_options bit = parse_font_option(word);
    // Tested before the conversion, which would otherwise let bold through as 0x1 and turn italic
    // into 0x2.
    if (bit & (factory_font_option::bold | factory_font_option::italic))
        return 0;
    return factory_to_platform_options(bit);
}

theme_font_options factory_to_platform_options(factory_font_options w) {
    // Bit 0 and bits 5 to 24 keep their places, italic moves from 0x10 down to 0x2, and the three
    // antialias bits move up one place. For example, 0x12 (italic and no_antialias) gives 0x2 |
    // 0x4 = 0x6.
    return (w & 0x1FFFFE1u) | ((w >> 3) & 0x2u) | (((w >> 1) & 0x7u) << 2);
}

invisible_options factory_invisible_options(factory_font_options options) {
    // 0x24000000 gives 0x9, which is names with format_spaces.
    return (options >> factory_font_option::invisible_shift) & 0xFu;
}
