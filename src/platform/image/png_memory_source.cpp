// Feeding libpng from a buffer in memory.
#include "platform/image/png_memory_source.h"

#include <cstring>

// Hands libpng the next count bytes and moves the position on; a request past the end becomes a
// libpng error, which does not return.
void read_png_from_memory(png_structp png, png_bytep destination, png_size_t count) {
    auto* source = static_cast<png_memory_source*>(png_get_io_ptr(png));
    // Position never passes size, so this subtraction cannot wrap.
    if (source->size - source->position < count)
        png_error(png, "read error");
    std::memcpy(destination, source->data + source->position, count);
    source->position += count;
}

void ignore_png_warning(png_structp, png_const_charp) {}

void jump_on_png_error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
