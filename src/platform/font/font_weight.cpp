// Weight words at the end of face names, tried in a fixed order where the first match wins.
#include "platform/font/font_weight.h"

#include <cstddef>
#include <strings.h>

namespace {

struct weight_suffix {
    const char* text;
    int weight_class;
};

// The order matters: the first suffix that ends the name decides, so "extra thick" is matched by
// "thick" and "extra dark" by "dark" (with the same class).
// clang-format off
constexpr weight_suffix weight_suffixes[] = {
    {"book", 4}, {"regular", 5}, {"normal", 5}, {"text", 5}, {"plain", 5}, {"standard", 5}, {"roman", 5},
    {"thick", 6}, {"extra thick", 6}, {"extra-thick", 6}, {"extrathick", 6}, {"medium", 6},
    {"extra heavy", 10}, {"extra-heavy", 10}, {"extraheavy", 10}, {"ultra heavy", 10}, {"ultra-heavy", 10},
    {"ultraheavy", 10}, {"heavy", 10}, {"extra black", 10}, {"extra-black", 10}, {"extrablack", 10},
    {"ultra black", 10}, {"ultra-black", 10}, {"ultrablack", 10}, {"black", 10}, {"ultra", 10}, {"fat", 10},
    {"extra bold", 9}, {"extra-bold", 9}, {"extrabold", 9}, {"ultra bold", 9}, {"ultra-bold", 9},
    {"ultrabold", 9}, {"dark", 7}, {"extra dark", 7}, {"extra-dark", 7}, {"extradark", 7},
    {"semi bold", 7}, {"semi-bold", 7}, {"semibold", 7}, {"demi", 7}, {"demi bold", 7}, {"demi-bold", 7},
    {"demibold", 7}, {"bold", 8}, {"extra light", 2}, {"extra-light", 2}, {"extralight", 2}, {"xlight", 2},
    {"ultra light", 2}, {"ultra-light", 2}, {"ultralight", 2}, {"semi light", 3}, {"semi-light", 3},
    {"semilight", 3}, {"light", 3}, {"extra lite", 2}, {"extra-lite", 2}, {"extralite", 2}, {"xlite", 2},
    {"ultra lite", 2}, {"ultra-lite", 2}, {"ultralite", 2}, {"semi lite", 3}, {"semi-lite", 3},
    {"semilite", 3}, {"lite", 3}, {"ultra thin", 1}, {"ultra-thin", 1}, {"ultrathin", 1}, {"thin", 1},
    {"hairline", 1},
};
// clang-format on

} // namespace

font_weight_parts split_font_weight(std::string_view face) {
    for (const weight_suffix& suffix : weight_suffixes) {
        const std::size_t n = std::char_traits<char>::length(suffix.text);
        // A suffix must be shorter than the face: a face that is only "Bold" is a family name.
        if (n >= face.size())
            continue;
        const std::string_view tail = face.substr(face.size() - n);
        if (strncasecmp(tail.data(), suffix.text, n) != 0)
            continue;
        std::size_t family_length = face.size() - n;
        if (family_length >= 2 && (face[family_length - 1] == '-' || face[family_length - 1] == ' '))
            --family_length;
        return {std::string(face.substr(0, family_length)), std::string(tail), suffix.weight_class};
    }
    return {std::string(face), std::string(), 5};
}
