// The paint hooks through which OpenGL windows get their share group's data.
#include "render/gl/gl_renderer_hooks.h"

#include <memory>

#include "platform/px_paint_hooks.h"
#include "render/gl/gl_render_data.h"

namespace {

void* create_gl_data(void* shared_with, std::string& error) {
    std::shared_ptr<gl_render_data_loader> loader =
        shared_with ? static_cast<gl_render_data*>(shared_with)->loader()
                    : std::make_shared<gl_render_data_loader>(global_texture_cache());
    auto data = std::make_unique<gl_render_data>(std::move(loader));
    if (!data->init(error))
        return nullptr;
    return data.release();
}

void destroy_gl_data(void* data) {
    std::unique_ptr<gl_render_data> owned(static_cast<gl_render_data*>(data));
}

} // namespace

void install_gl_renderer() {
    px_paint_hooks hooks = px_get_paint_hooks();
    hooks.create_gl_data = create_gl_data;
    hooks.destroy_gl_data = destroy_gl_data;
    px_set_paint_hooks(hooks);
}
