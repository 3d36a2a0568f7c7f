// Glyph-run blocks from the C allocator, so callers can keep and free them without knowing the font.
#include "platform/fx_font.h"

#include <cstdlib>
#include <new>

fx_layout* fx_layout_allocate(std::uint32_t count, float height) {
    void* block = std::malloc(sizeof(fx_layout) + sizeof(fx_glyph) * count);
    if (!block)
        throw std::bad_alloc();
    auto* layout = static_cast<fx_layout*>(block);
    layout->width = 0;
    layout->height = height;
    layout->count = count;
    return layout;
}

fx_layout* fx_layout_reallocate(fx_layout* layout, std::uint32_t count) {
    void* block = std::realloc(layout, sizeof(fx_layout) + sizeof(fx_glyph) * count);
    if (!block)
        throw std::bad_alloc();
    return static_cast<fx_layout*>(block);
}

void fx_layout_free(fx_layout* layout) {
    std::free(layout);
}
