// The program's icon as the window manager and the custom title bar show it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fs/file.h"
#include "platform/image/image_decode.h"
#include "platform/loop/appearance_state.h"
#include "platform/px_appearance.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

// The one icon of the process. The pixels lie row by row, width times height of them, and an empty
// vector means that no icon is set. The maker is independent of the pixels, so the two can be set
// in either order.
struct program_icon {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    px_icon_texture_maker maker = nullptr;
};

program_icon& icon() {
    static program_icon s;
    return s;
}

// The icon scaled to side x side by averaging the premultiplied source pixels each target covers.
std::vector<uint32_t> scaled_icon(int side) {
    // Needs an icon that is set and a side above zero, since it divides by side and reads the
    // pixels unchecked; both callers test for the icon first.
    const program_icon& from = icon();
    std::vector<uint32_t> out(size_t(side) * size_t(side), 0);
    for (int y = 0; y < side; ++y) {
        // Target row y covers the source rows from y0 up to but not including y1. With a height of
        // 48 and a side of 16, row 1 covers rows 3 to 5.
        const int y0 = y * from.height / side;
        // At least one source row is taken when the icon is enlarged. With a height of 8 and a
        // side of 16, row 0 would otherwise run from 0 to 0, and the count divided by below would
        // be zero.
        const int y1 = std::max(y0 + 1, (y + 1) * from.height / side);
        for (int x = 0; x < side; ++x) {
            const int x0 = x * from.width / side;
            const int x1 = std::max(x0 + 1, (x + 1) * from.width / side);
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const uint32_t p = from.pixels[size_t(sy) * size_t(from.width) + size_t(sx)];
                    // The four bytes are averaged separately and put back in place, so their
                    // channel order does not matter. Averaging colour this way is right only
                    // because it is premultiplied.
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (p >> (8 * c)) & 0xFF;
                }
            const uint64_t count = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            uint32_t p = 0;
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3, where
            // plain division gives 2.
            for (int c = 0; c < 4; ++c)
                p |= uint32_t((sum[c] + count / 2) / count) << (8 * c);
            out[size_t(y) * size_t(side) + size_t(x)] = p;
        }
    }
    return out;
}

} // namespace

// Copies the pixels, so the caller may free its own afterwards. A null pointer or an empty size
// removes the icon but leaves the texture maker in place.
void px_set_program_icon(const uint32_t* pixels, int width, int height) {
    program_icon& i = icon();
    if (!pixels || width <= 0 || height <= 0) {
        i.pixels.clear();
        i.width = i.height = 0;
        return;
    }
    i.pixels.assign(pixels, pixels + size_t(width) * size_t(height));
    i.width = width;
    i.height = height;
}

bool px_load_program_icon(const std::string& path) {
    // Icon files are small; anything larger is not ours.
    std::string bytes;
    if (!read_file_to_string(path.c_str(), bytes, 1 << 20))
        return false;
    // Decoding goes into locals, so a file that cannot be read or decoded leaves the present icon
    // as it was.
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    if (!px_decode_image(bytes.data(), bytes.size(), pixels, width, height, nullptr))
        return false;
    px_set_program_icon(pixels.data(), width, height);
    return true;
}

void px_set_icon_texture_maker(px_icon_texture_maker maker) {
    icon().maker = maker;
}

int px_small_icon_side() {
    // The scale is rounded up before multiplying, so the side is a whole multiple of 16: a scale
    // of 1.25 gives 32, not 20.
    return 16 * int(std::ceil(px_state.system_scale));
}

std::vector<uint32_t> px_small_icon_pixels(int side) {
    if (icon().pixels.empty())
        return {};
    return scaled_icon(side);
}

uint32_t px_window_icon(px_window_t* window) {
    if (!px_window_alive(window))
        return 0;
    // The texture is made on first demand and kept in the window's record. Zero stands for none
    // yet, so a call made before the icon or the maker is set returns 0 and a later call tries
    // again.
    if (window->icon_texture == 0 && icon().maker && !icon().pixels.empty()) {
        const int side = px_small_icon_side();
        const std::vector<uint32_t> pixels = scaled_icon(side);
        window->icon_texture = icon().maker(pixels.data(), side, side);
    }
    return window->icon_texture;
}
