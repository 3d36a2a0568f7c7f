// The platform font object: vertical metrics, shaped glyph runs, and glyph boxes and pixels.
#pragma once

#include "platform/geometry.h"
#include "platform/pixel_access.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct gamma_table_pair;

// The font option word. The same bits travel through font requests, the font records and the
// option parser of the text engine.
using theme_font_options = std::uint32_t;

namespace font_option {
constexpr theme_font_options bold = 0x1;
constexpr theme_font_options italic = 0x2;
constexpr theme_font_options no_antialias = 0x4;
constexpr theme_font_options gray_antialias = 0x8;
constexpr theme_font_options subpixel_antialias = 0x10;
// The shaping font kind (fallback faces, ligatures, sub-pixel positions).
constexpr theme_font_options directwrite = 0x20;
// The simple kind: one glyph per code point, no fallback. Keeps 0x20 off.
constexpr theme_font_options gdi = 0x40;
constexpr theme_font_options no_round = 0x80;
constexpr theme_font_options glow = 0x100;
// Whole-pixel layout and hinted metrics, classic or natural measuring.
constexpr theme_font_options dwrite_cleartype_classic = 0x200;
constexpr theme_font_options dwrite_cleartype_natural = 0x400;
constexpr theme_font_options no_liga = 0x800;
constexpr theme_font_options no_clig = 0x1000;
constexpr theme_font_options no_calt = 0x2000;
constexpr theme_font_options dlig = 0x4000;
// "ss01" is 0x8000, "ss02" the next bit, up to "ss10" at 0x1000000.
constexpr theme_font_options ss01 = 0x8000;
constexpr theme_font_options stylistic_set(int n) {
    return ss01 << (n - 1);
}
} // namespace font_option

// Pixels at the font's size.
struct fx_metrics {
    float ascent = 0;
    float descent = 0;
    float line_gap = 0;
    float line_height = 0;
};

// One glyph of a shaped run.
struct fx_glyph {
    // Face index << 16 | glyph index for the shaping kind; the code point for the simple kind.
    std::uint32_t glyph;
    // Pen position from the start of the text.
    float x;
    // Vertical offset as shaping placed the glyph.
    float y;
    // Code-point index of the input where the glyph's cluster starts; fx_no_text_index on glyphs that
    // continue a cluster.
    std::uint32_t text_index;
};

constexpr std::uint32_t fx_no_text_index = 0xFFFFFFFFu;

// One block from the C allocator: this header followed by `count` glyph records, owned through an
// fx_layout_ptr, which frees it with fx_layout_free (std::free).
struct fx_layout {
    float width;
    float height;
    std::uint32_t count;

    fx_glyph* glyphs() { return reinterpret_cast<fx_glyph*>(this + 1); }
    const fx_glyph* glyphs() const { return reinterpret_cast<const fx_glyph*>(this + 1); }
};
static_assert(sizeof(fx_layout) == 12 && sizeof(fx_glyph) == 16);

void fx_layout_free(fx_layout* layout);

// Frees a block with the C allocator, as fx_layout_allocate made it.
struct fx_layout_deleter {
    void operator()(fx_layout* layout) const { fx_layout_free(layout); }
};
using fx_layout_ptr = std::unique_ptr<fx_layout, fx_layout_deleter>;

// A block with room for `count` glyphs, header set to (0, height, count). Never null.
fx_layout_ptr fx_layout_allocate(std::uint32_t count, float height);
// The block grown to `count` glyph records (the header's count is left to the caller); when memory
// runs out the block is freed and std::bad_alloc thrown.
fx_layout_ptr fx_layout_reallocate(fx_layout_ptr layout, std::uint32_t count);

class fx_font {
public:
    virtual ~fx_font() = default;
    virtual theme_font_options flags() const = 0;
    virtual fx_metrics metrics() const = 0;
    virtual fx_layout_ptr shape_utf32(const char32_t* code_points, std::size_t count) = 0;
    virtual fx_layout_ptr shape_utf8(const char* text, std::size_t length) = 0;
    // The offset of the glyph origin inside its bitmap and the bitmap size that holds the glyph at
    // `scale`, in pixels.
    virtual void glyph_box(std::uint32_t glyph, float scale, vec2& origin, vec2& size) = 0;
    // Draws one glyph with its origin at `position` (pixels inside the bitmap). The colour's alpha is
    // not used; `rendering_params_index` selects the monitor's text parameters.
    virtual void rasterize_glyph(std::uint32_t glyph, vec2 position, float scale, const pixel_access& target,
                                 rgba8 color, std::uint32_t rendering_params_index) = 0;
    virtual bool is_color_glyph(std::uint32_t glyph) = 0;
    virtual bool needs_dark_text_variant(const fx_glyph* glyphs, rgba8 color, float x) = 0;
    virtual const gamma_table_pair* gamma_tables() const = 0;

    // The advance of "M" and whether "i" is as wide; filled on first measurement (-1 until then).
    float char_width = -1.0f;
    bool monospace = false;
};

// The shaping kind; null when the face cannot be made. `size` is in pixels at UI scale 1.
std::unique_ptr<fx_font> create_direct_write_font(const char* face, float size, theme_font_options options);
// The simple kind; never null.
std::unique_ptr<fx_font> create_gdi_font(const char* face, float size, theme_font_options options);
