// The frame's draw queue: a page of clipped cells (rounded rectangles with labels) is drawn with one
// instanced draw per kind, yet every pixel comes out as when each call draws at once, in call order,
// overlaps and clips included.
#include <memory>
#include <string>
#include <vector>

#include "gl_scene.h"
#include "platform/font/font_lookup.h"
#include "render/gl/gl_batches.h"
#include "render/gl/gl_programs.h"
#include "render/gl/gl_render_data.h"
#include "render/gl/gl_texture_epoch.h"
#include "render/support/solid_style.h"

namespace gl_draw_queue_tests {

using test_support::gl_scene_suite;
using test_support::image;
using test_support::solid;

std::vector<uint32_t>* seen_programs = nullptr;
PFNGLDRAWRANGEELEMENTSPROC passed_draw = nullptr;

void GLAPIENTRY noting_draw(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                            const void* indices) {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    seen_programs->push_back(uint32_t(program));
    passed_draw(mode, start, end, count, type, indices);
}

// The programs of the queue's draws made while it lives, in order.
struct draw_log {
    std::vector<uint32_t> programs;
    draw_log() {
        seen_programs = &programs;
        passed_draw = std::exchange(gl::glDrawRangeElements, noting_draw);
    }
    ~draw_log() {
        gl::glDrawRangeElements = passed_draw;
        seen_programs = nullptr;
    }
};

px_font* label_font() {
    return px_get_font("DejaVu Sans", 11, font_option::directwrite | font_option::subpixel_antialias);
}

// The text shaped with the label font, kept as long as a step holds it.
std::shared_ptr<const fx_layout> shaped(const std::string& text) {
    return std::shared_ptr<const fx_layout>(
        label_font()->font->shape_utf8(text.data(), text.size()).release(), fx_layout_deleter{});
}

std::uintptr_t draw_nothing(px_render_context*, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                            std::uintptr_t) {
    return 0;
}

// Makes the context draw what it holds: each call then draws on its own, as without a queue.
void draw_now(px_render_context& c) {
    c.invoke(0, 0, 0, 0, 0, draw_nothing);
}

using step_function = std::function<void(px_render_context&)>;

// A page of 6 columns of cells 40 x 30, each under its own clip: a rounded rectangle (every third one
// translucent, every fifth bordered) and a label; with `overflow` the labels of the last column run
// past their cells.
std::vector<step_function> page_of_cells(int rows = 4, bool overflow = true) {
    std::vector<step_function> steps;
    steps.push_back([rows](px_render_context& c) {
        rect all{0, 0, 240, rows * 30.0};
        c.draw_rect(&all, solid(rgba8{0xFF202020u}));
    });
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 6; ++column) {
            const int i = row * 6 + column;
            const std::string text =
                overflow && column == 5 ? "overflowing label " + std::to_string(i) : "c" + std::to_string(i);
            const std::shared_ptr<const fx_layout> label = shaped(text);
            steps.push_back([row, column, i, label](px_render_context& c) {
                c.save(false);
                c.clip_rect({column * 40.0, row * 30.0, column * 40.0 + 40, row * 30.0 + 30});
                c.translate(column * 40.0, row * 30.0);
                rect r{1, 1, 39, 29};
                float radii[4] = {3, 3, 5, 0};
                border_style border;
                if (i % 5 == 0) {
                    border.widths[0] = border.widths[3] = 1;
                    border.colors[0] = border.colors[3] = argb_color{0xFF80A0FFu};
                }
                c.draw_rounded_rect(&r, rgba8{i % 3 == 0 ? 0x803A6430u : 0xFF3A3430u}, radii, &border);
                c.draw_glyphs(label_font(), {4, 18}, rgba8{0xFFE8E8E8u}, label.get(), false);
                c.restore();
            });
        }
    return steps;
}

