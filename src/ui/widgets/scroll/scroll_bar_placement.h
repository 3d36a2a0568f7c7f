// Where a scroll area's bars and corner go, and how its docked parts make room for them.
#pragma once

#include "platform/geometry.h"

struct bar_placement_input {
    vec2 area;                    // the area's own width and height
    double vertical_width = 0;    // the vertical bar's thickness
    double horizontal_height = 0; // the horizontal bar's thickness
    bool vertical = false;        // which bars are shown
    bool horizontal = false;
    // Overlay bars start one unit in along their length and take no room.
    bool overlay = false;
    // Coordinates the bars' ends must not pass; 0: no limit.
    vec2 extent;
};

struct bar_placement {
    rect vertical;
    rect horizontal;
    // Meaningful when both bars are shown.
    rect corner;
};

bar_placement place_bars(const bar_placement_input& in);

// Bars that take room push the parts (left, top, right, bottom) inwards: the right part moves left
// of the vertical bar, the bottom part above the horizontal one, and the parts along each bar end
// where it begins.
void make_room_for_bars(const bar_placement_input& in, rect parts[4]);
