// The instanced batches: how many primitives each instanced draw carries, the instance records the
// shaders read, the glyph variant a position picks, and the order the batches draw in.
#include <cmath>
#include <cstring>
#include <vector>

#include "gl_scene.h"
#include "platform/font/font_lookup.h"
#include "render/gl/gl_programs.h"
#include "render/support/solid_style.h"

namespace gl_batch_tests {

using test_support::gl_scene_suite;
using test_support::solid;

// What the draws (instanced, or quads of the queue) and the instance uploads of one test were.
struct capture {
    // The program is the one bound at the moment of the draw, which lets a test tell which shader
    // a batch used.
    struct draw {
        int instances;
        int program;
    };
    std::vector<draw> draws;
    // One entry for each upload to a texture buffer, holding a copy of its floats.
    std::vector<std::vector<float>> uploads;
};
// The replaced entry points are plain functions with no room for a context argument, so they find
// the capture to write to through this global.
capture* active = nullptr;
PFNGLDRAWARRAYSINSTANCEDPROC real_draw = nullptr;
PFNGLDRAWRANGEELEMENTSPROC real_quads = nullptr;
PFNGLBUFFERSUBDATAPROC real_upload = nullptr;

// Notes the draw first and then passes it on unchanged, so the frame is still really drawn.
void GLAPIENTRY counting_draw(GLenum mode, GLint first, GLsizei count, GLsizei instances) {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    active->draws.push_back({instances, program});
    real_draw(mode, first, count, instances);
}

// The queue draws six indices per quad: the draw carries count / 6 records.
void GLAPIENTRY counting_quads(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                               const void* indices) {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    active->draws.push_back({count / 6, program});
    real_quads(mode, start, end, count, type, indices);
}

void GLAPIENTRY recording_upload(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    // Instance records travel through texture buffers; uploads to other targets are forwarded
    // without being noted.
    if (target == GL_TEXTURE_BUFFER) {
        const auto* floats = static_cast<const float*>(data);
        // The data belongs to the caller, so it is copied during the call. The size is in bytes:
        // 48 bytes make 12 floats.
        active->uploads.emplace_back(floats, floats + size / 4);
    }
    real_upload(target, offset, size, data);
}

// Routes the loaded entry points through the capture while it lives.
struct capturing {
    // The global points at this member, so the object must stay where it was built while it is
    // active.
    capture seen;
    capturing() {
        // One capture at a time: a later one takes over from an earlier one still in scope.
        active = &seen;
        // Saves an entry point only when it is not already replaced. Otherwise the replacement
        // would be saved as the real function and call itself without end.
        if (gl::glDrawArraysInstanced != counting_draw)
            real_draw = gl::glDrawArraysInstanced;
        if (gl::glDrawRangeElements != counting_quads)
            real_quads = gl::glDrawRangeElements;
        if (gl::glBufferSubData != recording_upload)
            real_upload = gl::glBufferSubData;
        gl::glDrawArraysInstanced = counting_draw;
        gl::glDrawRangeElements = counting_quads;
        gl::glBufferSubData = recording_upload;
    }
    ~capturing() {
        // Only the capture in charge restores the entry points. With several in one scope the
        // latest is destroyed first, restores them and clears the pointer; the earlier ones then
        // find it null and leave everything alone.
        if (active != &seen)
            return;
        gl::glDrawArraysInstanced = real_draw;
        gl::glDrawRangeElements = real_quads;
        gl::glBufferSubData = real_upload;
        active = nullptr;
    }
    // Reduces the draws to their instance counts, in draw order, for comparison with a plain list.
    std::vector<int> counts() const {
        std::vector<int> out;
        for (const capture::draw& d : seen.draws)
            out.push_back(d.instances);
        return out;
    }
};

px_font* font() {
    return px_get_font("DejaVu Sans", 14, font_option::directwrite | font_option::gray_antialias);
}

// Shapes a single byte, so the letter must be ASCII.
uint32_t glyph_of(const char* letter) {
    return font()->font->shape_utf8(letter, 1)->glyphs()[0].glyph;
}

// A run of `count` copies of one glyph, all at pen position x.
fx_layout_ptr repeated_glyph(uint32_t glyph, uint32_t count, float x) {
    // Filled by hand instead of shaped, which gives an exact glyph count and the same sub-pixel
    // position for every copy.
    fx_layout_ptr run = fx_layout_allocate(count, 16);
    for (uint32_t i = 0; i < count; ++i)
        run->glyphs()[i] = {glyph, x, 0, i};
    return run;
}

class gl_batches : public gl_scene_suite {
protected:
    // The slot is used as an index, so the program list must be in the order of the slot
    // enumeration.
    static uint32_t program_id(gl_program_slot slot) {
        return all_programs(*data->loader())[size_t(slot)].id;
    }
    // A 100 x 100 frame and a context of scale 1 over it for the test's body.
    template <typename Body>
    void in_context(Body body) {
        // The frame is declared before the context, so the context is destroyed first, while its
        // target still exists.
        test_support::gl_frame frame(100, 100);
        gl_render_context c({100, 100}, *data, {0, 0, 100, 100}, 1, 0);
        body(c);
    }
};

TEST_F(gl_batches, draw_8192_glyphs_or_1024_rectangles_and_lines_at_once) {
    // One glyph more than a draw holds, to force a second draw.
    const fx_layout_ptr run = repeated_glyph(glyph_of("M"), 8193, 3);
    capturing glyphs;
    in_context([&](gl_render_context& c) {
        c.begin_glyph_batch();
        c.draw_glyphs(font(), {0, 50}, rgba8{0xFF000000u}, run.get(), false);
        c.end_glyph_batch();
    });
    EXPECT_EQ(glyphs.counts(), (std::vector<int>{8192, 1})) << "the 8193rd starts a draw of its own";

    // Takes over from the capture above, which is still in scope but receives nothing more.
    capturing rects;
    in_context([&](gl_render_context& c) {
        c.begin_rect_batch();
        for (int i = 0; i < 1025; ++i) {
            // The remainder keeps every rectangle inside the 100-pixel frame: number 1024 starts
            // at x = 24.
            rect r{double(i % 100), 0, double(i % 100) + 1, 10};
            c.draw_rect(&r, solid(rgba8{0xFF0000FFu}));
        }
        c.end_rect_batch();
    });
    EXPECT_EQ(rects.counts(), (std::vector<int>{1024, 1}));

    capturing lines;
    in_context([&](gl_render_context& c) {
        c.begin_line_batch();
        for (int i = 0; i < 1025; ++i) {
            // Again one more than fits, spread over the rows 0 to 99 of the frame.
            vec2 a{0, double(i % 100)}, b{50, double(i % 100)};
            c.draw_line(&a, &b, {rgba8{0xFF0000FFu}, 1});
        }
        c.end_line_batch();
    });
    EXPECT_EQ(lines.counts(), (std::vector<int>{1024, 1}));
}

TEST_F(gl_batches, write_the_instance_records_the_shaders_read) {
    const uint32_t texture = [] {
        std::vector<uint32_t> pixels(64, 0xFF00FF00u);
        return px_create_texture(8, 8, 8, true, pixels.data());
    }();
    // Alpha 0x80 is 128 / 255, about 0.502. Full red multiplied by it gives the same value, so it
    // appears twice in the first record.
    const float half = 128.0f / 255;
    struct record_case {
        const char* name;
        std::function<void(gl_render_context&)> draw;
        std::vector<float> expected;
    };
    // The other two styles are copies that differ in kind alone, so any difference between the
    // line records comes from the kind.
    const line_style solid_line{rgba8{0xFF0000FFu}, 2};
    line_style stippled = solid_line, squiggle = solid_line;
    stippled.kind = line_kind::stippled;
    squiggle.kind = line_kind::squiggle;
    const std::vector<record_case> cases = {
        {"solid rectangle, tint premultiplied, y flipped",
         [](gl_render_context& c) {
             // The record holds x, y, width and height with y counted from the bottom: 100 - 50 =
             // 50, then 30 - 10 = 20 and 50 - 20 = 30.
             rect r{10, 20, 30, 50};
             c.draw_rect(&r, solid(rgba8{0x800000FFu}));
         },
         {half, 0, 0, half, 10, 50, 20, 30}},
        {"textured rectangle, source y from the image's bottom",
         [texture](gl_render_context& c) {
             // Same place as the solid rectangle, plus four floats for the source: x 1, y 8 - 6 =
             // 2 and a size of 5 - 1 by 6 - 2.
             rect r{10, 20, 30, 50};
             rect_style s = solid(rgba8{0xFFFFFFFFu});
             s.texture = int32_t(texture);
             s.source_min = {1, 2};
             s.source_max = {5, 6};
             c.draw_rect(&r, s);
         },
         {1, 1, 1, 1, 10, 50, 20, 30, 1, 2, 4, 4}},
        {"solid line",
         [&](gl_render_context& c) {
             // After the tint come the vector along the line, 30.5 - 10.5 = 20 by 0, and the one
             // across it, as long as the line is thick. The sign of the -0 does not matter to the
             // comparison.
             vec2 a{10.5, 20.5}, b{30.5, 20.5};
             c.draw_line(&a, &b, solid_line);
         },
         {1, 0, 0, 1, 20, 0, -0.0f, 2, 11, 79, 0, 0}},
        {"stippled line",
         [&](gl_render_context& c) {
             // The first twelve floats equal the solid line's; the stipple adds one more texel of
             // four.
             vec2 a{10.5, 20.5}, b{30.5, 20.5};
             c.draw_line(&a, &b, stippled);
         },
         {1, 0, 0, 1, 20, 0, -0.0f, 2, 11, 79, 0, 0, 20, 80, 10, 6}},
        {"squiggle line",
         [&](gl_render_context& c) {
             // As long as the solid line's record; just the last two floats differ.
             vec2 a{10.5, 20.5}, b{30.5, 20.5};
             c.draw_line(&a, &b, squiggle);
         },
         {1, 0, 0, 1, 20, 0, -0.0f, 2, 11, 79, 2, 20}},
        {"stippled Bezier, five texels",
         [&](gl_render_context& c) {
             // The inner control points sit on the ends, so the curve is a straight run of 60
             // pixels. At y = 50 in a frame 100 high, flipping leaves y unchanged.
             vec2 p0{0, 50}, p1{0, 50}, p2{60, 50}, p3{60, 50};
             line_style s = stippled;
             s.antialias = true;
             c.draw_bezier(&p0, &p1, &p2, &p3, s);
         },
         {1, 0, 0, 1, 0, 50, 0, 50, 60, 50, 60, 50, 2, 0, 0, 0, 60, 50, 10, 6}},
    };
    for (const record_case& k : cases) {
        SCOPED_TRACE(k.name);
        // Built anew for each case, so the uploads of one case cannot be counted in the next.
        capturing seen;
        in_context(k.draw);
        // Stops here unless there was exactly one upload, since the first one is read next. The
        // size check below likewise keeps the loop within both vectors.
        ASSERT_EQ(seen.seen.uploads.size(), 1u);
        const std::vector<float>& got = seen.seen.uploads[0];
        ASSERT_EQ(got.size(), k.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.expected[i], 1e-4) << "float " << i;
    }
}

TEST_F(gl_batches, place_glyphs_by_their_sub_pixel_variant_and_skip_blank_ones) {
    const uint32_t m = glyph_of("M");
    // Asked for at scale 1, the scale of the context that draws below.
    gl_glyph_cache& cache = data->loader()->glyph_cache_for(font()->font.get(), 1);
    // The variant is the fraction of x in sixths, cut down: 0.5 × 6 = 3, and 0.99 × 6 = 5.94 stays
    // 5 instead of moving on to the next pixel.
    for (const auto& [x, variant] : std::vector<std::pair<float, int>>{{10.5f, 3}, {10.99f, 5}, {10.0f, 0}}) {
        SCOPED_TRACE(x);
        // Copied before anything is drawn, so the comparison does not depend on what drawing does
        // to the cache.
        const gl_glyph_variant expected = cache.entry_for(m, 0).variants[variant];
        const fx_layout_ptr run = repeated_glyph(m, 1, x);
        capturing seen;
        in_context([&](gl_render_context& c) {
            c.draw_glyphs(font(), {0, 50}, rgba8{0xFF000000u}, run.get(), false);
        });
        ASSERT_EQ(seen.seen.uploads.size(), 1u);
        const std::vector<float>& got = seen.seen.uploads[0];
        ASSERT_EQ(got.size(), 12u);
        // The quad itself starts on a whole pixel; the fraction of x shows only in which variant
        // is drawn. Floats 8 and 9 are that variant's position in the cache texture.
        EXPECT_EQ(got[4], std::floor(x + expected.left));
        EXPECT_EQ(got[6], expected.width);
        EXPECT_EQ(got[8], float(expected.x));
        EXPECT_EQ(got[9], float(expected.y));
        EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + 4), (std::vector<float>{0, 0, 0, 1}))
            << "glyph tints are not premultiplied";
    }
    // Three blank glyphs leave the batch empty, and an empty batch must neither upload nor draw.
    const fx_layout_ptr space = font()->font->shape_utf8("   ", 3);
    capturing seen;
    in_context([&](gl_render_context& c) {
        c.draw_glyphs(font(), {0, 50}, rgba8{0xFF000000u}, space.get(), false);
    });
    EXPECT_TRUE(seen.seen.uploads.empty() && seen.seen.draws.empty()) << "a space makes no instance";
}

