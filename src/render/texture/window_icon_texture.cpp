/*
 * Searches a process-wide list by size and full pixel content before creating a texture, so a
 * repeated icon gets its existing id back. The list has no lock, hence the main-thread assertion
 * on entry, and nothing here removes entries.
 */
#include "render/texture/window_icon_texture.h"

#include <cstddef>
#include <vector>

#include "core/concurrency/thread.h"
#include "render/texture/texture_cache.h"

namespace {

struct icon_texture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t id = 0;
};

std::vector<icon_texture>& icon_textures() {
    static std::vector<icon_texture> textures;
    return textures;
}

} // namespace

std::uint32_t make_window_icon_texture(const std::uint32_t* pixels, int width, int height) {
    assert_main_thread();
    if (!pixels || width <= 0 || height <= 0)
        return 0;
    const std::vector<std::uint32_t> wanted(pixels, pixels + std::size_t(width) * std::size_t(height));
    for (const icon_texture& each : icon_textures())
        if (each.width == width && each.height == height && each.pixels == wanted)
            return each.id;
    const std::uint32_t id = px_create_texture(width, height, width, true, pixels);
    // A failed creation (id 0) isn't stored, so the next call with the same pixels tries again.
    if (id != 0)
        icon_textures().push_back({width, height, wanted, id});
    return id;
}
