// The palette block and the colour order.
#include "ui/html/color/color_palette.h"

#include "render/color_math.h"

// A colour added to the palette must be added here and to the table in write_root_css_variables,
// or a change to it would go unnoticed or never reach the HTML.
bool color_palette::equals(const color_palette& other) const {
    return foreground == other.foreground && background == other.background && accent == other.accent &&
           redish == other.redish && orangish == other.orangish && yellowish == other.yellowish &&
           greenish == other.greenish && cyanish == other.cyanish && bluish == other.bluish &&
           purplish == other.purplish && pinkish == other.pinkish;
}

void write_root_css_variables(const color_palette& palette, std::string& out) {
    const struct {
        const char* name;
        rgba8 c;
    } entries[] = {
        {"background", palette.background}, {"foreground", palette.foreground},
        {"accent", palette.accent},         {"redish", palette.redish},
        {"orangish", palette.orangish},     {"yellowish", palette.yellowish},
        {"greenish", palette.greenish},     {"cyanish", palette.cyanish},
        {"bluish", palette.bluish},         {"purplish", palette.purplish},
        {"pinkish", palette.pinkish},
    };
    // Appends without clearing, so text already in out stays in front.
    out += "html {";
    for (const auto& entry : entries) {
        char hex[10];
        rgba8_to_hex(entry.c, hex);
        out += " --";
        out += entry.name;
        out += ": ";
        out += hex;
        out += ';';
    }
    out += " } ";
}

// In the HSL form b holds the lightness. Grey 127 has 127/255 = 0.498 and is "dark"; grey 128 has
// 0.502 and is "light".
const char* dark_or_light(rgba8 c) {
    return color_to_hsl(color::from_rgba8(c)).b < 0.5f ? "dark" : "light";
}

// The first channel that differs decides, so (10, 200, 0) comes before (11, 0, 0). Equal colours
// give false both ways, as sorting and ordered containers require.
bool color_less(rgba8 a, rgba8 b) {
    const std::uint32_t left[4] = {a.red(), a.green(), a.blue(), a.alpha()};
    const std::uint32_t right[4] = {b.red(), b.green(), b.blue(), b.alpha()};
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] < right[i];
    return false;
}
