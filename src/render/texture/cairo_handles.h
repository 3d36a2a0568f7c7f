// Owning holders for cairo objects, so that every way out of a scope frees what it made. Public headers
// can hold them without including cairo.
#pragma once

#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

// Drops one reference to the object; cairo frees it when no other holder (a canvas's source, a
// sub-surface's parent) still refers to it.
struct cairo_deleter {
    void operator()(cairo_t* canvas) const;
    void operator()(cairo_surface_t* surface) const;
    void operator()(cairo_pattern_t* pattern) const;
};

using cairo_canvas_handle = std::unique_ptr<cairo_t, cairo_deleter>;
using cairo_surface_handle = std::unique_ptr<cairo_surface_t, cairo_deleter>;
using cairo_pattern_handle = std::unique_ptr<cairo_pattern_t, cairo_deleter>;
