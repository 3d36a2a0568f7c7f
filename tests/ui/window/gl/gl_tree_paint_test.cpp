// The control-tree benchmark's tree painted through the OpenGL renderer: bare on a frame buffer
// (sequential and batched) and in a headless window made by the factory with the OpenGL flag, each
// against the raster renderer.
#include "ui/window/support/window_test_support.h"

#include "platform/gl/gl_window.h"
#include "platform/px_headless.h"
#include "platform/window/window_record.h"
#include "render/gl/gl_renderer_hooks.h"
#include "render/gl/gl_scene.h"
#include "ui/controls/paint/paint_tree.h"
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

    // The tree in a shown window of the factory, painted; its snapshot as an image.
    image painted(laid_out_tree& tree, uint32_t flags, px_window_t** native = nullptr) {
        window* w = factory->create_window(nullptr, tree_width, tree_height, "tree", flags, tree.root.get());
        EXPECT_NE(w, nullptr);
        if (!w)
            return {};
        w->show();
        pump();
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

} // namespace gl_tree_tests
