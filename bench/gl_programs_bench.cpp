// The first OpenGL window's data set-up on llvmpipe: 25 programs compiled and linked, the shared
// buffers and instance groups made. It delays the window's first GL paint.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/gl/egl_session.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_data.h"
#include "render/texture/texture_cache.h"
#include "support/smoke.h"

namespace {

// A current context on surfaceless Mesa; Mesa's shader cache is off so every set-up compiles.
bool make_context() {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    std::string error;
    void* config = nullptr;
    uint32_t visual = 0;
    if (!egl_open({}, error) || !egl_choose_config(false, config, visual, error))
        return false;
    void* context = egl_create_context(config, nullptr);
    void* surface = egl_create_pbuffer(config, 64, 64);
    return context && surface && egl_make_current(surface, context) && load_gl_functions(error);
}

void first_window_gl_data(benchmark::State& state) {
    static const bool ready = make_context();
    if (!ready) {
        state.SkipWithError("no surfaceless OpenGL 4.1 context");
        return;
    }
    texture_cache cache;
    for (auto _ : state) {
        gl_render_data data(std::make_shared<gl_render_data_loader>(cache));
        std::string error;
        if (!data.init(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        glFinish();
    }
}
BENCHMARK(first_window_gl_data)->Unit(benchmark::kMillisecond)->Iterations(smoke_or(1, 5));

} // namespace

BENCHMARK_MAIN();
