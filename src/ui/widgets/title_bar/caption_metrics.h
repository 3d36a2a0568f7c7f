// The sizes of the caption buttons and their icons: which image a scale draws, the icon's size in
// layout units, and the buttons' margins in device pixels, per desktop generation (7, 8, 10, 11),
// so that the buttons stay sharp at every scale.
#pragma once

#include "platform/geometry.h"

// Generation 10 and later draw flat buttons with the newer icon set.
inline bool flat_caption_generation(int generation) {
    return generation >= 10;
}

// Which of an icon's three images (0: 100 %, 1: 125 %, 2: 150 %) the scale draws.
int adaptive_texture_variant(int generation, double scale);

// An icon's size in layout units from its device-pixel sizes at variants 0, 1 and 2; generation 10
// and later draw the 100 % image at twice its size from scale 2.
vec2 adaptive_icon_metrics(int generation, double scale, const vec2 (&sizes)[3]);

// The caption buttons whose margins the older generations fix by scale band.
enum class caption_button_kind { minimize, maximize, close };

// Left, top, right, bottom (x0, y0, x1, y1) in device pixels of a minimise, maximise or close button
// on generation 7 or 8, by the scale's band and the window's state.
rect classic_caption_button_margins(int generation, caption_button_kind kind, double scale, bool maximized,
                                    bool resizable);

// The same on generation 10 and later: the icon is centred by the caller, so only the sides count.
rect flat_caption_button_margins(caption_button_kind kind, double scale, bool resizable);

// The menu button: 24 units square around an icon of size icon (layout units), else 4 units a side.
rect menu_button_margins(double scale, const vec2* icon);
