// Drawing a control offscreen into a new texture.
#include "ui/window/drag/render_control_to_texture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/raster/skia_render_context.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/paint/paint_tree.h"
#include "ui/controls/tree/control.h"

uint32_t render_control_to_texture(control& c) {
    // Rounding up keeps a fractional edge inside the texture: a control 10.2 wide and 0 high gets
    // 11 by 1 pixels. The painted rectangle keeps the unrounded size.
    const int32_t width = std::max(1, int32_t(std::ceil(c.width())));
    const int32_t height = std::max(1, int32_t(std::ceil(c.height())));
    const uint32_t texture = px_create_blank_texture(width, height, true);
    std::unique_ptr<px_render_context> context = create_offscreen_render_context(int32_t(texture), 0);
    paint_control(*context, c, {0, 0, c.width(), c.height()});
    return texture;
}
