// The control-tree benchmark's tree painted through the OpenGL renderer: bare on a frame buffer
// (sequential and batched) and in a headless window made by the factory with the OpenGL flag, each
// against the raster renderer.
#include "ui/window/support/window_test_support.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_window.h"
#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/state/window_record.h"
#include "render/gl/gl_renderer_hooks.h"
#include "render/gl/gl_scene.h"
#include "ui/controls/paint/paint_tree.h"
#include "ui/window/support/headless_capture.h"
#include "ui/window/support/sample_control_tree.h"

namespace gl_tree_tests {

using namespace sample_tree;
using test_support::image;

// The tree at a quarter of its benchmark size keeps the test quick; the cells, labels and layout
// are the benchmark's.
constexpr int tree_width = width / 2;
constexpr int tree_height = height / 2;

struct laid_out_tree {
    SP<strip_control> root{new strip_control(false)};
    std::vector<cell_control*> cells;
    laid_out_tree() {
        fill_tree(*root, cells);
        root->set_bounds({0, 0, tree_width, tree_height});
        for (int round = 0; round < 5 && (root->layout_dirty() || root->descendant_layout_dirty()); ++round)
            root->update_layout();
    }
};

class gl_tree_paint : public test_support::gl_scene_suite {};

TEST_F(gl_tree_paint, paints_the_benchmark_tree_as_raster_does_sequentially_and_batched) {
    laid_out_tree tree;
    const rect all{0, 0, tree_width, tree_height};
    const image raster = raster_image(tree_width, tree_height, 1, [&](px_render_context& c) {
        paint_control_tree(c, tree.root.get(), all, {0, 0}, {&all, 1});
    });
    const image batched = gl_image(tree_width, tree_height, 1, [&](px_render_context& c) {
        ASSERT_TRUE(c.supports_batching());
        paint_control_tree(c, tree.root.get(), all, {0, 0}, {&all, 1});
    });
    const image sequential = gl_image(tree_width, tree_height, 1, [&](px_render_context& c) {
        tree.root->draw(c, all);
        paint_children(c, *tree.root, all, {0, 0}, {&all, 1});
    });
    for (const image* on_gl : {&batched, &sequential}) {
        const test_support::image_difference d = test_support::compare_images(*on_gl, raster);
        EXPECT_TRUE(d.within({})) << (on_gl == &batched ? "batched: " : "sequential: ") << d.describe();
    }
}

// A plain fill over the control's bounds, with children of its own.
class overlay_scene_fill : public control {
public:
    explicit overlay_scene_fill(uint32_t argb) : color_(argb) {}
    bool needs_own_paint_scope() override { return false; }
    void draw(px_render_context& context, rect) override {
        rect r{0, 0, width(), height()};
        rect_style fill;
        fill.color = rgba8{color_};
        context.draw_rect(&r, fill);
    }

protected:
    ~overlay_scene_fill() override = default;

private:
    uint32_t color_;
};

constexpr uint32_t backdrop_color = 0xff203040u;
constexpr uint32_t backdrop_cell_color = 0xff406080u;
constexpr uint32_t panel_color = 0xff805020u;
constexpr uint32_t overlay_color = 0xffe0d0a0u;
constexpr uint32_t overlay_cell_color = 0xff10a040u;

// A page like the welcome page or an open palette: a backdrop whose own children cover it, a panel
// in front of the backdrop (added before it), and an overlay on layer -1 in front of both.
struct overlay_scene {
    SP<overlay_scene_fill> root{new overlay_scene_fill(0xff000000u)};
    overlay_scene() {
        SP<overlay_scene_fill> overlay{new overlay_scene_fill(overlay_color)};
        overlay->set_layer(-1);
        root->add_child(overlay.get());
        SP<overlay_scene_fill> panel{new overlay_scene_fill(panel_color)};
        root->add_child(panel.get());
        SP<overlay_scene_fill> backdrop{new overlay_scene_fill(backdrop_color)};
        root->add_child(backdrop.get());
        root->set_bounds({0, 0, 200, 120});
        backdrop->set_bounds({0, 0, 200, 120});
        panel->set_bounds({100, 60, 200, 120});
        overlay->set_bounds({40, 20, 160, 100});
        for (int i = 0; i < 4; ++i) {
            SP<overlay_scene_fill> cell{new overlay_scene_fill(backdrop_cell_color)};
            backdrop->add_child(cell.get());
            cell->set_bounds({0, 30.0 * i, 200, 30.0 * i + 28});
        }
        for (int i = 0; i < 2; ++i) {
            SP<overlay_scene_fill> cell{new overlay_scene_fill(overlay_cell_color)};
            overlay->add_child(cell.get());
            cell->set_bounds({10, 10 + 30.0 * i, 110, 30.0 * i + 30});
        }
    }
};

TEST_F(gl_tree_paint, paints_an_overlay_scene_in_the_same_order_as_raster) {
    overlay_scene scene;
    const rect all{0, 0, 200, 120};
    const auto paint = [&](px_render_context& c) {
        paint_control_tree(c, scene.root.get(), all, {0, 0}, {&all, 1});
    };
    const image raster = raster_image(200, 120, 1, paint);
    const image on_gl = gl_image(200, 120, 1, paint);
    struct probe {
        int x, y;
        uint32_t color;
        const char* what;
    };
    const probe probes[] = {
        {20, 10, backdrop_cell_color, "a backdrop cell"},
        {20, 29, backdrop_color, "the backdrop between its cells"},
        {180, 110, panel_color, "the panel over the backdrop and its cells"},
        {45, 25, overlay_color, "the overlay over a backdrop cell"},
        {150, 95, overlay_color, "the overlay over the panel"},
        {60, 35, overlay_cell_color, "an overlay cell"},
        {140, 65, overlay_cell_color, "an overlay cell over the panel"},
    };
    // The fills are given red last; the images hold red in the third byte.
    const auto image_word = [](uint32_t fill) {
        return (fill & 0xff00ff00u) | ((fill & 0xffu) << 16) | ((fill >> 16) & 0xffu);
    };
    for (const probe& p : probes) {
        EXPECT_EQ(raster.at(p.x, p.y), image_word(p.color)) << "raster: " << p.what;
        EXPECT_EQ(on_gl.at(p.x, p.y), image_word(p.color)) << "OpenGL: " << p.what;
    }
    const test_support::image_difference d = test_support::compare_images(on_gl, raster);
    EXPECT_TRUE(d.within({})) << d.describe();
}

class gl_factory_window : public window_test {
protected:
    void SetUp() override {
        test_support::disable_shader_cache();
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
        window_test::SetUp();
        install_gl_renderer();
        reset_gl_failure();
        gl_test_overrides() = {};
    }
    void TearDown() override {
        window_test::TearDown();
        gl_test_overrides() = {};
        reset_gl_failure();
    }

