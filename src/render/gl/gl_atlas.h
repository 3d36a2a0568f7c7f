// Square atlas textures filled by shelf packing, and the set of atlases a glyph cache fills.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class gl_atlas {
public:
    // Makes the texture: side x side, RGBA8, nearest filtering, clamped.
    explicit gl_atlas(uint64_t side);
    gl_atlas(const gl_atlas&) = delete;
    gl_atlas& operator=(const gl_atlas&) = delete;
    ~gl_atlas();

    // Places a w x h image of BGRA pixels (rows bottom-up) on the open shelf, or on a new shelf below
    // it; false when the atlas has no room. x and y are its position in OpenGL coordinates.
    bool add(const uint32_t* pixels, int width, int height, int& x, int& y);

    uint32_t texture = 0;
    uint64_t side = 0;
    int cursor_x = 0;      // the next free column on the open shelf
    int closed_height = 0; // all closed shelves
    int shelf_height = 0;  // the open shelf
};

class gl_atlas_set {
public:
    explicit gl_atlas_set(uint64_t side) : side_(side) {}

    // The texture of the atlas that took the image, with its position; a new atlas when the last is
    // full. An image larger than an empty atlas is refused (0) without making one.
    uint32_t add(const uint32_t* pixels, int width, int height, int& x, int& y);

    const std::vector<std::unique_ptr<gl_atlas>>& atlases() const { return atlases_; }

private:
    uint64_t side_;
    std::vector<std::unique_ptr<gl_atlas>> atlases_;
};
