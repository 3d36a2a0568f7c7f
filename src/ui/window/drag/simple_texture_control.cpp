// Drawing a texture over a control's bounds.
#include "ui/window/drag/simple_texture_control.h"

#include "render/px_render_context.h"
#include "render/texture/texture_cache.h"

simple_texture_control::simple_texture_control(uint32_t texture) : texture_(texture) {
    // Paired with the release in the destructor, so the creator may drop its own reference while
    // the control still shows the texture.
    px_retain_texture(texture_);
}

simple_texture_control::~simple_texture_control() {
    px_release_texture(texture_);
}

void simple_texture_control::draw(px_render_context& context, rect) {
    int32_t width = 0;
    int32_t height = 0;
    px_texture_size(texture_, width, height);
    rect_style style;
    style.color = rgba8{0xFFFFFFFF};
    style.texture = int32_t(texture_);
    // The far source corner is the texture's full size, so other bounds stretch the image instead
    // of cropping it.
    style.source_max = {double(width), double(height)};
    rect r = local_rect();
    context.draw_rect(&r, style);
}
