// The global settings of a colour scheme: the view's colours, caret, selection, gutter, guides,
// highlights, diff marks, the named hues and the CSS given to popups, phantoms and sheets.
#pragma once

#include "core/base/color.h"
#include "text/syntax/schemes/scope_style.h"

#include <array>
#include <cstdint>
#include <string>

enum class corner_style : int32_t { square = 0, round = 1, cut = 2 };

// Every field starts at the default of a styler that loaded no scheme.
struct scheme_globals {
    scheme_globals();

    scope_style selection_style;
    scope_style inactive_selection_style;
    scope_style highlight_style;
    scope_style find_highlight_style;
    scope_style find_area_style;
    scope_style brackets_style;
    scope_style bracket_contents_style;
    scope_style tags_style;
    color foreground{0, 0, 0, 1};
    // A rule background equal to this one is reported unset, so the view's own background shows.
    color background{1, 1, 1, 1};
    color accent;
    color redish;
    color orangish;
    color yellowish;
    color greenish;
    color cyanish;
    color bluish;
    color purplish;
    color pinkish;
    color caret{0, 0, 0, 1};
    color block_caret{0, 0, 0, 1};
    color block_caret_border;
    color block_caret_underline{0, 0, 0, 1};
    int32_t block_caret_corner_radius = 1;
    corner_style block_caret_corner_style = corner_style::round;
    color selection_border{0, 0, 0.8f, 1};
    color inactive_selection_border{0, 0, 0.8f, 1};
    int32_t selection_border_width = 1;
    int32_t selection_corner_radius = 3;
    corner_style selection_corner_style = corner_style::round;
    color line_highlight{0.9f, 0.9f, 0.9f, 1};
    color line_highlight_mix{1, 1, 1, 1};
    color misspelling{1, 0, 0, 1};
    color rulers{0.25f, 0.25f, 0.25f, 1};
    color gutter{1, 1, 1, 1};
    color gutter_foreground{0, 0, 0, 1};
    color gutter_foreground_highlight{0, 0, 0, 1};
    color minimap_border{0, 0, 0, 1};
    color scroll_highlight{0, 0, 0, 1};
    color scroll_selected_highlight{0, 0, 0, 1};
    color guide{0, 0, 0, 1};
    color active_guide{0, 0, 0, 1};
    color stack_guide{0, 0, 0, 1};
    color shadow{32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1};
    color fold_marker{1, 221 / 255.0f, 51 / 255.0f, 1};
    // Derived like a loaded scheme's: 0.35 of the foreground over 0.65 of the background.
    color invisibles{0.65f, 0.65f, 0.65f, 1};
    int32_t shadow_width = 8;
    color line_diff_added{0, 1, 0, 1};
    color line_diff_modified{1, 1, 0, 1};
    color line_diff_deleted{1, 0, 0, 1};
    int32_t line_diff_width = 3;
    std::string popup_css;
    std::string phantom_css;
    std::string sheet_css;
    // "dark" or "light" once a scheme loads.
    std::string appearance;
};

// The pure hue of each named colour, in the order redish … pinkish.
inline constexpr const char* named_colour_names[8] = {"redish",  "orangish", "yellowish", "greenish",
                                                      "cyanish", "bluish",   "purplish",  "pinkish"};
inline constexpr float named_colour_hues[8] = {0, 0.10f, 0.17f, 0.30f, 0.47f, 0.60f, 0.76f, 0.87f};

// The named colour fields in the order of named_colour_names.
std::array<color*, 8> named_colours(scheme_globals& globals);