// Draws that overlap across kinds: a translucent fill over cells already drawn, rounded rectangles
// and text over it, a line (drawn apart from the queue) and a rectangle over the line.
std::vector<step_function> overlapping_kinds() {
    const std::shared_ptr<const fx_layout> label = shaped("over the fill");
    std::vector<step_function> steps = page_of_cells();
    steps.push_back([](px_render_context& c) {
        rect band{20, 20, 200, 70};
        c.draw_rect(&band, solid(rgba8{0x8040A0E0u}));
    });
    steps.push_back([](px_render_context& c) {
        rect r{50, 40, 120, 90};
        float radii[4] = {8, 8, 8, 8};
        c.draw_rounded_rect(&r, rgba8{0xC0E04040u}, radii, nullptr);
    });
    steps.push_back([label](px_render_context& c) {
        c.draw_glyphs(label_font(), {30, 60}, rgba8{0xFF000000u}, label.get(), false);
    });
    steps.push_back([](px_render_context& c) {
        vec2 a{0, 65.5}, b{240, 65.5};
        c.draw_line(&a, &b, {rgba8{0xFFFFFF00u}, 2});
    });
    steps.push_back([](px_render_context& c) {
        rect r{100, 60, 130, 75};
        float radii[4] = {2, 2, 2, 2};
        c.draw_rounded_rect(&r, rgba8{0xFF20C020u}, radii, nullptr);
    });
    // Lines of every kind and curves in one batch, each crossed by what is drawn after the batch.
    steps.push_back([](px_render_context& c) {
        c.begin_line_batch();
        line_style stippled{rgba8{0xFF40FFFFu}, 1};
        stippled.kind = line_kind::stippled;
        line_style squiggle{rgba8{0xFFFF8040u}, 3};
        squiggle.kind = line_kind::squiggle;
        vec2 a{5, 95.5}, b{235, 95.5}, e{5, 105}, f{235, 105};
        c.draw_line(&a, &b, stippled);
        c.draw_line(&e, &f, squiggle);
        for (const bool antialias : {true, false}) {
            line_style curve{rgba8{antialias ? 0xFFE0E0FFu : 0xFFFF40FFu}, 2, antialias};
            vec2 p0{10, antialias ? 20.0 : 40.0}, p1{80, 110}, p2{160, -10}, p3{230, 80};
            c.draw_bezier(&p0, &p1, &p2, &p3, curve);
            curve.kind = line_kind::stippled;
            vec2 q0{10, 110}, q1{60, 60}, q2{180, 120}, q3{230, antialias ? 30.0 : 50.0};
            c.draw_bezier(&q0, &q1, &q2, &q3, curve);
        }
        c.end_line_batch();
    });
    steps.push_back([](px_render_context& c) {
        rect over{60, 30, 200, 112};
        c.draw_rect(&over, solid(rgba8{0x6020E020u}));
        c.draw_glyphs(label_font(), {70, 100}, rgba8{0xFF101010u}, shaped("over the curves").get(), false);
    });
    return steps;
}

class gl_draw_queue : public gl_scene_suite {
protected:
    static image paint(const std::vector<step_function>& steps, bool each_at_once) {
        return gl_image(240, 120, 1, [&](px_render_context& c) {
            for (const step_function& step : steps) {
                step(c);
                if (each_at_once)
                    draw_now(c);
            }
        });
    }
    static uint32_t program_id(gl_program_slot slot) {
        return all_programs(*data->loader())[size_t(slot)].id;
    }
};

