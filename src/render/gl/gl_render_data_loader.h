// What the OpenGL windows of one share group have in common: the programs and their shaders, the
// shared vertex, index and instance buffers, and the textures mirrored from the texture cache.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/gl/gl_glyph_cache.h"
#include "render/gl/gl_program.h"
#include "render/gl/gl_programs.h"
#include "render/texture/texture_cache.h"

// A texture cache image uploaded to OpenGL: which variant and which pixel buffer it came from.
struct gl_texture {
    gl_texture() = default;
    gl_texture(gl_texture&& other) noexcept { *this = std::move(other); }
    gl_texture& operator=(gl_texture&& other) noexcept;
    // Deletes the texture.
    ~gl_texture();
    void reset();

    uint32_t name = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t variant = 0; // 0 for 1x, 1 for 2x, 2 for 3x
    const void* pixels = nullptr;
};

// Two buffers and their buffer textures, written in turn so that a draw still reading one does not
// stall the next upload.
struct gl_instance_group {
    uint32_t buffers[2] = {0, 0};
    uint32_t textures[2] = {0, 0};
    int next = 0;
};

enum class gl_instance_kind : size_t { glyphs, rects, lines, stencil_quads };

class gl_render_data_loader final : public texture_cache::subscriber {
public:
    explicit gl_render_data_loader(texture_cache& cache);
    // Needs a context of the share group current.
    ~gl_render_data_loader() override;
    gl_render_data_loader(const gl_render_data_loader&) = delete;
    gl_render_data_loader& operator=(const gl_render_data_loader&) = delete;

    // Records the id; its texture goes at the next frame start, when a context is current.
    void texture_freed(uint32_t id) override;
    void flush_freed_textures();
    // The id's texture, uploaded from the highest variant at or below `variant` that has pixels
    // (variant comes back as the one used). A record without a texture draws nothing.
    const gl_texture& texture_for(uint32_t id, int& variant);
    // The font's glyph cache for the scale (keyed by trunc(scale × 100)) and its small-text cache,
    // made on first use and kept for the loader's life.
    gl_glyph_cache& glyph_cache_for(fx_font* font, double scale);
    gl_small_glyph_cache& small_glyph_cache_for(fx_font* font);

    // Bytes per buffer: 8192 glyphs, 1024 rounded or bordered rectangles, 1024 of the longest lines.
    static constexpr uint64_t instance_group_sizes[4] = {0x60000, 0x20000, 81920, 2048};

    // Set at creation: the glyph programs write two outputs for dual-source blending.
    bool dual_source = true;
    texture_cache& cache;
    uint32_t strip_buffer = 0;
    uint32_t polygon_buffer = 0;
    uint64_t polygon_capacity = 0;
    uint32_t index_buffer = 0;
    uint64_t index_capacity = 0;
    // Six indices per quad of the queue (two triangles of its four vertices), for the most quads
    // one draw takes.
    uint32_t quad_index_buffer = 0;
    std::array<gl_instance_group, 4> instance_groups;
    std::array<gl_program, gl_program_count> programs;
    std::vector<gl_texture> textures;
    std::vector<uint32_t> freed;
    std::map<std::string, uint32_t> shaders;

private:
    gl_texture none_;
    std::map<std::pair<const fx_font*, int64_t>, std::unique_ptr<gl_glyph_cache>> glyph_caches_;
    std::map<const fx_font*, std::unique_ptr<gl_small_glyph_cache>> small_glyph_caches_;
};

// Copies the pixels into the record's texture (rows flipped: OpenGL's first row is the bottom one)
// with the given filter; false on an OpenGL error or when the rows cannot hold the image.
bool upload_texture(gl_texture& record, const texture_pixels& pixels, int filter);
