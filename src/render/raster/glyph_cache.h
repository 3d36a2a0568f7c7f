// Per-font caches of rasterised glyphs and the routines that blend them into 32-bit pixels.
#pragma once

#include "core/base/color.h"
#include "platform/fx_font.h"
#include "platform/pixel_access.h"
#include "render/px_render_context.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct gamma_table_pair;
struct px_font;

// Bump allocation for glyph pixels: chunks are freed only with the whole arena.
class glyph_arena {
public:
    glyph_arena(std::size_t chunk_size, std::size_t chunk_limit)
        : chunk_size_(chunk_size), limit_(chunk_limit) {}
    ~glyph_arena();
    glyph_arena(const glyph_arena&) = delete;
    glyph_arena& operator=(const glyph_arena&) = delete;
    void* allocate(std::size_t bytes);

private:
    void* last_chunk_ = nullptr;
    char* position_ = nullptr;
    char* end_ = nullptr;
    std::size_t chunk_size_;
    std::size_t limit_;
};

// Open addressing from glyph codes to entries; 0xFFFFFFFF marks an empty slot.
template <typename Entry>
class glyph_table {
public:
    static constexpr std::uint32_t empty = 0xFFFFFFFFu;
    Entry* find(std::uint32_t code) {
        if (slots_.empty())
            return nullptr;
        Entry& e = slots_[slot_of(code)];
        return e.code == code ? &e : nullptr;
    }
    Entry& insert(const Entry& entry) {
        if (slots_.empty() || slots_.size() < 2 * count_ + 2)
            grow();
        Entry& e = slots_[slot_of(entry.code)];
        e = entry;
        ++count_;
        return e;
    }
    std::size_t capacity() const { return slots_.size(); }
    std::size_t count() const { return count_; }

private:
    std::size_t slot_of(std::uint32_t code) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = (code ^ (code >> 15)) & mask;
        for (std::size_t step = 1; slots_[i].code != code && slots_[i].code != empty; ++step)
            i = (i + step) & mask;
        return i;
    }
    void grow() {
        std::vector<Entry> old = std::move(slots_);
        slots_.assign(old.empty() ? 2 : old.size() * 2, Entry{});
        for (const Entry& e : old)
            if (e.code != empty)
                slots_[slot_of(e.code)] = e;
    }
    std::vector<Entry> slots_;
    std::size_t count_ = 0;
};

struct glyph_variant {
    const std::uint32_t* pixels = nullptr;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t left = 0;
    std::int16_t top = 0;
};

// Six variants: the glyph rasterised with the pen moved right by i/6 pixel.
struct raster_glyph_entry {
    std::uint32_t code = 0xFFFFFFFFu;
    glyph_variant variants[6];
    bool color = false;
};

// A variant blended with one ink over one plain background, pixel for pixel: glyph rows that land
// on that background are copied from it.
struct glyph_composite {
    const std::uint32_t* variant = nullptr;
    std::uint32_t color = 0;
    std::uint32_t background = 0;
    const std::uint8_t* decode = nullptr;
    std::vector<std::uint32_t> pixels;
};

class raster_glyph_cache {
public:
    raster_glyph_cache(fx_font* font, float scale);

    const raster_glyph_entry& glyph(std::uint32_t code, std::int32_t rendering_params_index, bool dark);
    void draw_run(const fx_layout* run, rgba8 color, double pen_x, double pen_y, const pixel_rect& clip,
                  const pixel_access& target, std::int32_t rendering_params_index,
                  bool suppress_color_glyphs);

    float scale() const { return scale_; }
    // How many glyphs were rasterised (each into six variants).
    std::size_t rasterised() const { return rasterised_; }
    const glyph_table<raster_glyph_entry>* table(std::int32_t rendering_params_index) const {
        return std::size_t(rendering_params_index) < tables_.size()
                   ? &tables_[std::size_t(rendering_params_index)]
                   : nullptr;
    }

private:
    fx_font* font_;
    const gamma_table_pair* gamma_;
    float scale_;
    std::vector<glyph_table<raster_glyph_entry>> tables_;
    glyph_arena arena_{4096, 4096};
    std::size_t rasterised_ = 0;
    // Direct-mapped by variant, ink and background.
    std::vector<glyph_composite> composites_;
};

struct tiny_glyph_entry {
    std::uint32_t code = 0xFFFFFFFFu;
    const std::uint8_t* coverage = nullptr;
    std::int32_t width = 0;
};

// Grey glyphs downsampled to line heights of 2 to 6 pixels, for text drawn below scale 1.
class tiny_glyph_cache {
public:
    explicit tiny_glyph_cache(fx_font* font) : font_(font) {}
    void draw_run(const fx_layout* run, rgba8 color, double pen_x, double pen_y, double scale,
                  const pixel_rect& clip, std::int32_t line_height, const pixel_access& target);
    const tiny_glyph_entry& glyph(std::uint32_t code, float glyph_y, std::int32_t line_height);

private:
    fx_font* font_;
    glyph_table<tiny_glyph_entry> tables_[7];
    glyph_arena arena_{2048, 2048};
};

// The gamma pair of tiny glyphs (exponent 1.8).
const gamma_table_pair& tiny_gamma_tables();

// Makes the scale-1 and tiny caches of new font records and frees all of a record's caches.
void install_glyph_cache_hooks();
// The record's cache for the scale, made on first use.
raster_glyph_cache& raster_glyph_cache_for(px_font& font, float scale);
tiny_glyph_cache& tiny_glyph_cache_for(px_font& font);
