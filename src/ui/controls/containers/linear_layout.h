// The arithmetic of a row or column of children: what it measures and where each child goes. The
// linear container keeps the settings and the child order; this places the children.
#pragma once

#include <cstdint>
#include <span>

#include "ui/controls/tree/control.h"

struct linear_layout_settings {
    // A row lays out along x; otherwise a column along y (every rule below swaps its axes).
    bool row = false;
    // Bit i % 32: child i shares the spare main-axis length.
    uint32_t expand_children = 0;
    // Bit min(i, 31): child i is centred across the axis.
    uint32_t centred_children = 0;
    // The container claims the whole offered cross length and children span it.
    bool fill_cross = false;
    // Between consecutive children that take main-axis length.
    double spacing = 0;
    // (left, top) and (right, bottom).
    rect margin;
};

bool expands_child(const linear_layout_settings& s, size_t i);
bool centres_child(const linear_layout_settings& s, size_t i);

// The (main, cross) size, as (width, height), the children need for the offered size. Children
// that take no main-axis length take no spacing either.
vec2 measure_linear(const linear_layout_settings& s, std::span<const SP<control>> children, vec2 offered);

// Sets every child's bounds inside a container of the given size.
void layout_linear(const linear_layout_settings& s, std::span<const SP<control>> children, vec2 size);
