// Glyph images for the OpenGL glyph batches: six sub-pixel rasterisations per glyph for text at its
// design size or larger, and small grey images for text drawn below it, both placed in atlases.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fx_font.h"
#include "render/gl/gl_atlas.h"
#include "render/raster/glyph_cache.h"

struct gamma_table_pair;

// Where one rasterisation lies in an atlas; texture 0 when it has no visible pixels.
struct gl_glyph_variant {
    uint32_t texture = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    // From the pen position to the image's left column and to its bottom row (y up).
    int16_t left = 0;
    int16_t top = 0;
};

// The glyph rasterised with the pen moved right by 0/6 .. 5/6 of a pixel.
struct gl_glyph_entry {
    uint32_t code = 0xFFFFFFFFu;
    gl_glyph_variant variants[6];
    bool color = false;
};

// A glyph reduced to a line of 2 to 6 pixels; the height is the pixel size of its table.
struct gl_small_glyph_entry {
    uint32_t code = 0xFFFFFFFFu;
    uint32_t texture = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint16_t width = 0;
};

// One font at one scale. Needs the share group's context current: rasterised glyphs go straight to
// the atlases.
class gl_glyph_cache {
public:
    gl_glyph_cache(fx_font* font, float scale);
    gl_glyph_cache(const gl_glyph_cache&) = delete;
    gl_glyph_cache& operator=(const gl_glyph_cache&) = delete;

    // Rasterises the glyph for the rendering parameters on first use. The reference holds until the
    // next call.
    const gl_glyph_entry& entry_for(uint32_t code, int32_t rendering_params_index);

    float scale() const { return scale_; }
    uint64_t atlas_side() const { return side_; }
    const gl_atlas_set& atlases() const { return atlases_; }
    const glyph_table<gl_glyph_entry>* table(int32_t rendering_params_index) const;

private:
    fx_font* font_;
    const gamma_table_pair* gamma_;
    float scale_;
    uint64_t side_;
    std::vector<glyph_table<gl_glyph_entry>> tables_;
    gl_atlas_set atlases_;
};

// One font below its design size: each glyph is rasterised once at design size and averaged down to
// the line height of each table (2 to 6 pixels) it is asked for.
class gl_small_glyph_cache {
public:
    explicit gl_small_glyph_cache(fx_font* font);
    gl_small_glyph_cache(const gl_small_glyph_cache&) = delete;
    gl_small_glyph_cache& operator=(const gl_small_glyph_cache&) = delete;

    // pixel_size outside 2..6 gets an empty entry.
    const gl_small_glyph_entry& entry_for(uint32_t code, int pixel_size, float glyph_y);

    int32_t design_height() const { return design_height_; }
    uint64_t atlas_side() const { return atlases_side_; }
    const gl_atlas_set& atlases() const { return atlases_; }
    // How many glyphs were rasterised, and the side of the square the last one was drawn into.
    uint64_t rasterised() const { return rasterised_; }
    int last_square() const { return last_square_; }

private:
    fx_font* font_;
    int32_t design_height_;
    uint64_t atlases_side_;
    glyph_table<gl_small_glyph_entry> tables_[7];
    gl_atlas_set atlases_;
    uint64_t rasterised_ = 0;
    int last_square_ = 0;
};

// The side of a glyph cache's atlases for a font's metrics: the power of two at or above 16 lines.
uint64_t gl_glyph_atlas_side(const fx_metrics& metrics);
// The small-text image of one glyph drawn white on opaque black in a square of `side` pixels: the
// BGRA pixels bottom row first, `width` x pixel_size; empty when the square holds no ink.
std::vector<uint32_t> reduce_small_glyph(const std::vector<uint32_t>& square, int side, int design_height,
                                         int pixel_size, int& width);