TEST_F(gl_batches, draw_textured_rectangles_above_fills_and_each_glyph_mode_apart) {
    const uint32_t texture = [] {
        std::vector<uint32_t> pixels(64, 0xFF00FF00u);
        return px_create_texture(8, 8, 8, true, pixels.data());
    }();
    // Made here and not through in_context, because the pixels are read back after the context has
    // ended, which the inner block brings about.
    test_support::gl_frame frame(100, 100);
    {
        gl_render_context c({100, 100}, *data, {0, 0, 100, 100}, 1, 0);
        c.begin_rect_batch();
        // Lies wholly within the fill that follows, so plain call order would hide it.
        rect textured_rect{10, 10, 30, 30};
        rect_style s = solid(rgba8{0xFFFFFFFFu});
        s.texture = int32_t(texture);
        s.source_max = {8, 8};
        c.draw_rect(&textured_rect, s);
        rect fill{0, 0, 50, 50};
        c.draw_rect(&fill, solid(rgba8{0xFF0000FFu}));
        c.end_rect_batch();
    }
    const test_support::image im = test_support::read_frame(100, 100);
    EXPECT_EQ(im.at(20, 20), 0xFF00FF00u) << "the texture drawn first still lies on top";
    // Only the fill covers this point. Red is given in the lowest byte and read back in the third,
    // so 0xFF0000FF becomes 0xFFFF0000.
    EXPECT_EQ(im.at(40, 40), 0xFFFF0000u);

    // The same two glyphs are drawn plain, faded and plain again, so batching by mode has to reach
    // across the faded call.
    const fx_layout_ptr run = font()->font->shape_utf8("Ab", 2);
    capturing seen;
    in_context([&](gl_render_context& c) {
        c.begin_glyph_batch();
        c.draw_glyphs(font(), {0, 20}, rgba8{0xFF000000u}, run.get(), false);
        c.draw_glyphs_faded(font(), {0, 40}, rgba8{0xFF000000u}, run.get(), false, 0, 20);
        c.draw_glyphs(font(), {0, 60}, rgba8{0xFF000000u}, run.get(), false);
        EXPECT_TRUE(seen.seen.draws.empty()) << "nothing draws while the bracket is open";
        c.end_glyph_batch();
    });
    ASSERT_EQ(seen.seen.draws.size(), 2u) << "one batch per mode";
    // Two glyphs from each of the two plain calls share this draw.
    EXPECT_EQ(seen.seen.draws[0].instances, 4);
    EXPECT_EQ(uint32_t(seen.seen.draws[0].program), program_id(gl_program_slot::glyph)) << "plain first";
    EXPECT_EQ(uint32_t(seen.seen.draws[1].program), program_id(gl_program_slot::glyph_faded));
}

} // namespace gl_batch_tests
