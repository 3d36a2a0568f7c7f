// Which parts of a window's frame buffer a frame must draw again. The frame is cut into tiles; each
// tile sums up, in order, every draw that touches it. A tile whose sum equals the one it had when it
// was last drawn whole still holds exactly those pixels, as long as the frame buffer kept its
// contents in between (the same generation): repainting an unchanged window then costs the building
// of its draws, not their rasterisation, which on a software rasteriser is most of a frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

// Folds a word into a running sum: a full 64 x 64-bit multiply, both halves kept, so that every bit
// of either reaches the whole result.
inline uint64_t gl_tile_mix(uint64_t sum, uint64_t word) {
    const unsigned __int128 product =
        static_cast<unsigned __int128>(sum ^ 0xa0761d6478bd642fu) * (word ^ 0xe7037ed1a0b428dbu);
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

class gl_frame_tiles {
public:
    // What the frame must draw: everything under the frame's clip, or only these areas (none when
    // every tile kept its pixels).
    struct plan {
        bool everything = true;
        std::vector<pixel_rect> areas;
    };

    // At the frame start. generation names the frame buffer's contents: 0 when they are unknown
    // (nothing is then kept or reused), else a value that changes whenever the buffer is made anew or
    // drawn by anyone else.
    void begin(int width, int height, pixel_rect base_clip, uint64_t generation);
    bool tracking() const { return generation_ != 0; }
    // A draw whose pixels all lie in `visible` (pixels, y down), summed up by `draw_hash`.
    void add(const pixel_rect& visible, uint64_t draw_hash);
    // Pixels drawn over `area` by other means this frame: its tiles are neither reused nor kept.
    void add_unknown(const pixel_rect& area);
    // At the frame's end, with what every pixel depends on besides the draws (the clear colour, the
    // textures' contents): the plan, and each tile's sum kept for the next frame. With
    // `reuse_allowed` false (part of the frame is drawn already) the plan is everything.
    plan finish(uint64_t frame_salt, bool reuse_allowed);

private:
    bool tile_range(const pixel_rect& r, int& tx0, int& ty0, int& tx1, int& ty1) const;
    pixel_rect tile_rect(int tx, int ty) const;
    // The running sum of every tile `r` touches, while tracking.
    template <typename Visit>
    void for_each_sum(const pixel_rect& r, Visit visit) {
        int tx0, ty0, tx1, ty1;
        if (!tracking() || !tile_range(r, tx0, ty0, tx1, ty1))
            return;
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx)
                visit(sums_[static_cast<size_t>(ty) * columns_ + tx]);
    }

    int width_ = 0;
    int height_ = 0;
    int columns_ = 0;
    pixel_rect base_clip_;
    uint64_t generation_ = 0;
    // This frame's running sums (0 for a tile drawn by other means) and the sums kept from earlier
    // frames (0 where the tile's pixels are not known).
    std::vector<uint64_t> sums_;
    std::vector<uint64_t> kept_;
};
