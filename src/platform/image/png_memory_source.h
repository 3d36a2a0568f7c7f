// Feeding libpng from a buffer in memory, with damaged files ending in a quiet jump to the caller's
// failure path. Shared by the image decoders and the texture loader; includes png.h, so only their
// sources include it.
#pragma once

#include <png.h>

#include <cstddef>

struct png_memory_source {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

// libpng read callback; the io pointer is a png_memory_source.
void read_png_from_memory(png_structp png, png_bytep destination, png_size_t count);
void ignore_png_warning(png_structp png, png_const_charp message);
// Damaged files are an expected input: no message, just the jump to the failure path.
[[noreturn]] void jump_on_png_error(png_structp png, png_const_charp message);
