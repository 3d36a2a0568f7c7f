/*
 * Encodes images as PNG bytes in memory through libpng, and queues texture reads until a test
 * performs them. The reader's function only notes the request and takes over its callback; run()
 * later loads each file in request order, handing over the bytes and then signalling completion.
 */
#include "render/support/texture_files.h"

#include <png.h>

#include <fstream>
#include <sstream>

namespace test_support {

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

} // namespace

std::string png_of(unsigned width, unsigned height,
                   const std::function<std::uint32_t(unsigned, unsigned)>& color) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(width * 4);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const std::uint32_t c = color(x, y);
            // PNG stores bytes as R, G, B, A, so 0x80FF0000 becomes FF 00 00 80.
            row[x * 4] = static_cast<png_byte>(c >> 16);
            row[x * 4 + 1] = static_cast<png_byte>(c >> 8);
            row[x * 4 + 2] = static_cast<png_byte>(c);
            row[x * 4 + 3] = static_cast<png_byte>(c >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The returned function captures `this`, so the reader must outlive it and stay in place.
texture_url_reader stepping_reader::function() {
    return
        [this](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t limit) {
            requested.push_back(url);
            limits.push_back(limit);
            queue.push_back({url, std::move(callback)});
        };
}

void stepping_reader::run() {
    while (!queue.empty()) {
        pending read = std::move(queue.front());
        // Removed before its callbacks run, so a callback may request another read, which this
        // same loop then performs.
        queue.pop_front();
        std::ifstream file(file_of ? file_of(read.url) : read.url, std::ios::binary);
        std::ostringstream data;
        if (file)
            data << file.rdbuf();
        const std::string bytes = data.str();
        // A file that can't be opened reports null; an empty one reports a non-null pointer with
        // size 0.
        read.callback->data_read(read.url, file ? bytes.data() : nullptr, file ? bytes.size() : 0);
        read.callback->finished();
    }
}

} // namespace test_support
