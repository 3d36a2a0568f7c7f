// The renderer's programs on llvmpipe: the table builds once per share group, uniform locations are
// cached, and the rectangle (from instance records), checkerboard and gradient programs compute what
// they promise.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "render/gl/gl_batches.h"
#include "render/gl/gl_programs.h"
#include "render/gl/gl_render_data.h"
#include "render/gl/gl_test_frame.h"
#include "support/log_capture.h"

namespace {

using test_support::gl_test_frame;

// The wrappers below are plain functions, as the entry-point table holds bare function pointers,
// so the counts and the saved real entry points have to live at namespace scope. call_counters
// sets and resets them.
int shaders_compiled = 0;
int uniform_lookups = 0;
PFNGLCREATESHADERPROC passed_create_shader = nullptr;
PFNGLGETUNIFORMLOCATIONPROC real_uniform_location = nullptr;

GLuint GLAPIENTRY count_shader_compile(GLenum stage) {
    ++shaders_compiled;
    return passed_create_shader(stage);
}
GLint GLAPIENTRY counting_uniform_location(GLuint program, const GLchar* name) {
    ++uniform_lookups;
    return real_uniform_location(program, name);
}

// Counts the calls through the entry-point table while it lives.
struct call_counters {
    // Each exchange saves the current pointer and installs the wrapper in one step. Only one
    // instance may live at a time: a second would save the wrapper itself as the real entry point,
    // and the next call would recurse without end.
    call_counters() {
        passed_create_shader = std::exchange(gl::glCreateShader, count_shader_compile);
        real_uniform_location = std::exchange(gl::glGetUniformLocation, counting_uniform_location);
        shaders_compiled = uniform_lookups = 0;
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT, so
    // later tests get the real entry points back.
    ~call_counters() {
        gl::glCreateShader = passed_create_shader;
        gl::glGetUniformLocation = real_uniform_location;
    }
};

class gl_programs : public test_support::gl_render_suite {
protected:
    // The slot's numeric value is the index, so the order of the enum and the order of the program
    // table have to agree.
    gl_program& program(gl_program_slot slot) {
        return all_programs(*data->loader())[static_cast<size_t>(slot)];
    }

    // Draws the program's quad over the whole frame buffer after `set` gave its uniforms.
    template <class Uniforms>
    void draw(gl_program_slot slot, double width, double height, Uniforms set) {
        data->begin_frame(width, height);
        gl_program& p = program(slot);
        // glUniform calls write to the program in use, so the program is bound before the caller's
        // function sets its values, and the quad is then drawn with the same program.
        gl::glUseProgram(p.id);
        set(p);
        data->draw_quad();
    }

