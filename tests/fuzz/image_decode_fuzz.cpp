// Fuzz target: image decoding of arbitrary bytes must answer true or false, never crash or overrun.
#include "platform/image/image_decode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0, height = 0;
    bool has_alpha = false;
    if (px_decode_image(data, size, pixels, width, height, &has_alpha)) {
        if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height)
            std::abort();
    }
    return 0;
}
