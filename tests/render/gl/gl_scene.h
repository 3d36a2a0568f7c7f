// Drawing the same operations through the OpenGL and the raster render context and comparing the
// pixels: a surfaceless context with window data over the global texture cache, shared by a suite.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/gl_api.h"
#include "platform/support/gl_test_context.h"
#include "render/gl/gl_render_context.h"
#include "render/gl/gl_render_data.h"
#include "render/raster/skia_render_context.h"
#include "render/texture/texture_cache.h"

namespace test_support {

// Premultiplied 0xAARRGGBB words, top row first.
struct image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

using scene_function = std::function<void(px_render_context&)>;

// The tolerance every GL-against-raster comparison uses. A pixel whose 3 x 3 neighbourhood is one
// colour in both images is interior: each channel within `interior` levels. The others are edges
// (anti-aliasing, glyph coverage, where the renderers may place an edge a pixel apart): an edge
// pixel is compared with the closest of the nine pixels around it in the other image, both ways;
// the mean of those differences stays within `edge_mean` levels and at most `edge_outliers` (a
// share of all pixels) lie beyond `edge_far` levels.
struct pixel_tolerance {
    int interior = 4;
    double edge_mean = 32;
    int edge_far = 128;
    double edge_outliers = 0.02;
};

struct image_difference {
    int interior_max = 0;
    int interior_pixel_x = -1, interior_pixel_y = -1;
    double edge_mean = 0;
    double far_share = 0;
    int edge_pixels = 0;
    bool within(const pixel_tolerance& t) const {
        return interior_max <= t.interior && edge_mean <= t.edge_mean && far_share <= t.edge_outliers;
    }
    std::string describe() const {
        return "interior max " + std::to_string(interior_max) + " at (" + std::to_string(interior_pixel_x) +
               ", " + std::to_string(interior_pixel_y) + "), edge mean " + std::to_string(edge_mean) +
               " over " + std::to_string(edge_pixels) + " pixels, far share " + std::to_string(far_share);
    }
};

inline int channel_difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

inline bool uniform_around(const image& im, int x, int y) {
    const uint32_t centre = im.at(x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < im.width && ny < im.height && im.at(nx, ny) != centre)
                return false;
        }
    return true;
}

// The smallest difference between a's pixel and the pixels around the same place in b.
inline int nearest_difference(const image& a, const image& b, int x, int y) {
    int best = 256;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < b.width && ny < b.height)
                best = std::min(best, channel_difference(a.at(x, y), b.at(nx, ny)));
        }
    return best;
}

inline image_difference compare_images(const image& a, const image& b, const pixel_tolerance& t = {}) {
    image_difference d;
    double edge_sum = 0;
    int far = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const int diff = channel_difference(a.at(x, y), b.at(x, y));
            if (uniform_around(a, x, y) && uniform_around(b, x, y)) {
                if (diff > d.interior_max)
                    d.interior_max = diff, d.interior_pixel_x = x, d.interior_pixel_y = y;
                continue;
            }
            const int near = std::max(nearest_difference(a, b, x, y), nearest_difference(b, a, x, y));
            ++d.edge_pixels;
            edge_sum += near;
            far += near > t.edge_far;
        }
    d.edge_mean = d.edge_pixels ? edge_sum / d.edge_pixels : 0;
    d.far_share = double(far) / (double(a.width) * a.height);
    return d;
}

// What the frame buffer bound now holds in the rectangle, top row first.
inline image read_frame(int width, int height) {
    image out{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
    std::vector<uint32_t> rows(out.pixels.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    for (int y = 0; y < height; ++y)
        std::copy(rows.begin() + static_cast<ptrdiff_t>(height - 1 - y) * width,
                  rows.begin() + static_cast<ptrdiff_t>(height - y) * width,
                  out.pixels.begin() + static_cast<ptrdiff_t>(y) * width);
    return out;
}

// A frame buffer of width x height RGBA8 pixels, bound while it lives.
class gl_frame {
public:
    gl_frame(int width, int height) {
        gl::glGenRenderbuffers(1, &renderbuffer_);
        gl::glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        gl::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl::glGenFramebuffers(1, &framebuffer_);
        gl::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
    }
    ~gl_frame() {
        gl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::glDeleteFramebuffers(1, &framebuffer_);
        gl::glDeleteRenderbuffers(1, &renderbuffer_);
    }
    gl_frame(const gl_frame&) = delete;
    gl_frame& operator=(const gl_frame&) = delete;
    void bind() const { gl::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }

private:
    uint32_t framebuffer_ = 0;
    uint32_t renderbuffer_ = 0;
};

// The surfaceless context and one window's data over the global texture cache, for a whole suite.
class gl_scene_suite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
        install_raster_renderer();
        context = std::make_unique<gl_test_context>();
        if (!context->ready())
            return;
        data =
            std::make_unique<gl_render_data>(std::make_shared<gl_render_data_loader>(global_texture_cache()));
        std::string error;
        data_ready = data->init(error);
        if (!data_ready)
            ADD_FAILURE() << error;
    }
    static void TearDownTestSuite() {
        data.reset();
        context.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(context && context->ready());
        ASSERT_TRUE(data_ready);
        drain_gl_errors();
    }

    // The scene drawn by a GL context over a transparent frame at the device scale.
    static image gl_image(int width, int height, double scale, const scene_function& scene) {
        gl_frame frame(width, height);
        {
            gl_render_context c({double(width), double(height)}, *data, {0, 0, width, height}, scale, 0);
            scene(c);
        }
        return read_frame(width, height);
    }
    static image raster_image(int width, int height, double scale, const scene_function& scene) {
        image out{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, 0)};
        {
            skia_render_context c(&global_texture_cache(),
                                  pixel_access{out.pixels.data(), width, height, width},
                                  {0, 0, width, height}, 0, scale);
            scene(c);
        }
        return out;
    }

    static inline std::unique_ptr<gl_test_context> context;
    static inline std::unique_ptr<gl_render_data> data;
    static inline bool data_ready = false;
};

} // namespace test_support