    // Draws one instance of a rectangle program over a frame buffer of the size.
    void draw_shaped(gl_program_slot slot, int width, int height, const gl_shaped_rect& r) {
        data->begin_frame(width, height);
        // The queue is opened for the whole frame, takes a single record and is flushed at once,
        // so a test can read the pixels as soon as this returns.
        data->queue().begin(width, height, {0, 0, width, height});
        queue_shaped_rect(*data, slot, r);
        data->queue().flush(*data);
    }
};

// Copies as many floats as the list holds and checks no bound, so `out` needs room for the whole
// list.
void set_floats(float* out, std::initializer_list<float> values) {
    std::copy(values.begin(), values.end(), out);
}

// Sets the geometry alone; tint, borders and border colours keep what the record already holds.
void place(gl_shaped_rect& r, float x, float y, float width, float height) {
    r.x = x;
    r.y = y;
    r.width = width;
    r.height = height;
}

TEST_F(gl_programs, all_programs_build_once_per_share_group) {
    // The table is walked before the counters go in, which keeps an earlier build out of the
    // count.
    for (const gl_program& p : all_programs(*data->loader()))
        EXPECT_NE(p.id, 0u);
    call_counters counters;
    std::string error;
    EXPECT_TRUE(load_gl_programs(*data->loader(), error));
    EXPECT_EQ(shaders_compiled, 0) << "a second build compiles nothing";

    // A fresh loader compiles a vertex and a fragment shader per program.
    texture_cache cache;
    gl_render_data_loader fresh(cache);
    ASSERT_TRUE(load_gl_programs(fresh, error)) << error;
    // Two shaders per program make 52 for 26 programs, so adding a program raises this by two. The
    // equal size of the shader map shows that each one is stored under a name of its own.
    EXPECT_EQ(shaders_compiled, 52);
    EXPECT_EQ(fresh.shaders.size(), 52u);
    EXPECT_EQ(fresh.shaders.count("checkerboard .vert"), 1u) << "the name keeps its trailing blank";
    EXPECT_EQ(fresh.shaders.count("checkerboard .frag"), 1u);
    EXPECT_STREQ(gl_program_name(gl_program_slot::checkerboard), "checkerboard ");
    EXPECT_STREQ(gl_program_name(gl_program_slot::gradient), "gradient");
}

TEST_F(gl_programs, a_failed_shader_stays_cached_and_fails_the_later_link) {
    texture_cache cache;
    gl_render_data_loader loader(cache);
    test_support::log_capture log;
    uint32_t shader = 0;
    std::string error;
    // Plants a broken shader under the very key that the table's first program looks up, so the
    // later load finds a failed entry instead of compiling good source.
    EXPECT_FALSE(build_shader_source(loader, "rect.vert", GL_VERTEX_SHADER, {}, "void main() { broken",
                                     shader, error));
    EXPECT_TRUE(log.contains("GL Shader 'rect.vert' compilation failed: " + error));
    call_counters counters;
    // Emptied so that the text compared with the linking message below cannot be left over from
    // the compilation.
    error.clear();
    EXPECT_FALSE(load_gl_programs(loader, error));
    // The count of one also shows that loading stops at the first program that fails: going on
    // would have compiled the shaders of the others.
    EXPECT_EQ(shaders_compiled, 1) << "only rect.frag is compiled; rect.vert comes from the cache";
    EXPECT_NE(loader.programs[0].id, 0u) << "the failed program keeps its name";
    EXPECT_TRUE(log.contains("GL Program 'rect' linking failed: " + error));
}

TEST_F(gl_programs, glyph_programs_are_picked_by_colour_and_kind) {
    // The last two rows hold kinds outside 0 to 2. They fall back to the plain program, while the
    // colour flag still picks between its two versions.
    const struct {
        bool colored;
        int kind;
        gl_program_slot slot;
    } cases[] = {
        {false, 0, gl_program_slot::glyph},         {true, 0, gl_program_slot::glyph_colored},
        {false, 1, gl_program_slot::glyph_faded},   {true, 1, gl_program_slot::glyph_faded_colored},
        {false, 2, gl_program_slot::glyph_clipped}, {true, 2, gl_program_slot::glyph_clipped_colored},
        {false, 7, gl_program_slot::glyph},         {true, -1, gl_program_slot::glyph_colored},
    };
    // Addresses are compared, so the choice must be the very entry of the table and not just one
    // with equal contents.
    for (const auto& c : cases)
        EXPECT_EQ(&glyph_program_for(*data->loader(), c.colored, c.kind), &program(c.slot)) << c.kind;
}

TEST_F(gl_programs, uniform_locations_are_asked_once_and_unknown_names_stay_minus_one) {
    gl_program& p = program(gl_program_slot::gradient);
    call_counters counters;
    const int32_t viewport = p.uniform_location("viewport");
    EXPECT_GE(viewport, 0);
    EXPECT_EQ(p.uniform_location("no_such_uniform"), -1);
    // The number is taken after both names were asked once. It is compared with itself later,
    // since "viewport" may already have been cached before this test.
    const int lookups = uniform_lookups;
    EXPECT_EQ(p.uniform_location("viewport"), viewport);
    EXPECT_EQ(p.uniform_location("no_such_uniform"), -1);
    EXPECT_EQ(uniform_lookups, lookups) << "answers come from the cache, -1 included";
    // The table doubles before an insertion would fill more than three quarters of it.
    static const char* const names[] = {"position", "size",   "point1", "point2",
                                        "color1",   "color2", "u7",     "u8"};
    for (const char* name : names)
        p.uniform_location(name);
    // Ten names are the eight of the list plus "viewport" and the unknown one. Eight slots take
    // six names before doubling and sixteen take twelve, so ten names need sixteen slots. The six
    // names the gradient test sets are in the list too, so running it first changes nothing.
    EXPECT_EQ(p.cached_uniforms(), 10u);
    EXPECT_EQ(p.cache_slots(), 16u);
    // Asks the driver directly, past the counter, to show that the cached answers survived the
    // move into the larger table.
    for (const char* name : names)
        EXPECT_EQ(p.uniform_location(name), real_uniform_location(p.id, name)) << name;
}

TEST_F(gl_programs, bordered_rectangles_mitre_their_corners_and_count_samples_outside_as_border) {
    gl_test_frame frame(20, 20);
    gl_shaped_rect bordered;
    place(bordered, 0, 0, 20, 20);
    set_floats(bordered.tint, {1, 1, 1, 1});
    set_floats(bordered.borders, {5, 5, 5, 5});
    // The sides are indexed left, top, right, bottom. Pixels read back with red in the lowest
    // byte, so the red left side is 0xFF0000FF below.
    set_floats(bordered.border_colors[0], {1, 0, 0, 1});
    set_floats(bordered.border_colors[1], {0, 1, 0, 1});
    set_floats(bordered.border_colors[2], {0, 0, 1, 1});
    set_floats(bordered.border_colors[3], {1, 1, 0, 1});
    draw_shaped(gl_program_slot::rect_bordered, 20, 20, bordered);
    const struct {
        int x, y;
        uint32_t expected;
        const char* where;
    } cases[] = {
        {1, 17, 0xFF0000FF, "upper-left, below the mitre: left"},
        {3, 18, 0xFF00FF00, "upper-left, above the mitre: top"},
        {18, 16, 0xFFFF0000, "upper-right, below the mitre: right"},
        {10, 1, 0xFF00FFFF, "bottom"},
        {10, 10, 0xFFFFFFFF, "inside: the fill"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame.pixel(c.x, c.y), c.expected) << c.where;

    // Zero-width borders: a pixel on the edge whose samples fall partly outside mixes in the border
    // colour; rounded corners alone keep the fill there.
    gl_shaped_rect edge_rect;
    // The left edge at 2.25 cuts a quarter off pixel 2, which is two of its eight samples. A
    // quarter of blue is 0x40 and three quarters of red is 0xBF, giving 0xFF4000BF.
    place(edge_rect, 2.25f, 2.25f, 10, 10);
    set_floats(edge_rect.tint, {1, 0, 0, 1});
    for (float* side : edge_rect.border_colors)
        set_floats(side, {0, 0, 1, 1});
    gl_test_frame edge(16, 16);
    draw_shaped(gl_program_slot::rect_bordered, 16, 16, edge_rect);
    EXPECT_EQ(edge.pixel(2, 6), 0xFF4000BFu) << "two of eight samples lie left of the rectangle";
    draw_shaped(gl_program_slot::rect_rounded, 16, 16, edge_rect);
    EXPECT_EQ(edge.pixel(2, 6), 0xFF0000FFu);
}

TEST_F(gl_programs, checkerboard_squares_alternate_by_parity) {
    gl_test_frame frame(16, 16);
    draw(gl_program_slot::checkerboard, 16, 16, [](gl_program& p) {
        p.set_vec2("position", 0, 0);
        p.set_vec2("size", 16, 16);
        p.set_float("checkerboard_size", 4);
        p.set_color("front_color", 0xFFFFFFFF, false);
        // The last argument asks for premultiplying: red 0x80 times alpha 0x80 over 255 gives
        // 0x40. Opaque white would come out the same either way.
        p.set_color("back_color", 0x80000080, true);
    });
    const uint32_t front = 0xFFFFFFFF;
    const uint32_t back = 0x80000040; // red 0x80 premultiplied by alpha 0x80
    const struct {
        int x, y;
        uint32_t expected;
    } cases[] = {{1, 1, front}, {5, 1, back}, {1, 5, back}, {5, 5, front}, {15, 9, back}, {12, 12, front}};
    for (const auto& c : cases)
        EXPECT_EQ(frame.pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(gl_programs, gradients_clamp_beyond_their_end_points) {
    gl_test_frame frame(20, 2);
    draw(gl_program_slot::gradient, 20, 2, [](gl_program& p) {
        p.set_vec2("position", 0, 0);
        p.set_vec2("size", 20, 2);
        // The parameter runs over x 5 to 15 and is taken at pixel centres: pixel 4 gives (4.5 - 5)
        // / 10 = -0.05, clamped to 0, and pixel 19 gives 1.45, clamped to 1.
        p.set_vec2("point1", 5, 0);
        p.set_vec2("point2", 15, 0);
        p.set_vec4("color1", 1, 0, 0, 1);
        p.set_vec4("color2", 0, 0, 1, 1);
    });
    EXPECT_EQ(frame.pixel(0, 0), 0xFF0000FFu) << "before the first point";
    EXPECT_EQ(frame.pixel(4, 1), 0xFF0000FFu);
    EXPECT_EQ(frame.pixel(19, 0), 0xFFFF0000u) << "after the second point";
    const uint32_t middle = frame.pixel(10, 0); // t = 0.55
    // At t = 0.55 red is 0.45 * 255 = 114.75 and blue 0.55 * 255 = 140.25; the tolerance of one
    // leaves room for rounding either way.
    EXPECT_NEAR(int(middle & 0xFF), 115, 1);
    EXPECT_NEAR(int((middle >> 16) & 0xFF), 140, 1);
}

} // namespace
