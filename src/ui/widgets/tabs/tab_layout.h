// Where a tab puts its cell and its close button: margins trimmed when the tab is squeezed, the
// button dropped when the cell would have too little room beside it.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

enum class close_button_side : int32_t { left = 0, right = 1 };

struct tab_layout_input {
    double width = 0; // the tab's own size
    double height = 0;
    double preferred_width = 0; // the tab's preferred width, margins and button included
    double left = 0;            // content margins
    double top = 0;
    double right = 0;
    double bottom = 0;
    vec2 cell_preferred;
    double close_button_width = 0;
    double max_margin_trim = 0;
    close_button_side side = close_button_side::right;
};

struct tab_layout_result {
    bool close_button_shown = false;
    // A hidden button is pushed just past the tab's right edge.
    vec2 close_button_origin;
    rect cell;
};

tab_layout_result lay_out_tab(const tab_layout_input& in);

// The tab's preferred width from its cell's: margins on both sides, and room for the close button
// and its gap when the button has a width.
double tab_preferred_width(double cell_preferred_width, double left, double right, double close_button_width);
