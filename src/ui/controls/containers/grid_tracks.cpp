// Grid tracks: snapping, measuring and the weighted sharing of free space.
#include "ui/controls/containers/grid_tracks.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"

namespace {

// Far below a device pixel, far above the error of a few sums of layout lengths.
constexpr double pixel_noise = 1e-7;

// Tracks beyond the end of the weights count as weight 0 and get no free space.
float weight_of(std::span<const float> weights, size_t i) {
    return i < weights.size() ? weights[i] : 0.0f;
}

} // namespace

double ceil_to_pixels(double v, double scale) {
    // At 3.00000001 pixels the result stays 3 and not 4, while 3.01 pixels still becomes 4.
    return std::ceil(v * scale - pixel_noise) / scale;
}

double floor_to_pixels(double v, double scale) {
    // The noise is added here, the mirror of rounding up: 2.99999999 pixels stays on edge 3 and
    // does not drop to 2.
    return std::floor(v * scale + pixel_noise) / scale;
}

grid_axis_lengths snap_grid_axis(double spacing, double margin, double scale) {
    // The half is snapped, not the whole spacing, so both sides of a boundary get the same whole
    // number of pixels. The result lists the margin first, unlike the parameters.
    return {snap_round(margin * scale) / scale, snap_round(0.5 * spacing * scale) / scale};
}

double grid_spacing_share(size_t i, size_t count, double half_spacing) {
    if (count <= 1)
        return 0;
    // Three tracks with a half of 2 get 2, 4 and 2, which adds up to two boundaries of 4.
    return (i == 0 || i + 1 == count ? 1 : 2) * half_spacing;
}

grid_axis_measure measure_grid_axis(std::span<const grid_track> tracks, std::span<const float> weights,
                                    grid_axis_lengths lengths, double scale) {
    double minimum = 2 * lengths.margin;
    double maximum = 2 * lengths.margin;
    double weight_sum = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const double share = grid_spacing_share(i, tracks.size(), lengths.half_spacing);
        minimum += tracks[i].minimum + share;
        maximum += tracks[i].maximum + share;
        weight_sum += weight_of(weights, i);
    }
    double extra = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const double weight = weight_of(weights, i);
        // Each weighted track asks for the free space that would make its portion cover its
        // shortfall, and the largest request wins. Weights 1 and 3 with shortfalls 10 and 12 ask
        // for 40 and 16, so 40 is added. Weight 0 is left out, which also avoids dividing by it.
        if (weight > 0 && tracks[i].preferred > tracks[i].minimum)
            extra = std::max(extra, (tracks[i].preferred - tracks[i].minimum) / (weight / weight_sum));
    }
    return {ceil_to_pixels(minimum, scale), ceil_to_pixels(maximum, scale),
            ceil_to_pixels(minimum + extra, scale)};
}

std::vector<double> distribute_grid_axis(std::span<const grid_track> tracks, std::span<const float> weights,
                                         double half_spacing, double available) {
    std::vector<double> sizes(tracks.size());
    double used = 0;
    double maxima = 0;
    for (size_t i = 0; i < tracks.size(); ++i) {
        sizes[i] = tracks[i].minimum + grid_spacing_share(i, tracks.size(), half_spacing);
        used += sizes[i];
        maxima += tracks[i].maximum;
    }
    // Reads the current sizes, so a track drops out as soon as it reaches its maximum.
    const auto growing = [&](size_t i) { return weight_of(weights, i) > 0 && sizes[i] < tracks[i].maximum; };
    // Not above 0 when the minimums already fill the room; the loop is then skipped and the tracks
    // may exceed what is available.
    double remaining = std::min(maxima, available) - used;
    while (remaining > 0) {
        double weight_sum = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (growing(i))
                weight_sum += weight_of(weights, i);
        }
        // No track can take more, so without this exit the loop would never end.
        if (weight_sum == 0)
            break;
        double given = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (!growing(i))
                continue;
            // The floor of one unit guarantees progress. Ten units over three equal weights give 3
            // each, and the next round's last unit goes to the first track: 4, 3, 3.
            double share = std::max(std::floor(weight_of(weights, i) / weight_sum * remaining), 1.0);
            share = std::min(share, tracks[i].maximum - sizes[i]);
            // The last taker gets just what is left, which may be a fraction or 0, so a round
            // never hands out more than it had.
            if (given + share > remaining) {
                sizes[i] += remaining - given;
                given = remaining;
            } else {
                sizes[i] += share;
                given += share;
            }
        }
        remaining -= given;
    }
    return sizes;
}
