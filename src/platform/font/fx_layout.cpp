// Glyph-run blocks from the C allocator, so callers can keep and free them without knowing the font.
#include "platform/fx_font.h"

#include <cstdlib>
#include <new>

fx_layout_ptr fx_layout_allocate(std::uint32_t count, float height) {
    void* block = std::malloc(sizeof(fx_layout) + sizeof(fx_glyph) * count);
    if (!block)
        throw std::bad_alloc();
    fx_layout_ptr layout(static_cast<fx_layout*>(block));
    layout->width = 0;
    layout->height = height;
    layout->count = count;
    return layout;
}

fx_layout_ptr fx_layout_reallocate(fx_layout_ptr layout, std::uint32_t count) {
    // A failed realloc leaves the old block, which `layout` still frees.
    void* block = std::realloc(layout.get(), sizeof(fx_layout) + sizeof(fx_glyph) * count);
    if (!block)
        throw std::bad_alloc();
    static_cast<void>(layout.release());
    return fx_layout_ptr(static_cast<fx_layout*>(block));
}

void fx_layout_free(fx_layout* layout) {
    std::free(layout);
}
