// The attribute names of theme files.
#include "ui/resources/theme/compile/theme_attribute_table.h"

namespace {

// clang-format off
constexpr theme_attribute_name names[] = {
    {"hover", 0x1},
    {"pressed", 0x2},
    {"clicked", 0x4},
    {"selected", 0x8},
    {"expanded", 0x10},
    {"horizontal", 0x20},
    {"left", 0x40},
    {"right", 0x80},
    {"dark", 0x100},
    {"dirty", 0x200},
    {"file_dark", 0x400},
    {"file_medium_dark", 0x800},
    {"file_medium", 0x1000},
    {"file_light", 0x2000},
    {"expandable", 0x4000},
    {"transient", 0x8000},
    {"selectable", 0x10000},
    {"panel_visible", 0x20000},
    {"confirm", 0x40000},
    {"checked", 0x80000},
    {"highlighted", 0x100000},
    {"untracked", 0x200000},
    {"ignored", 0x400000},
    {"modified", 0x800000},
    {"missing", 0x1000000},
    {"staged", 0x2000000},
    {"added", 0x4000000},
    {"deleted", 0x8000000},
    {"unmerged", 0x10000000},
    {"disabled", 0x20000000},
    {"scrollable", 0x40000000},
    {"hscrollable", 0x80000000},
    {"left_of_selected", 0x100000000},
    {"right_of_selected", 0x200000000},
    {"left_of_hover", 0x400000000},
    {"right_of_hover", 0x800000000},
    {"column_1", 0x1000000000},
    {"column_2", 0x2000000000},
    {"column_3", 0x4000000000},
    {"column_4", 0x8000000000},
    {"column_5", 0x10000000000},
    {"column_6", 0x20000000000},
    {"column_7", 0x40000000000},
    {"column_8", 0x80000000000},
    {"multiple", 0x100000000000},
    {"left_overhang", 0x200000000000},
    {"right_overhang", 0x400000000000},
};
// clang-format on

} // namespace

// The table is static, so the span stays valid for the whole run. Entry i holds bit 1 << i:
// "column_1" is at index 36 and has 0x1000000000. A new name goes at the end with the next bit, or
// this order breaks.
std::span<const theme_attribute_name> theme_attribute_names() {
    return names;
}

// Compares whole names one after another, so "left" does not stop at "left_of_hover". The table
// holds bare names: a leading "!" has to be taken off before the call, since "!selected" finds
// nothing.
std::uint64_t find_theme_attribute(substring name) {
    for (const theme_attribute_name& entry : names)
        if (name == substring(entry.name))
            return entry.bit;
    // No entry has an empty bit, so 0 cannot be mistaken for a match.
    return 0;
}
