// Frame tiles: running sums per tile, and the areas a frame must draw again.
#include "render/gl/gl_frame_tiles.h"

#include <algorithm>
namespace {

constexpr int tile_shift = 6;
constexpr int tile_side = 1 << tile_shift;
constexpr uint64_t empty_sum = 0x243f6a8885a308d3u;
// Past this many areas the frame draws their bounding box: every tile in it is drawn whole again,
// which is always right, with fewer draws.
constexpr size_t most_areas = 16;

// 0 marks a tile drawn by other means.
uint64_t mix(uint64_t sum, uint64_t value) {
    return gl_tile_mix(sum, value) | 1;
}

} // namespace

void gl_frame_tiles::begin(int width, int height, pixel_rect base_clip, uint64_t generation) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (generation == 0 || generation != generation_ || width != width_ || height != height_) {
        width_ = width;
        height_ = height;
        columns_ = (width + tile_side - 1) >> tile_shift;
        const int rows = (height + tile_side - 1) >> tile_shift;
        kept_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows), 0);
    }
    generation_ = generation;
    base_clip_ = intersect_pixel_rects(base_clip, {0, 0, width_, height_});
    if (tracking())
        sums_.assign(kept_.size(), empty_sum);
}

bool gl_frame_tiles::tile_range(const pixel_rect& r, int& tx0, int& ty0, int& tx1, int& ty1) const {
    const pixel_rect c = intersect_pixel_rects(r, {0, 0, width_, height_});
    if (c.empty())
        return false;
    tx0 = c.x0 >> tile_shift;
    ty0 = c.y0 >> tile_shift;
    tx1 = (c.x1 - 1) >> tile_shift;
    ty1 = (c.y1 - 1) >> tile_shift;
    return true;
}

pixel_rect gl_frame_tiles::tile_rect(int tx, int ty) const {
    return {tx << tile_shift, ty << tile_shift, std::min(width_, (tx + 1) << tile_shift),
            std::min(height_, (ty + 1) << tile_shift)};
}

void gl_frame_tiles::add(const pixel_rect& visible, uint64_t draw_hash) {
    for_each_sum(visible, [draw_hash](uint64_t& sum) {
        if (sum)
            sum = mix(sum, draw_hash);
    });
}

void gl_frame_tiles::add_unknown(const pixel_rect& area) {
    for_each_sum(area, [](uint64_t& sum) { sum = 0; });
}

gl_frame_tiles::plan gl_frame_tiles::finish(uint64_t frame_salt, bool reuse_allowed) {
    plan out;
    int tx0, ty0, tx1, ty1;
    if (!tracking() || !tile_range(base_clip_, tx0, ty0, tx1, ty1))
        return out;
    // Per row of the clip's tiles, the runs of tiles to draw; a run continues the area above it
    // when both span the same columns.
    std::vector<pixel_rect> areas;
    std::vector<size_t> open_runs, row_runs, next_open;
    size_t tiles = 0, stale = 0;
    for (int ty = ty0; ty <= ty1; ++ty) {
        row_runs.clear();
        for (int tx = tx0; tx <= tx1; ++tx) {
            const size_t i = static_cast<size_t>(ty) * columns_ + tx;
            const pixel_rect tile = tile_rect(tx, ty);
            const bool whole = pixel_rect_contains(base_clip_, tile);
            const uint64_t sum = sums_[i] && whole ? mix(sums_[i], frame_salt) : 0;
            const bool reused = sum != 0 && kept_[i] == sum;
            // A tile drawn in part, or by other means, holds pixels no sum describes.
            kept_[i] = sum;
            ++tiles;
            if (reused)
                continue;
            ++stale;
            const pixel_rect part = intersect_pixel_rects(tile, base_clip_);
            if (!row_runs.empty() && areas[row_runs.back()].x1 == part.x0)
                areas[row_runs.back()].x1 = part.x1;
            else {
                row_runs.push_back(areas.size());
                areas.push_back(part);
            }
        }
        // Join each run to an area of the row above with the same columns.
        next_open.clear();
        for (const size_t run : row_runs) {
            size_t kept_index = run;
            for (const size_t above : open_runs)
                if (areas[above].x0 == areas[run].x0 && areas[above].x1 == areas[run].x1 &&
                    areas[above].y1 == areas[run].y0) {
                    areas[above].y1 = areas[run].y1;
                    areas[run] = {};
                    kept_index = above;
                    break;
                }
            next_open.push_back(kept_index);
        }
        open_runs.swap(next_open);
    }
    // Most of the frame changed, or part of it is drawn already: everything is drawn.
    if (!reuse_allowed || stale * 4 > tiles * 3)
        return out;
    out.everything = false;
    for (const pixel_rect& a : areas)
        if (!a.empty())
            out.areas.push_back(a);
    if (out.areas.size() > most_areas) {
        pixel_rect box = out.areas.front();
        for (const pixel_rect& a : out.areas)
            box = unite_pixel_rects(box, a);
        out.areas = {box};
    }
    return out;
}
