// Shelf packing into atlas textures: shelves fill an atlas from its top edge downwards.
#include "render/gl/gl_atlas.h"

#include <algorithm>

#include "platform/gl/gl_api.h"
#include "render/gl/gl_texture_epoch.h"

// Packs images into square OpenGL textures. An atlas fills its open shelf from left to right; when
// an image no longer fits in the row, that shelf closes and another opens below it. The set offers
// each image to its newest atlas only and appends a fresh one on refusal, so older atlases are not
// revisited. Creating, filling and destroying an atlas all need a current OpenGL context.
gl_atlas::gl_atlas(uint64_t side_length) : side(side_length) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, static_cast<GLsizei>(side), static_cast<GLsizei>(side));
}

gl_atlas::~gl_atlas() {
    if (texture) {
        glDeleteTextures(1, &texture);
        gl_texture_replaced();
    }
}

bool gl_atlas::add(const uint32_t* pixels, int width, int height, int& x, int& y) {
    const int64_t s = static_cast<int64_t>(side);
    if (closed_height + height > s)
        return false;
    if (cursor_x + width > s) {
        // Refusing before any field changes leaves the open shelf usable for a smaller image.
        if (closed_height + shelf_height + height > s)
            return false;
        closed_height += shelf_height;
        shelf_height = height;
        x = 0;
        cursor_x = width;
    } else {
        x = cursor_x;
        cursor_x += width;
        shelf_height = std::max(shelf_height, height);
    }
    // OpenGL counts y from the bottom: side 256, 20 closed rows and height 10 give y = 226.
    y = static_cast<int>(s - (closed_height + height));
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return true;
}

uint32_t gl_atlas_set::add(const uint32_t* pixels, int width, int height, int& x, int& y) {
    // No atlas could ever hold it: making one would only waste a texture.
    if (width < 0 || height < 0 || static_cast<uint64_t>(width) > side_ ||
        static_cast<uint64_t>(height) > side_)
        return 0;
    if (!atlases_.empty() && atlases_.back()->add(pixels, width, height, x, y))
        return atlases_.back()->texture;
    atlases_.push_back(std::make_unique<gl_atlas>(side_));
    // The result needs no check: the size test above ensures that an empty atlas has room.
    atlases_.back()->add(pixels, width, height, x, y);
    return atlases_.back()->texture;
}
