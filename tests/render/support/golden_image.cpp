// Comparing drawn pixels with a reviewed PNG.
#include "render/support/golden_image.h"

#include "render/texture/cairo_handles.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace test_support {

namespace {

// The path points into the source tree, so an update rewrites the golden images there.
std::string golden_path(const std::string& name) {
    return CORVANE_SOURCE_DIR "/tests/render/golden/" + name + ".png";
}

} // namespace

// Pixels are packed rows of width values, at least width * height in total. The skip and the
// ASSERT checks return from this function only, so the calling test carries on after it.
void check_against_golden(const std::string& name, std::vector<std::uint32_t>& pixels, int width,
                          int height) {
    // Cairo borrows the vector's memory here without copying it, so the vector must not be resized
    // while this surface lives.
    const cairo_surface_handle drawn(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32, width, height, width * 4));
    const char* update = std::getenv("CORVANE_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        cairo_surface_write_to_png(drawn.get(), golden_path(name).c_str());
        GTEST_SKIP() << "rewrote " << golden_path(name);
    }
    const cairo_surface_handle golden(cairo_image_surface_create_from_png(golden_path(name).c_str()));
    // Cairo reports an unreadable file through the surface's status, not a null pointer, so this
    // comes before the size checks.
    ASSERT_EQ(cairo_surface_status(golden.get()), CAIRO_STATUS_SUCCESS) << golden_path(name);
    ASSERT_EQ(cairo_image_surface_get_width(golden.get()), width);
    ASSERT_EQ(cairo_image_surface_get_height(golden.get()), height);
    cairo_surface_flush(golden.get());
    const unsigned char* data = cairo_image_surface_get_data(golden.get());
    // Cairo chooses this row length and may pad it, so golden rows are stepped by stride.
    const int stride = cairo_image_surface_get_stride(golden.get());
    int off = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t g;
            std::memcpy(&g, data + y * stride + x * 4, 4);
            const std::uint32_t p = pixels[std::size_t(y) * width + x];
            // Each channel may differ by 3: 0x80 against 0x83 passes, against 0x84 fails.
            for (int shift = 0; shift < 32; shift += 8) {
                const int d = int((p >> shift) & 0xFF) - int((g >> shift) & 0xFF);
                if (d > 3 || d < -3) {
                    // Every bad pixel is counted, but only the first five are printed.
                    if (++off <= 5)
                        ADD_FAILURE() << name << ": pixel " << x << "," << y << " is " << std::hex << p
                                      << ", golden " << g;
                    // Leaves the channel loop, so a pixel counts once however many channels
                    // differ.
                    break;
                }
            }
        }
    EXPECT_EQ(off, 0) << name;
}

} // namespace test_support
