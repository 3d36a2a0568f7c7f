// For the renderer's OpenGL tests: a surfaceless context with one share group's loader and window
// data built once per suite, and a small frame buffer to draw into and read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/gl_api.h"
#include "platform/support/gl_test_context.h"
#include "render/gl/gl_render_data.h"
#include "render/texture/texture_cache.h"

namespace test_support {

// A frame buffer of width x height RGBA8 pixels, bound while it lives.
class gl_test_frame {
public:
    gl_test_frame(int width, int height) : width_(width), height_(height) {
        gl::glGenRenderbuffers(1, &renderbuffer_);
        gl::glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
        gl::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl::glGenFramebuffers(1, &framebuffer_);
        gl::glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer_);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~gl_test_frame() {
        gl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl::glDeleteFramebuffers(1, &framebuffer_);
        gl::glDeleteRenderbuffers(1, &renderbuffer_);
    }
    gl_test_frame(const gl_test_frame&) = delete;
    gl_test_frame& operator=(const gl_test_frame&) = delete;

    // Bytes R, G, B, A of the pixel at (x, y) in view space (origin bottom-left), packed as 0xAABBGGRR.
    uint32_t pixel(int x, int y) const {
        uint32_t value = 0;
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &value);
        return value;
    }

private:
    int width_;
    int height_;
    uint32_t framebuffer_ = 0;
    uint32_t renderbuffer_ = 0;
};

// The context, a texture cache and one window's data over a fresh loader, for a whole suite.
class gl_render_suite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        context = std::make_unique<gl_test_context>();
        if (!context->ready())
            return;
        cache = std::make_unique<texture_cache>();
        data = std::make_unique<gl_render_data>(std::make_shared<gl_render_data_loader>(*cache));
        std::string error;
        data_ready = data->init(error);
        if (!data_ready)
            ADD_FAILURE() << error;
    }
    static void TearDownTestSuite() {
        data.reset();
        cache.reset();
        context.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(context && context->ready());
        ASSERT_TRUE(data_ready);
        drain_gl_errors();
    }

    static inline std::unique_ptr<gl_test_context> context;
    static inline std::unique_ptr<texture_cache> cache;
    static inline std::unique_ptr<gl_render_data> data;
    static inline bool data_ready = false;
};

} // namespace test_support
