// A current OpenGL 4.1 context on surfaceless Mesa (llvmpipe) for tests that call OpenGL directly,
// with the entry points loaded.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/gl/egl_session.h"
#include "platform/gl/gl_api.h"

namespace test_support {

// Mesa's on-disk shader cache would answer a second run's compilations without their logs (and
// write into the home folder): tests compile afresh.
inline void disable_shader_cache() {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

class gl_test_context {
public:
    gl_test_context() {
        disable_shader_cache();
        std::string error;
        uint32_t visual = 0;
        if (!egl_open({}, error) || !egl_choose_config(false, config_, visual, error))
            return;
        context_ = egl_create_context(config_, nullptr);
        surface_ = egl_create_pbuffer(config_, 16, 16);
        if (!context_ || !surface_ || !egl_make_current(surface_, context_))
            return;
        ready_ = load_gl_functions(error);
    }
    ~gl_test_context() {
        egl_release_current();
        egl_destroy(surface_, context_);
        egl_close();
    }
    gl_test_context(const gl_test_context&) = delete;
    gl_test_context& operator=(const gl_test_context&) = delete;

    bool ready() const { return ready_; }
    void* config() const { return config_; }

private:
    void* config_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    bool ready_ = false;
};

// Empties OpenGL's error flags so that a test starts clean. Bounded: a lost context may keep
// answering with an error, and a test must not spin on it.
inline void drain_gl_errors() {
    for (int read = 0; read < 64 && glGetError() != GL_NO_ERROR; ++read) {
    }
}

} // namespace test_support
