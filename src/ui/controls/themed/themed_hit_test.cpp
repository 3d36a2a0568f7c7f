// The alpha-mask hit test of themed controls: the layers are drawn offscreen through the raster
// context (whatever renders the window) and only their alpha is kept.
#include <cmath>

#include "render/raster/skia_render_context.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/themed/themed_control.h"

namespace {

// Releases the scratch texture however the drawing ends.
struct scratch_texture {
    uint32_t id;
    ~scratch_texture() { px_release_texture(id); }
};

} // namespace

bool themed_control::build_alpha_mask(int32_t width, int32_t height, vec2 fraction) {
    // Emptied first, so that a failed build leaves no old mask behind and the next hit test tries
    // again.
    alpha_mask_.clear();
    mask_width_ = mask_height_ = 0;
    // Declared before the context, so it is destroyed after it: the texture outlives the context
    // drawing into it.
    const scratch_texture scratch{px_create_blank_texture(width, height, true)};
    std::unique_ptr<px_render_context> context = create_offscreen_render_context(int32_t(scratch.id), 0);
    context->translate(fraction.x, fraction.y);
    draw(*context, local_rect());
    pixel_access pixels;
    if (!context->access_pixels(pixels) || !pixels.pixels || pixels.width != width || pixels.height != height)
        return false;
    alpha_mask_.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        // The stride counts pixels, not bytes, since it is added to a 32-bit pointer.
        const uint32_t* row = pixels.pixels + size_t(y) * size_t(pixels.stride);
        for (int32_t x = 0; x < width; ++x)
            alpha_mask_[size_t(y) * size_t(width) + size_t(x)] = uint8_t(row[x] >> 24);
    }
    mask_width_ = width;
    mask_height_ = height;
    return true;
}

bool themed_control::hit_test(vec2& point) {
    if (hit_test_level_ <= 0)
        return true;
    const rect& b = bounds();
    // Rounds outward to cover partly touched pixels: edges 10.25 and 20.5 give 21 - 10 = 11.
    const int32_t width = int32_t(std::ceil(b.x1) - std::floor(b.x0));
    const int32_t height = int32_t(std::ceil(b.y1) - std::floor(b.y0));
    if (width <= 0 || height <= 0)
        return false;
    const vec2 fraction{b.x0 - std::floor(b.x0), b.y0 - std::floor(b.y0)};
    // The mask is built only when first needed or when the pixel size differs.
    if ((alpha_mask_.empty() || mask_width_ != width || mask_height_ != height) &&
        !build_alpha_mask(width, height, fraction))
        return false;
    // Moves the point onto the mask's grid, where drawing was shifted by the same fraction; the
    // caller sees the changed point.
    point.x += fraction.x;
    point.y += fraction.y;
    // Kept as doubles until the range check has passed, so no negative value is converted to an
    // index.
    const double x = std::floor(point.x), y = std::floor(point.y);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const uint8_t alpha = alpha_mask_[size_t(y) * size_t(width) + size_t(x)];
    // Level 0.5 asks for 127.5: alpha 128 hits, 127 misses.
    return alpha >= hit_test_level_ * 255;
}