TEST_F(gl_draw_queue, paints_every_pixel_as_drawing_each_call_at_once_does) {
    const struct {
        const char* name;
        std::vector<step_function> steps;
    } scenes[] = {{"a page of clipped cells", page_of_cells()},
                  {"draws overlapping across kinds", overlapping_kinds()}};
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const image queued = paint(scene.steps, false);
        const image at_once = paint(scene.steps, true);
        int differing = 0;
        for (size_t i = 0; i < queued.pixels.size(); ++i)
            differing += queued.pixels[i] != at_once.pixels[i];
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(gl_draw_queue, draws_a_page_of_cells_with_as_many_draws_whatever_the_number_of_cells) {
    std::vector<size_t> draws;
    for (const int rows : {4, 16}) {
        const std::vector<step_function> steps = page_of_cells(rows, false);
        draw_log log;
        gl_image(240, rows * 30, 1, [&](px_render_context& c) {
            for (const step_function& step : steps)
                step(c);
        });
        draws.push_back(log.programs.size());
    }
    EXPECT_EQ(draws[0], draws[1]) << "24 and 96 cells";
    // The background is the frame's clear; opaque and translucent fills draw apart, corners and
    // bordered cells apart, and the labels once after the first fills and again after the first
    // fills of the other kind.
    EXPECT_LE(draws[0], 7u) << "plain, translucent and bordered cells, corners, labels";
}

TEST_F(gl_draw_queue, keeps_later_draws_over_earlier_ones_they_touch) {
    draw_log log;
    const image im = gl_image(100, 100, 1, [](px_render_context& c) {
        float radii[4] = {2, 2, 2, 2};
        rect a{0, 0, 50, 50};
        c.draw_rounded_rect(&a, rgba8{0xFFFF0000u}, radii, nullptr);
        rect fill{30, 30, 70, 70};
        c.draw_rect(&fill, solid(rgba8{0xFF0000FFu}));
        rect over{40, 40, 60, 60};
        c.draw_rounded_rect(&over, rgba8{0xFF00FF00u}, radii, nullptr);
        rect apart{80, 0, 100, 20};
        c.draw_rounded_rect(&apart, rgba8{0xFFFFFF00u}, radii, nullptr);
        // Partly outside its clip, drawn under it; the clip still holds when it shares a draw.
        c.save(false);
        c.clip_rect({0, 80, 10, 100});
        rect clipped{0, 80, 20, 100};
        c.draw_rounded_rect(&clipped, rgba8{0xFFFF00FFu}, radii, nullptr);
        c.restore();
    });
    // The colours are given red first; the image holds red in the third byte.
    const auto image_word = [](uint32_t color) {
        return (color & 0xff00ff00u) | ((color & 0xffu) << 16) | ((color >> 16) & 0xffu);
    };
    EXPECT_EQ(im.at(10, 10), image_word(0xFFFF0000u)) << "the first rectangle";
    EXPECT_EQ(im.at(35, 35), image_word(0xFF0000FFu)) << "the fill over it";
    EXPECT_EQ(im.at(50, 50), image_word(0xFF00FF00u)) << "the rectangle drawn over the fill";
    EXPECT_EQ(im.at(90, 10), image_word(0xFFFFFF00u)) << "the rectangle apart";
    EXPECT_EQ(im.at(5, 90), image_word(0xFFFF00FFu)) << "inside its clip";
    EXPECT_EQ(im.at(15, 90), 0u) << "outside its clip";
    const uint32_t corners = program_id(gl_program_slot::rect_corner);
    const uint32_t fill = program_id(gl_program_slot::filled_rect);
    // Each rounded rectangle goes as its corners and then its fills: the blue fill joins the first
    // one's fills, the second one's corners draw above it, the rectangle apart joins those draws,
    // and the clipped one's fills draw under a scissor of their own.
    EXPECT_EQ(log.programs, (std::vector<uint32_t>{corners, fill, corners, fill}));
}

TEST_F(gl_draw_queue, draws_lines_and_curves_in_call_order_with_what_they_cross) {
    // A stroke along y = 50 from x = 10 to 230, and an opaque fill over x 100 to 140 drawn before or
    // after it: the stroke shows outside the fill, and the later of the two inside it.
    const auto stroke = [](px_render_context& c, bool curve, bool antialias) {
        c.begin_line_batch();
        line_style style{rgba8{0xFF0000FFu}, 6, antialias};
        vec2 p0{10, 50}, p1{80, 50}, p2{160, 50}, p3{230, 50};
        if (curve)
            c.draw_bezier(&p0, &p1, &p2, &p3, style);
        else
            c.draw_line(&p0, &p3, style);
        c.end_line_batch();
    };
    const auto fill = [](px_render_context& c) {
        rect r{100, 20, 140, 80};
        c.draw_rect(&r, solid(rgba8{0xFF00FF00u}));
    };
    // The stroke red and the fill green, as the image holds them (red in the third byte).
    constexpr uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u;
    const struct {
        const char* name;
        bool curve, antialias;
    } strokes[] = {
        {"a line", false, false}, {"an aliased curve", true, false}, {"an antialiased curve", true, true}};
    for (const auto& k : strokes) {
        SCOPED_TRACE(k.name);
        for (const bool fill_first : {true, false}) {
            const image im = gl_image(240, 100, 1, [&](px_render_context& c) {
                // A fill apart, first: a later fill that wrongly misses the stroke would join its draw,
                // under the stroke.
                rect apart{0, 0, 5, 5};
                c.draw_rect(&apart, solid(rgba8{0xFF00FF00u}));
                if (fill_first)
                    fill(c);
                stroke(c, k.curve, k.antialias);
                if (!fill_first)
                    fill(c);
            });
            EXPECT_EQ(im.at(50, 50), red) << "the stroke";
            EXPECT_EQ(im.at(200, 50), red) << "the stroke";
            EXPECT_EQ(im.at(120, 50), fill_first ? red : green) << "where they cross";
            EXPECT_EQ(im.at(120, 30), green) << "the fill";
        }
    }
}

TEST_F(gl_draw_queue, draws_rounded_rectangles_in_pieces_as_one_rounded_quad_does) {
    const struct {
        const char* name;
        float x, y, width, height;
        float tint[4];
        float radii[4];
    } cases[] = {
        {"opaque, one radius", 10, 10, 46, 20, {0.2f, 0.2f, 0.23f, 1}, {3, 3, 3, 3}},
        {"translucent", 70, 10, 40, 30, {0.1f, 0.15f, 0.25f, 0.5f}, {4, 4, 4, 4}},
        {"radii apart, one of none", 10, 45, 60, 40, {0.1f, 0.25f, 0.9f, 1}, {8, 2, 0, 5}},
        {"a fractional radius", 80, 50, 30, 30, {0.6f, 0.2f, 0.1f, 0.75f}, {3.75f, 3.75f, 3.75f, 3.75f}},
        {"corners meeting", 120, 10, 20, 12, {0.05f, 0.7f, 0.25f, 1}, {6, 6, 6, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gl_shaped_rect shaped;
        shaped.x = c.x;
        shaped.y = c.y;
        shaped.width = c.width;
        shaped.height = c.height;
        std::copy(c.tint, c.tint + 4, shaped.tint);
        std::copy(c.radii, c.radii + 4, shaped.radii);
        draw_log log;
        const image pieces =
            gl_image(160, 100, 1, [&](px_render_context&) { queue_rounded_rect(*data, shaped); });
        EXPECT_GT(log.programs.size(), 1u) << "drawn in pieces";
        const image whole = gl_image(160, 100, 1, [&](px_render_context&) {
            queue_shaped_rect(*data, gl_program_slot::rect_rounded, shaped);
        });
        int differing = 0;
        for (size_t i = 0; i < whole.pixels.size(); ++i)
            differing += pieces.pixels[i] != whole.pixels[i];
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(gl_draw_queue, clears_the_frame_to_an_opaque_fill_over_all_of_it_queued_first) {
    const auto fill = [](rect r, uint32_t color) {
        return [r, color](px_render_context& c) {
            rect at = r;
            c.draw_rect(&at, solid(rgba8{color}));
        };
    };
    const rect all{0, 0, 100, 100};
    const struct {
        const char* name;
        std::vector<step_function> steps;
        size_t draws;
        uint32_t corner, middle;
    } cases[] = {
        {"opaque, first: the clear", {fill(all, 0xFF0000FFu)}, 0, 0xFFFF0000u, 0xFFFF0000u},
        {"opaque, first, then more",
         {fill(all, 0xFF0000FFu), fill({40, 40, 60, 60}, 0xFF00FF00u)},
         1,
         0xFFFF0000u,
         0xFF00FF00u},
        {"after another fill: drawn over it",
         {fill({40, 40, 60, 60}, 0xFF00FF00u), fill(all, 0xFF0000FFu)},
         1,
         0xFFFF0000u,
         0xFFFF0000u},
        {"translucent: blended over the clear", {fill(all, 0x800000FFu)}, 1, 0x80800000u, 0x80800000u},
        {"under a smaller clip: drawn under it",
         {[](px_render_context& c) {
              c.clip_rect({20, 20, 80, 80});
          },
          fill(all, 0xFF0000FFu)},
         1,
         0u,
         0xFFFF0000u},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        draw_log log;
        const image im = gl_image(100, 100, 1, [&](px_render_context& c) {
            for (const step_function& step : k.steps)
                step(c);
        });
        EXPECT_EQ(log.programs.size(), k.draws);
        EXPECT_EQ(im.at(5, 5), k.corner);
        EXPECT_EQ(im.at(50, 50), k.middle);
    }
}

// A page of 8 x 6 cells over five by three tiles of the frame, with labels that can change, a line, a
// polygon (drawn past the queue) and a background fill (the frame's clear).
struct tiled_page {
    static constexpr int width = 320, height = 192;
    std::vector<std::string> labels;
    bool line = false;
    bool polygon = false;
    uint32_t background = 0xFF202020u;

    tiled_page() {
        for (int i = 0; i < 48; ++i)
            labels.push_back("c" + std::to_string(i));
    }
    void paint(px_render_context& c) const {
        rect all{0, 0, width, height};
        c.draw_rect(&all, solid(rgba8{background}));
        for (int i = 0; i < 48; ++i) {
            const int column = i % 8, row = i / 8;
            c.save(false);
            c.clip_rect({column * 40.0, row * 32.0, column * 40.0 + 40, row * 32.0 + 32});
            c.translate(column * 40.0, row * 32.0);
            rect r{1, 1, 39, 31};
            float radii[4] = {3, 3, 3, 3};
            c.draw_rounded_rect(&r, rgba8{i % 3 ? 0xFF3A3430u : 0x803A6430u}, radii, nullptr);
            c.draw_glyphs(label_font(), {4, 20}, rgba8{0xFFE8E8E8u}, shaped(labels[size_t(i)]).get(), false);
            c.restore();
        }
        if (line) {
            vec2 a{10, 100.5}, b{300, 100.5};
            c.draw_line(&a, &b, {rgba8{0xFFFFFF00u}, 2});
        }
        if (polygon) {
            const vec2 points[3] = {{150, 20}, {230, 60}, {170, 90}};
            c.draw_polygon(points, 3, rgba8{0xC080C0FFu}, rgba8{0xFF000000u}, 0, 0, corner_kind::sharp);
        }
    }
};

bool inside(const pixel_rect& r, int x, int y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

TEST_F(gl_draw_queue, a_kept_frame_buffer_gets_only_the_tiles_whose_draws_changed_with_every_pixel_right) {
    constexpr int w = tiled_page::width, h = tiled_page::height;
    const pixel_rect whole{0, 0, w, h}, middle{64, 64, 192, 128};
    // A tile far from the changed label, scribbled on behind the queue's back: it shows whether the
    // frame drew there.
    const pixel_rect scribble{256, 128, 320, 192};
    tiled_page a;
    tiled_page b = a;
    b.labels[9] = "edited";
    tiled_page c = b;
    c.line = true;
    tiled_page p = b;
    p.polygon = true;
    tiled_page d = b;
    d.background = 0xFF303060u;
    const struct {
        const char* name;
        const tiled_page* page;
        uint64_t generation;
        pixel_rect clip;
        // Something done to the frame buffer or the textures first.
        std::function<void()> before;
        bool draws;
        bool scribbled = false;
    } frames[] = {
        {"the buffer's first frame", &a, 1, whole, nullptr, true},
        {"the same frame again", &a, 1, whole, nullptr, false},
        {"one label changed", &b, 1, whole, nullptr, true},
        {"a line", &c, 1, whole, nullptr, true},
        {"the line again", &c, 1, whole, nullptr, false},
        {"a polygon drawn past the queue", &p, 1, whole, nullptr, true},
        {"the polygon's tiles again", &p, 1, whole, nullptr, true},
        {"the polygon gone", &b, 1, whole, nullptr, true},
        {"another clear colour", &d, 1, whole, nullptr, true},
        {"the buffer cleared by others, under a new generation", &d, 2, whole,
         [] {
             glClearColor(1, 0, 0, 1);
             glClear(GL_COLOR_BUFFER_BIT);
         },
         true},
        {"a texture replaced", &d, 2, whole, [] { gl_texture_replaced(); }, true},
        {"another page under a smaller clip", &b, 2, middle, nullptr, true},
        {"that page whole", &b, 2, whole, nullptr, true},
        {"that page again: no tile drawn", &b, 2, whole, nullptr, false, true},
        {"one label changed back: its tiles alone drawn", &a, 2, whole, nullptr, true, true},
    };
    // Each frame as a frame buffer of unknown contents gets it, drawn whole; made first, since a
    // frame of unknown contents forgets what the queue kept.
    std::vector<image> expected;
    expected.reserve(std::size(frames));
    for (const auto& f : frames) {
        image full = gl_image(w, h, 1, [&](px_render_context& context) { f.page->paint(context); });
        if (!expected.empty())
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (!inside(f.clip, x, y))
                        full.pixels[size_t(y) * w + x] = expected.back().at(x, y);
        expected.push_back(std::move(full));
    }
    test_support::gl_frame kept(w, h);
    for (size_t i = 0; i < std::size(frames); ++i) {
        const auto& f = frames[i];
        SCOPED_TRACE(f.name);
        kept.bind();
        if (f.before)
            f.before();
        if (f.scribbled && !frames[i - 1].scribbled) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(scribble.x0, h - scribble.y1, scribble.width(), scribble.height());
            glClearColor(1, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        draw_log log;
        {
            gl_render_context context({double(w), double(h)}, *data, f.clip, 1, 0, f.generation);
            f.page->paint(context);
        }
        const image got = test_support::read_frame(w, h);
        EXPECT_EQ(!log.programs.empty(), f.draws) << log.programs.size() << " draws";
        int differing = 0, scribble_left = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (f.scribbled && inside(scribble, x, y))
                    scribble_left += got.at(x, y) == 0xFFFF00FFu;
                else
                    differing += got.at(x, y) != expected[i].at(x, y);
            }
        EXPECT_EQ(differing, 0);
        if (f.scribbled)
            EXPECT_EQ(scribble_left, scribble.width() * scribble.height()) << "the far tile was not drawn";
    }
}

} // namespace gl_draw_queue_tests
