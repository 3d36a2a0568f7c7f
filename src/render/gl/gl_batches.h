// Instanced draw batches of the OpenGL render context: glyphs, filled and textured rectangles, lines
// and curves are written as instance records into CPU buffers, which go to the frame's draw queue
// per full buffer or when the batch ends (its destructor).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/color.h"
#include "platform/fx_font.h"
#include "platform/geometry.h"
#include "render/gl/gl_programs.h"
#include "render/px_render_context.h"

class gl_render_data;
class gl_render_context;
class gl_glyph_cache;
class gl_small_glyph_cache;
struct px_font;

constexpr uint64_t gl_max_glyph_instances = 8192;
constexpr uint64_t gl_max_rect_instances = 1024;
constexpr uint64_t gl_max_line_instances = 1024;

// One rectangle of the rounded and bordered rectangle programs, eight texels: placed in pixels with y
// up, colours premultiplied, radii and border widths in the order the fragment stage reads them.
struct gl_shaped_rect {
    float x = 0, y = 0, width = 0, height = 0;
    float tint[4] = {};
    float radii[4] = {};
    float borders[4] = {};
    // Left, top, right, bottom.
    float border_colors[4][4] = {};
};
constexpr uint64_t gl_max_shaped_rect_instances = 1024;
// Queues the rectangle for the program of the slot (one of the four rect programs).
void queue_shaped_rect(gl_render_data& data, gl_program_slot slot, const gl_shaped_rect& r);
// One corner square of a rounded rectangle drawn in pieces, four texels: placed in pixels with y up,
// its side and radius, the tint premultiplied, the box the corner's curve cuts (low x, low y, high
// x, high y) and the curve's centre, both in the square's coordinates.
struct gl_corner_square {
    float x = 0, y = 0, side = 0, radius = 0;
    float tint[4] = {};
    float box[4] = {};
    float center[4] = {};
};
constexpr uint64_t gl_max_corner_instances = 2048;
void queue_corner_square(gl_render_data& data, const gl_corner_square& c);

// Queues a rounded rectangle without borders. One placed on whole pixels goes in pieces: its corner
// squares for the rounded program and the rest as plain fills, so that only the few pixels of the
// corners run the rounded program's samples. The pieces give the pixels the single quad gives.
void queue_rounded_rect(gl_render_data& data, const gl_shaped_rect& r);
// Queues a plain fill of the tint (premultiplied) over the quad at (x, y) of size w x h, in pixels
// with y up.
void queue_solid_rect(gl_render_data& data, const float tint[4], double x, double y, double w, double h);

// Glyph modes: plain, faded between the two bounds, clipped to them.
enum class gl_glyph_mode : int32_t { plain = 0, faded = 1, clipped = 2 };

// Instances of one atlas texture (and, for sub-pixel glyphs, one colour flag); 12 floats each. The
// storage grows with use up to a full chunk and is kept across draws.
struct gl_glyph_chunk {
    uint32_t texture = 0;
    bool color = false;
    uint64_t count = 0;
    std::vector<float> instances;
};

// Glyph runs of one font in one mode. The destructor queues what is pending.
class gl_glyph_cache_batch {
public:
    virtual ~gl_glyph_cache_batch() = default;
    // origin in pixels with y up; tint r, g, b, a not premultiplied.
    virtual void add_run(const fx_layout* run, const float tint[4], vec2 origin, bool suppress_color_glyphs,
                         int32_t rendering_params_index, float bound1, float bound2) = 0;
};

// Glyphs from the sub-pixel cache: text at its design size or larger.
class gl_atlas_glyph_batch final : public gl_glyph_cache_batch {
public:
    gl_atlas_glyph_batch(gl_glyph_cache& cache, gl_render_data& data, gl_glyph_mode mode);
    ~gl_atlas_glyph_batch() override;
    void add_run(const fx_layout* run, const float tint[4], vec2 origin, bool suppress_color_glyphs,
                 int32_t rendering_params_index, float bound1, float bound2) override;
    const std::vector<gl_glyph_chunk>& chunks() const { return chunks_; }

private:
    void draw(gl_glyph_chunk& chunk);

