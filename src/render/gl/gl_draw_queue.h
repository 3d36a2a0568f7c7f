// The frame's queue of instanced draws. Every glyph and rectangle instance joins the latest step of
// its kind (same program, texture, blending and scissor) unless a later step covers one of its
// pixels: instances that do not touch commute under blending, so the frame comes out as if each had
// been drawn on its own, in call order, with a handful of draws instead of one per call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "render/gl/gl_frame_tiles.h"
#include "render/gl/gl_programs.h"

class gl_render_data;

// How a step's instances are drawn: which instance group uploads them and which uniforms and
// texture units their program takes. Lines and curves are drawn as instanced strips.
enum class gl_draw_kind : uint8_t { glyphs, solid_rects, textured_rects, shaped_rects, lines, curves };

struct gl_draw_key {
    gl_draw_kind kind = gl_draw_kind::solid_rects;
    gl_program_slot slot = gl_program_slot::filled_rect;
    // Floats per instance and the most instances one draw takes (the instance buffer's share).
    uint32_t floats = 0;
    uint32_t max_per_draw = 0;
    // The GL texture the program samples (0 for none) and its size in texels.
    uint32_t texture = 0;
    float texture_width = 0;
    float texture_height = 0;
    // Coverage blended per colour channel (dual-source), else premultiplied over.
    bool per_channel = false;
    // Every instance covers its pixels with an opaque colour: drawn without blending, which gives
    // the same pixels for less work.
    bool opaque = false;
    // Lines and curves: the squiggle's stroke width, or the segments of a curve's strip.
    float parameter = 0;
};

class gl_draw_queue {
public:
    // At the frame start: nothing queued; the frame's size and the clip of the whole paint, which the
    // first flush clears to transparent before it draws anything. generation names the frame
    // buffer's contents (0: unknown), so that a frame can leave the tiles it would draw as they are.
    void begin(int width, int height, pixel_rect base_clip, uint64_t generation = 0);
    // Before anything is queued or drawn: the frame's clear fills the base clip with this colour
    // (premultiplied) instead of transparent black.
    void clear_with(const float color[4]);
    // The clip that instances added from now on are drawn under.
    void set_clip(pixel_rect clip) { clip_ = clip; }
    // Queues one instance whose pixels all lie in `bounds` (pixels, y down). An instance wholly
    // inside the clip needs no scissor of its own; one wholly outside is dropped. An opaque fill over
    // the whole base clip before anything else is queued or drawn becomes the colour of the frame's
    // clear: the same pixels, without shading each of them.
    void add(const gl_draw_key& key, const float* record, pixel_rect bounds);
    // The same for an instance drawn as the quad at (x, y) of size w x h, in pixels with y up.
    void add_quad(const gl_draw_key& key, const float* record, double x, double y, double w, double h);
    // Makes the pending clear, draws the steps in order, leaves the scissor at the current clip and
    // blending premultiplied: for a draw made straight after it, under the current clip.
    void flush(gl_render_data& data);
    // The same at the frame's end, drawing only the tiles whose draws changed since the frame buffer
    // last held them.
    void finish(gl_render_data& data);

    bool empty() const { return used_ == 0; }
    size_t step_count() const { return used_; }

private:
    struct step {
        gl_draw_key key;
        // The scissor the step draws under; the base clip for instances that need none.
        pixel_rect scissor;
        uint64_t count = 0;
        std::vector<float> records;
        // Each instance's visible pixels, while the frame's tiles are tracked.
        std::vector<pixel_rect> bounds;
    };
    struct tile_entry {
        uint32_t step;
        pixel_rect bounds;
    };

    // The newest step the instance must follow: the last one holding a pixel of `bounds`.
    int64_t last_step_touching(const pixel_rect& bounds) const;
    void remember(uint32_t step, const pixel_rect& bounds);
    void draw(gl_render_data& data, const gl_draw_key& key, const float* records, uint64_t count);
    void draw_lines(gl_render_data& data, gl_program& program, const gl_draw_key& key, const float* records,
                    uint64_t count);
    void draw_steps(gl_render_data& data);
    void draw_areas(gl_render_data& data, const std::vector<pixel_rect>& areas);
    void make_clear(const pixel_rect& area);
    void reset_steps();
    void set_scissor(const pixel_rect& c);

    int width_ = 0;
    int height_ = 0;
    int tile_columns_ = 0;
    int tile_rows_ = 0;
    pixel_rect base_clip_;
    pixel_rect clip_;
    // The frame's clear, until the first flush makes it.
    bool clear_pending_ = false;
    float clear_color_[4] = {};
    // Steps [0, used_) are live; later ones keep their storage for the next frame.
    std::vector<step> steps_;
    size_t used_ = 0;
    // Which instances cover each tile of the frame, for the overlap test.
    std::vector<std::vector<tile_entry>> tiles_;
    // What the frame's tiles hold, for drawing only those that change.
    gl_frame_tiles frame_tiles_;
    bool flushed_early_ = false;
    // The instances drawn over one area at the frame's end.
    std::vector<float> area_records_;
};
