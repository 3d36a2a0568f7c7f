// The cairo holders' deleters.
#include "render/texture/cairo_handles.h"

#include <cairo.h>

// Each overload hands its object to cairo's matching destroy call; unique_ptr calls it for
// non-null pointers only.
void cairo_deleter::operator()(cairo_t* canvas) const {
    cairo_destroy(canvas);
}

void cairo_deleter::operator()(cairo_surface_t* surface) const {
    cairo_surface_destroy(surface);
}

void cairo_deleter::operator()(cairo_pattern_t* pattern) const {
    cairo_pattern_destroy(pattern);
}