    // The tree in a shown window of the factory, painted.
    window* shown(laid_out_tree& tree, uint32_t flags) {
        window* w = factory->create_window(nullptr, tree_width, tree_height, "tree", flags, tree.root.get());
        EXPECT_NE(w, nullptr);
        if (w) {
            w->show();
            pump();
        }
        return w;
    }
    // The same window's snapshot as an image.
    image painted(laid_out_tree& tree, uint32_t flags, px_window_t** native = nullptr) {
        window* w = shown(tree, flags);
        if (!w)
            return {};
        if (native)
            *native = w->native_window();
        int width = 0, height = 0;
        std::vector<uint32_t> pixels = px_headless_pixels(w->native_window(), &width, &height);
        return {width, height, std::move(pixels)};
    }
};

TEST_F(gl_factory_window, paints_its_control_tree_through_opengl_as_the_raster_window_does) {
    laid_out_tree raster_tree, gl_tree;
    px_window_t* native = nullptr;
    const image raster = painted(raster_tree, 0);
    const image on_gl = painted(gl_tree, px_window_opengl, &native);
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(native->uses_opengl) << "the window paints through OpenGL";
    ASSERT_EQ(on_gl.width, raster.width);
    ASSERT_EQ(on_gl.height, raster.height);
    const test_support::image_difference d = test_support::compare_images(on_gl, raster);
    EXPECT_TRUE(d.within({})) << d.describe();
}

TEST_F(gl_factory_window, shows_a_repainted_cell_as_a_whole_new_frame_does) {
    laid_out_tree tree;
    window* w = shown(tree, px_window_opengl);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->native_window()->uses_opengl);
    const auto snapshot = [&] { return px_headless_pixels(w->native_window(), nullptr, nullptr); };
    // A cell away from the window's edges: only its part of the window is painted and read back.
    px_stop_frame_pacing();
    middle_cell(tree.cells)->set_text("edited");
    pump();
    const std::vector<uint32_t> repainted = snapshot();
    px_stop_frame_pacing();
    w->invalidate_all();
    pump();
    EXPECT_EQ(test_support::differing_pixels(repainted, snapshot(), 0), 0);
}

int counted_draws = 0;
PFNGLDRAWRANGEELEMENTSPROC passed_draw = nullptr;

void GLAPIENTRY counting_draw(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type,
                              const void* indices) {
    ++counted_draws;
    passed_draw(mode, start, end, count, type, indices);
}

// Counts the queue's draws while it lives.
struct draw_counter {
    draw_counter() {
        counted_draws = 0;
        passed_draw = std::exchange(gl::glDrawRangeElements, counting_draw);
    }
    ~draw_counter() { gl::glDrawRangeElements = passed_draw; }
};

// What the window's frame buffer holds, whole, top row first.
std::vector<uint32_t> frame_buffer_of(px_window_t* native) {
    px_window_gl& gl = *native->gl;
    std::vector<uint32_t> pixels;
    if (!egl_make_current(gl.egl.surface, gl.egl.context))
        return pixels;
    gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffer);
    pixels = test_support::read_frame(native->client_width, native->client_height).pixels;
    egl_release_current();
    return pixels;
}

TEST_F(gl_factory_window, draws_nothing_for_an_unchanged_repaint_and_keeps_the_whole_frame_in_its_buffer) {
    laid_out_tree tree;
    window* w = shown(tree, px_window_opengl);
    ASSERT_NE(w, nullptr);
    px_window_t* native = w->native_window();
    ASSERT_TRUE(native->uses_opengl);
    const auto snapshot = [&] { return px_headless_pixels(native, nullptr, nullptr); };
    const std::vector<uint32_t> first = snapshot();
    {
        draw_counter counter;
        px_stop_frame_pacing();
        w->invalidate_all();
        pump();
        EXPECT_EQ(counted_draws, 0) << "every tile holds what the frame draws";
    }
    EXPECT_EQ(test_support::differing_pixels(snapshot(), first, 0), 0);

    // Two cells far apart change in one frame: the window is painted over both, and the frame
    // buffer holds the whole frame, between them too.
    px_stop_frame_pacing();
    tree.cells.front()->set_text("first");
    tree.cells.back()->set_text("last");
    pump();
    const std::vector<uint32_t> held = frame_buffer_of(native);
    px_stop_frame_pacing();
    w->invalidate_all();
    pump();
    const std::vector<uint32_t> whole = snapshot();
    EXPECT_NE(test_support::differing_pixels(whole, first, 0), 0);
    EXPECT_EQ(test_support::differing_pixels(held, whole, 0), 0);
}

} // namespace gl_tree_tests
