// The grid's arithmetic along one axis: what each row or column needs, the spacings snapped to device
// pixels, the sizes a grid reports, and how free space is shared out by weight.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

// One row or column. Maxima start unbounded and only grow, so they stay unbounded.
struct grid_track {
    double minimum = 0;
    double maximum = std::numeric_limits<double>::infinity();
    double preferred = 0;
};

// A spacing and a margin of one axis, snapped at the grid's device scale. A spacing is used as two
// halves, one on each side of the boundary between two tracks.
struct grid_axis_lengths {
    double margin = 0;
    double half_spacing = 0;
};

grid_axis_lengths snap_grid_axis(double spacing, double margin, double scale);

// Rounded up (down) to device pixels. A length a hair past a pixel edge only through rounding
// noise, as sums of snapped thirds are at scale 1.5, stays on that edge instead of taking one more
// pixel.
double ceil_to_pixels(double v, double scale);
double floor_to_pixels(double v, double scale);

// Track i of count gets none of the spacing when alone, one half at either end, two halves between.
double grid_spacing_share(size_t i, size_t count, double half_spacing);

struct grid_axis_measure {
    double minimum = 0;
    double maximum = 0;
    double preferred = 0;
};

// The grid's minimum, maximum and preferred length on one axis, rounded up to device pixels. The
// preferred length is the minimum plus just enough free space for every weighted track to reach its
// preferred size when free space is shared by weight.
grid_axis_measure measure_grid_axis(std::span<const grid_track> tracks, std::span<const float> weights,
                                    grid_axis_lengths lengths, double scale);

// Each track's length (spacing share included) for the available length inside the margins. Free
// space goes to the weighted tracks in rounds of whole units, at least one per track and round, so
// that no fraction is lost; without weights, or without free space, tracks keep their minimum.
std::vector<double> distribute_grid_axis(std::span<const grid_track> tracks, std::span<const float> weights,
                                         double half_spacing, double available);
