// Single-child placement inside a content margin: the themed container's inset child and the aligned
// container's child at a side or the centre.
#pragma once

#include <cstdint>

#include "ui/controls/tree/control.h"

// The child's sizes for the offered size, grown by the margin (left, top, right, bottom). With a
// snap scale above 0 the margin is snapped to device pixels and the child's sizes are rounded up to
// them, but never past the offered inner size when they did not exceed it already.
measure_result measure_inset(control& child, vec2 offered, rect margin, double snap_scale);

// The content area of a control of the given size; snapped as above when snap_scale is above 0.
rect inset_rect(vec2 size, rect margin, double snap_scale);

namespace alignment_flags {
constexpr uint32_t centre = 1;
constexpr uint32_t top = 2;
constexpr uint32_t bottom = 4;
constexpr uint32_t left = 8;
constexpr uint32_t right = 16;
} // namespace alignment_flags

// Which of the child's measured sizes the aligned container gives it.
enum class aligned_size_mode : int32_t { minimum = 0, preferred = 1, maximum = 2 };

struct aligned_placement {
    vec2 offset;
    uint32_t alignment = alignment_flags::left | alignment_flags::top;
    int32_t size_mode = int32_t(aligned_size_mode::preferred);
};

// The size the mode picks; an unknown mode picks the preferred size.
vec2 aligned_child_size(const aligned_placement& p, const measure_result& m);

// Where a child of child_size goes in a container of the given size. Centring uses the whole
// container, snapped at the device scale; the result is clamped inside the margin. An axis without
// a flag of its own is placed at its leading side.
rect aligned_child_rect(const aligned_placement& p, vec2 child_size, vec2 size, rect margin, double scale);
