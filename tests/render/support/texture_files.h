// PNG samples made in the test, and a texture reader the test runs step by step.
#pragma once

#include "render/texture/texture_cache.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// An RGBA PNG whose pixel (x, y) is `color(x, y)`, a 0xAARRGGBB word with straight alpha.
std::string png_of(unsigned width, unsigned height,
                   const std::function<std::uint32_t(unsigned, unsigned)>& color);

// Queues reads; run() performs them the way a file protocol would: data on the reading side, then
// finished on the main thread.
struct stepping_reader {
    struct pending {
        std::string url;
        std::unique_ptr<texture_read_callback> callback;
    };
    std::deque<pending> queue;
    std::vector<std::string> requested;
    std::vector<std::size_t> limits;
    // The file a URL is read from; unset, the URL itself.
    std::function<std::string(const std::string& url)> file_of;

    texture_url_reader function();
    void run();
};

} // namespace test_support
