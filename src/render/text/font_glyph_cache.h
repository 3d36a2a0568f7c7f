// Measuring and drawing text with a platform font record: every code point and every cluster is
// shaped once and kept, widths are sums of the kept layouts, and runs are drawn as batches of up to
// 32 glyphs of one colour. Main thread only.
#pragma once

#include "core/base/color.h"
#include "core/memory/memory_arena.h"
#include "core/text/substring.h"
#include "core/text/unicode.h"
#include "platform/fx_font.h"
#include "platform/geometry.h"
#include "render/text/code_point_map.h"
#include "render/text/invisible_characters.h"
#include "render/text/unicode_font.h"

#include <cstdint>

struct px_font;
class px_render_context;

class font_glyph_cache {
public:
    // Holds one use of the record while it lives.
    font_glyph_cache(px_font& font, invisible_options options);
    ~font_glyph_cache();
    font_glyph_cache(const font_glyph_cache&) = delete;
    font_glyph_cache& operator=(const font_glyph_cache&) = delete;

    // An invisible character's layout is that of its display text. Never null.
    const fx_layout* get_glyph_layout(std::uint32_t code_point);
    // The AM vowels measure as their AA vowels, a line feed as a space.
    float advance(std::uint32_t code_point);
    // By grapheme clusters; a code point by itself measures as advance() does, and a byte that
    // cannot begin a UTF-8 sequence, or a sequence cut off by the end, as U+0000 (as they are drawn).
    float text_width(substring text);
    float text_width(u32_range text);
    // The glyph's box in pixels at scale 1 from the origin; all zero unless the code point is one
    // glyph.
    rect glyph_bounds(std::uint32_t code_point);
    // Nothing is drawn for an empty text or a lone line feed. The UTF-8 form clips by fading
    // (draw_glyphs_faded), the code-point form by cutting (draw_glyphs_clipped).
    void draw_run(px_render_context& context, vec2 position, substring text, const text_run_style& style);
    void draw_run(px_render_context& context, vec2 position, u32_range text, const text_run_style& style);
    // Returns the advance drawn.
    float draw_code_point(px_render_context& context, vec2 position, rgba8 color, std::uint32_t code_point);

    px_font& font() const { return *font_; }
    std::int32_t line_height() const { return line_height_; }
    bool monospace() const { return monospace_; }
    invisible_options options() const { return invisible_options_; }

    // Cluster layouts, shaped on first use under a copy of the key.
    const fx_layout* utf8_cluster_layout(substring key);
    const fx_layout* utf32_cluster_layout(u32_range key);

private:
    px_font* font_;
    std::int32_t line_height_;
    bool monospace_;
    invisible_options invisible_options_;
    code_point_map<fx_layout_ptr> code_point_layouts_;
    open_hash_table<substring, fx_layout_ptr, text_key_traits> utf8_cluster_layouts_;
    open_hash_table<u32_range, fx_layout_ptr, u32_range_key_traits> utf32_cluster_layouts_;
    memory_arena key_arena_{4096, 4096};
};

// The cache that labels and other controls share for a record (invisible options 0), made on first
// use and kept until the process ends. Main thread only.
font_glyph_cache& font_glyph_cache_for(px_font& font);
