// The defaults of a colour scheme's globals.
#include "text/syntax/schemes/scheme_globals.h"

// Adds the defaults the header's initialisers leave out: styles with the same default are copied
// from one already set, so selection_style must come first, and the eight hues are computed from
// the table.
scheme_globals::scheme_globals() {
    selection_style.foreground = color{0, 0, 0, 1};
    inactive_selection_style.foreground = color{};
    inactive_selection_style.background = color{0.6f, 0.6f, 0.6f, 1};
    highlight_style = selection_style;
    find_highlight_style.foreground = color{0, 0, 0, 1};
    find_highlight_style.background = color{1, 231 / 255.0f, 146 / 255.0f, 1};
    find_area_style = find_highlight_style;
    brackets_style = selection_style;
    bracket_contents_style = selection_style;
    tags_style = selection_style;
    auto hues = named_colours(*this);
    for (size_t i = 0; i < hues.size(); ++i)
        *hues[i] = hsl_to_color(color{named_colour_hues[i], 1, 0.5f, 1});
}

// The constructor pairs these pointers with named_colour_hues by index; they are valid only while
// g lives.
std::array<color*, 8> named_colours(scheme_globals& g) {
    return {&g.redish,  &g.orangish, &g.yellowish, &g.greenish,
            &g.cyanish, &g.bluish,   &g.purplish,  &g.pinkish};
}
