// Palette entry names.
#include "ui/resources/theme/theme_palette.h"

#include <cstdio>

namespace {

// The order of this table is the numbering: "accent" at index 2 is entry 3, so moving a name
// renumbers it.
constexpr const char* entry_names[palette_entry_count] = {
    "foreground", "background", "accent", "redish",   "orangish", "yellowish",
    "greenish",   "cyanish",    "bluish", "purplish", "pinkish",
};

} // namespace

const char* palette_entry_name(std::int32_t entry) {
    // Also turns away 0, which a failed name lookup returns, before entry - 1 could index below
    // the table.
    if (entry < 1 || entry > palette_entry_count)
        return nullptr;
    return entry_names[entry - 1];
}

std::int32_t palette_entry_of_name(substring name) {
    for (std::int32_t i = 0; i < palette_entry_count; ++i) {
        if (name == substring(entry_names[i]))
            return i + 1;
    }
    return 0;
}

std::int32_t palette_entry_of_variable(substring variable_name) {
    if (!variable_name.starts_with(substring("--")))
        return 0;
    // Skips the two dashes, so "--accent" is looked up as "accent" and gives 3.
    return palette_entry_of_name(substring(variable_name.begin + 2, variable_name.end));
}

std::string palette_color_text(rgba8 color) {
    // The longest text, "#rrggbbaa", is nine characters; the tenth is the terminator.
    char text[10];
    if (color.alpha() == 255)
        std::snprintf(text, sizeof text, "#%02x%02x%02x", color.red(), color.green(), color.blue());
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", color.red(), color.green(), color.blue(),
                      color.alpha());
    return text;
}
