// The share group's loader: its lifetime, and the textures it mirrors from the texture cache.
#include "render/gl/gl_render_data_loader.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_errors.h"
#include "render/gl/gl_texture_epoch.h"

// Keeps OpenGL copies of texture cache images and owns the objects a share group has in common.
// Records sit in a vector indexed by cache id; texture_for fills or refreshes a record on demand
// and upload_texture copies the pixels. When the cache frees an id, texture_freed only queues it,
// and flush_freed_textures deletes the texture later, since deletion needs a current context. A
// record owns its GL name, so moving one empties the target first and leaves the source with name
// 0.
gl_texture& gl_texture::operator=(gl_texture&& other) noexcept {
    if (this != &other) {
        reset();
        name = std::exchange(other.name, 0);
        width = other.width;
        height = other.height;
        variant = other.variant;
        pixels = other.pixels;
    }
    return *this;
}

gl_texture::~gl_texture() {
    reset();
}

void gl_texture::reset() {
    if (name) {
        glDeleteTextures(1, &name);
        // Only a real deletion counts: resetting an empty record, as before a first upload, leaves
        // the epoch alone.
        gl_texture_replaced();
    }
    name = 0;
    width = height = variant = 0;
    pixels = nullptr;
}

gl_render_data_loader::gl_render_data_loader(texture_cache& texture_cache) : cache(texture_cache) {
    cache.subscribe(this);
}

gl_render_data_loader::~gl_render_data_loader() {
    // First, so that the cache no longer reports to a loader being taken apart.
    cache.unsubscribe(this);
    // The caches' atlases are textures of the share group: they go while a context is current.
    glyph_caches_.clear();
    small_glyph_caches_.clear();
    for (uint32_t* buffer : {&strip_buffer, &polygon_buffer, &index_buffer, &quad_index_buffer}) {
        if (*buffer)
            gl::glDeleteBuffers(1, buffer);
    }
    for (gl_instance_group& group : instance_groups) {
        for (int pair = 0; pair < 2; ++pair) {
            if (group.buffers[pair])
                gl::glDeleteBuffers(1, &group.buffers[pair]);
            if (group.textures[pair])
                glDeleteTextures(1, &group.textures[pair]);
        }
    }
    textures.clear();
    for (gl_program& program : programs) {
        if (program.id)
            gl::glDeleteProgram(program.id);
        program.id = 0;
    }
    // After the programs, because glDeleteShader only marks a shader that is still attached to
    // one.
    for (const auto& [name, shader] : shaders)
        gl::glDeleteShader(shader);
}

void gl_render_data_loader::texture_freed(uint32_t id) {
    // An id past the end never had a record, so nothing is queued and the flush can index without
    // a check.
    if (id < textures.size())
        freed.push_back(id);
}

void gl_render_data_loader::flush_freed_textures() {
    // An id queued twice does no harm: the second reset finds name 0.
    for (const uint32_t id : freed)
        textures[id].reset();
    freed.clear();
}

const gl_texture& gl_render_data_loader::texture_for(uint32_t id, int& variant) {
    // Records grow only to ids the cache handed out: an id from nowhere cannot make the list huge.
    if (id >= textures.size()) {
        if (!cache.find(id))
            return none_;
        // Growing may move the records, so a reference returned earlier does not outlive a call
        // with a larger id.
        textures.resize(static_cast<size_t>(id) + 1);
    }
    gl_texture& record = textures[id];
    texture_pixels pixels = cache.pixels(id, variant);
    // With variant 2 asked for and pixels only at 0, this steps 2, 1, 0 and the caller gets 0
    // back.
    while (!pixels.pixels) {
        // Nothing to show yet (or the texture is reloading): the previous image stays.
        if (variant <= 0)
            return record;
        --variant;
        pixels = cache.pixels(id, variant);
    }
    // The buffer's address stands for its contents: pixels rewritten in place are not uploaded
    // again.
    if (record.name && record.variant == variant && record.pixels == pixels.pixels)
        return record;
    record.reset();
    glGenTextures(1, &record.name);
    if (upload_texture(record, pixels, GL_LINEAR)) {
        record.variant = variant;
        record.pixels = pixels.pixels;
    } else {
        // An empty record tells the caller to draw nothing, and the next call tries the upload
        // again.
        record.reset();
    }
    return record;
}

gl_glyph_cache& gl_render_data_loader::glyph_cache_for(fx_font* font, double scale) {
    // Scales 1.25 and 1.259 both give key 125 and share the cache built with whichever came first.
    std::unique_ptr<gl_glyph_cache>& cache_slot =
        glyph_caches_[{font, static_cast<int64_t>(std::trunc(scale * 100))}];
    if (!cache_slot)
        cache_slot = std::make_unique<gl_glyph_cache>(font, static_cast<float>(scale));
    return *cache_slot;
}

gl_small_glyph_cache& gl_render_data_loader::small_glyph_cache_for(fx_font* font) {
    std::unique_ptr<gl_small_glyph_cache>& cache_slot = small_glyph_caches_[font];
    if (!cache_slot)
        cache_slot = std::make_unique<gl_small_glyph_cache>(font);
    return *cache_slot;
}

bool upload_texture(gl_texture& record, const texture_pixels& pixels, int filter) {
    if (!record.name)
        return false;
    // The copy holds height rows of the row length; shorter rows (or negative sizes) would have
    // OpenGL read past it.
    if (!pixels.pixels || pixels.width < 0 || pixels.height < 0 || pixels.row_length < pixels.width)
        return false;
    glBindTexture(GL_TEXTURE_2D, record.name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const size_t row = static_cast<size_t>(pixels.row_length);
    std::vector<uint32_t> copy(pixels.pixels, pixels.pixels + row * static_cast<size_t>(pixels.height));
    // Swaps row j with its mirror: of five rows, 0 and 4, then 1 and 3, while row 2 stays.
    for (int j = 0; j < pixels.height / 2; ++j)
        std::swap_ranges(copy.begin() + static_cast<ptrdiff_t>(j * row),
                         copy.begin() + static_cast<ptrdiff_t>((j + 1) * row),
                         copy.begin() + static_cast<ptrdiff_t>((pixels.height - 1 - j) * row));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.row_length);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.width, pixels.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 copy.data());
    // The row length is context state: left set, it would skew later uploads with other row
    // lengths.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (check_gl_error())
        return false;
    record.width = pixels.width;
    record.height = pixels.height;
    return true;
}
