// The paint hooks through which OpenGL windows get their share group's data.
#include "render/gl/gl_renderer_hooks.h"

#include <memory>

#include "platform/px_paint_hooks.h"
#include "render/gl/gl_render_context.h"
#include "render/gl/gl_render_data.h"

namespace {

// Makes and frees the OpenGL objects behind the untyped pointers that the paint hooks pass around.
// New window data takes the loader of the data it is to share with, or else a fresh one on the
// global texture cache; if init fails, the data is freed and null returned. On success ownership
// leaves as a raw pointer, which destroy_gl_data must get back.
void* create_gl_data(void* shared_with, std::string& error) {
    std::shared_ptr<gl_render_data_loader> loader =
        shared_with ? static_cast<gl_render_data*>(shared_with)->loader()
                    : std::make_shared<gl_render_data_loader>(global_texture_cache());
    auto data = std::make_unique<gl_render_data>(std::move(loader));
    if (!data->init(error))
        return nullptr;
    return data.release();
}

// If this drops the last reference to the loader, the loader's destructor runs here and needs a
// current context.
void destroy_gl_data(void* data) {
    std::unique_ptr<gl_render_data> owned(static_cast<gl_render_data*>(data));
}

void destroy_gl_context(px_render_context* context) {
    delete static_cast<gl_render_context*>(context);
}

px_render_context_ptr create_gl_context(void* data, int width, int height, const pixel_rect& clip,
                                        double scale, int rendering_params_index, uint32_t background,
                                        uint64_t frame_buffer_generation) {
    auto* context =
        new gl_render_context({double(width), double(height)}, *static_cast<gl_render_data*>(data), clip,
                              scale, rendering_params_index, frame_buffer_generation);
    // The frame starts from the window's background.
    context->start_from(background);
    return px_render_context_ptr(context, px_render_context_deleter{destroy_gl_context});
}

} // namespace

void install_gl_renderer() {
    // Starts from the installed hooks so that the ones not set here survive.
    px_paint_hooks hooks = px_get_paint_hooks();
    hooks.create_gl_data = create_gl_data;
    hooks.destroy_gl_data = destroy_gl_data;
    hooks.create_gl_context = create_gl_context;
    px_set_paint_hooks(hooks);
}
