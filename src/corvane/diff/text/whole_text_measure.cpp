// The whole-text size of a text control.
#include "corvane/diff/text/whole_text_measure.h"

#include "render/text/cached_char_advance.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"

#include <algorithm>
#include <cmath>

// Measures a text control from its view's layout, wrapped to the available width when wrapping is
// on and that width is finite, and at its natural width otherwise.
measure_result whole_text_measure(skyline_text_control& text, vec2 available) {
    TextBufferView& view = text.view();
    const view_settings& s = view.settings_record;
    const double gutter = text.gutter_width();
    vec2 size;
    if (s.layout.word_wrap && std::isfinite(available.x)) {
        // A gutter wider than the space, say 60 against 40, gives a layout width of 0 instead of
        // -20.
        const vec2 extent = view.layout_extent_for_width(float(std::max(0.0, available.x - gutter)));
        size = {gutter + extent.x, extent.y};
    } else {
        const vec2 extent = view.layout_extent();
        UnicodeFont* font = s.layout.base_font;
        // Without a base font no caret room is added.
        const double m = font ? double(cached_char_advance(*font, 'M')) : 0.0;
        size = {gutter + extent.x + 2 * m, extent.y};
    }
    measure_result r;
    r.minimum = r.maximum = r.preferred = size;
    return r;
}