    gl_glyph_cache& cache_;
    gl_render_data& data_;
    gl_glyph_mode mode_;
    bool dual_source_;
    std::vector<gl_glyph_chunk> chunks_;
};

// Glyphs from the small-text cache: text drawn below its design size, placed without rounding.
class gl_small_glyph_batch final : public gl_glyph_cache_batch {
public:
    gl_small_glyph_batch(gl_small_glyph_cache& cache, gl_render_data& data, double scale, int32_t pixel_size,
                         bool clipped);
    ~gl_small_glyph_batch() override;
    void add_run(const fx_layout* run, const float tint[4], vec2 origin, bool suppress_color_glyphs,
                 int32_t rendering_params_index, float bound1, float bound2) override;

private:
    void draw(gl_glyph_chunk& chunk);

    gl_small_glyph_cache& cache_;
    gl_render_data& data_;
    double scale_;
    int32_t pixel_size_;
    bool clipped_;
    bool dual_source_;
    std::vector<gl_glyph_chunk> chunks_;
};

// The open glyph bracket: one batch per (font, mode), drawn in the order they were made.
class gl_glyph_batch_set {
public:
    explicit gl_glyph_batch_set(gl_render_context& context) : context_(context) {}
    ~gl_glyph_batch_set();
    void add_run(px_font* font, const fx_layout* run, vec2 origin, const float tint[4],
                 bool suppress_color_glyphs, int32_t rendering_params_index, gl_glyph_mode mode, float bound1,
                 float bound2);

    uint32_t open_count = 1;

private:
    struct entry {
        px_font* font;
        gl_glyph_mode mode;
        std::unique_ptr<gl_glyph_cache_batch> batch;
    };
    gl_render_context& context_;
    std::vector<entry> entries_;
};

// Solid fills and textured rectangles; solid fills are queued first, under every textured one.
class gl_rect_batch {
public:
    explicit gl_rect_batch(gl_render_data& data) : data_(data) {}
    ~gl_rect_batch();
    // r in pixels with y up (x0, y0 the bottom-left corner); texture_scale picks the image variant.
    void add(const rect& r, const rect_style& style, double texture_scale);

    uint32_t open_count = 1;

private:
    struct textured_chunk {
        int32_t texture_id = 0;
        uint32_t name = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t repeat = 0;
        uint64_t count = 0;
        std::vector<float> instances;
    };
    void draw_solid();
    void draw(textured_chunk& chunk);

    gl_render_data& data_;
    std::vector<textured_chunk> chunks_;
    uint64_t solid_count_ = 0;
    std::vector<float> solid_;
};

// Straight lines of the three kinds and cubic curves, each kind in a buffer of its own.
class gl_line_batch {
public:
    gl_line_batch(gl_render_data& data, double scale) : data_(data), scale_(scale) {}
    ~gl_line_batch();
    // Points in pixels with y up.
    void add_line(vec2 p0, vec2 p1, const line_style& style);
    void add_bezier(vec2 p0, vec2 p1, vec2 p2, vec2 p3, const line_style& style);

    uint32_t open_count = 1;

    // Buffer order: solid, stippled, squiggle lines; curves plain antialiased, plain aliased, stippled
    // antialiased, stippled aliased.
    static constexpr int buffer_count = 7;
    static constexpr int floats_per_instance[buffer_count] = {12, 16, 12, 16, 16, 20, 20};

private:
    struct buffer {
        uint64_t count = 0;
        std::vector<float> instances;
    };
    float* next_instance(int kind);
    void draw(int kind);

    gl_render_data& data_;
    double scale_;
    buffer buffers_[buffer_count];
};
