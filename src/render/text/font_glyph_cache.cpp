// Shaping once per code point and cluster, text widths, and run drawing in glyph batches.
#include "render/text/font_glyph_cache.h"

#include "core/concurrency/thread.h"
#include "core/text/grapheme.h"
#include "core/text/utf8_decode.h"
#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "render/px_render_context.h"
#include "render/raster/glyph_cache.h"
#include "render/text/text_clusters.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

// Shapes code points and clusters once per font and keeps the layouts for both measuring and
// drawing. Widths are sums over pieces of text; drawing cuts a run into pieces, picks a cached
// layout and a colour for each, and gathers short layouts into batches that reach the render
// context as one layout. UTF-8 and UTF-32 text share the drawing loop through a form type. Layouts
// belong to the cache's maps and callers only borrow them.
constexpr std::uint32_t line_feed = 0x0A;
constexpr std::uint32_t space = 0x20;
constexpr std::uint32_t middle_dot = 0xB7;
constexpr std::uint32_t batch_capacity = 32;

// Control characters draw in the colour with a quarter of its alpha.
rgba8 control_color(rgba8 c) {
    // Shifting by 2 divides the top byte by 4, and the mask drops the bits that slide down into
    // the colour: 0xFF112233 becomes 0x3F112233.
    return rgba8{(c.value & 0xFFFFFFu) | ((c.value >> 2) & 0x3F000000u)};
}

// Substitution for widths only: the Thai and Lao AM vowels measure as the AA vowels of their
// scripts, and a line feed as a space. Drawing shapes the original code point.
std::uint32_t measured_as(std::uint32_t c) {
    switch (c) {
    case 0x0E33:
        return 0x0E32;
    case 0x0EB3:
        return 0x0EB2;
    case line_feed:
        return space;
    default:
        return c;
    }
}

bool begins_with_am_vowel(substring piece) {
    // These are the UTF-8 forms of U+0E33 and U+0EB3; the length test comes first so that memcmp
    // stays inside the piece.
    return piece.length() >= 3 && (std::memcmp(piece.begin, "\xE0\xB8\xB3", 3) == 0 ||
                                   std::memcmp(piece.begin, "\xE0\xBA\xB3", 3) == 0);
}

// One code point read from the text; a malformed sequence reads as U+0000.
template <class Position>
struct read_code_point {
    std::uint32_t code_point;
    Position next;
    bool malformed;
};

// Every code point starts in the decoder's initial state. A malformed sequence consumes the bytes
// before the byte that broke it (that byte alone when it was the first); one cut off by the end
// consumes the rest.
read_code_point<const char*> read_utf8(const char* position, const char* end) {
    std::uint32_t state = utf8_accept;
    std::uint32_t code_point = 0;
    const char* cursor = position;
    if (utf8_next_codepoint(state, cursor, end, code_point) == utf8_accept)
        return {code_point, cursor, false};
    // Stepping over one byte when the cursor has not moved keeps the loops over text from standing
    // still on a bad first byte.
    return {0, cursor == position ? position + 1 : cursor, true};
}

read_code_point<const char32_t*> read_utf32(const char32_t* position, const char32_t*) {
    // Values are taken as they are, with no check for malformed ones; the caller makes sure that
    // position is before the end.
    return {std::uint32_t(*position), position + 1, false};
}

// Room for 32 glyph records after a layout header, so a batch draws as any layout does.
struct glyph_batch {
    fx_layout header;
    fx_glyph records[batch_capacity];
};
// Only the header's address is passed on when a batch is drawn, so the records must follow it
// without a gap.
static_assert(offsetof(glyph_batch, records) == sizeof(fx_layout));

// The two forms of run drawing differ in how they read the text, where their clusters end, which
// cluster map they use and how they clip.
struct utf8_form {
    using position = const char*;
    static read_code_point<position> read(position p, position end) { return read_utf8(p, end); }
    static position cluster_end(position p, position end) { return draw_cluster_end_utf8(p, end); }
    static const fx_layout* cluster(font_glyph_cache& cache, position p, position end) {
        return cache.utf8_cluster_layout(substring(p, end));
    }
    static constexpr bool fades = true;
};

struct utf32_form {
    using position = const char32_t*;
    static read_code_point<position> read(position p, position end) { return read_utf32(p, end); }
    static position cluster_end(position p, position end) { return draw_cluster_end(p, end); }
    static const fx_layout* cluster(font_glyph_cache& cache, position p, position end) {
        return cache.utf32_cluster_layout(u32_range(p, end));
    }
    static constexpr bool fades = false;
};

// A clipped run fades out at the clip edges (fades) or is cut there.
void draw_layout(px_render_context& context, px_font* font, vec2 pen, rgba8 color, const fx_layout* run,
                 const text_run_style& style, bool fades) {
    // Without a clip, clip_start and clip_end are not read. The false argument leaves colour
    // glyphs unsuppressed in all three calls.
    if (!style.clip)
        context.draw_glyphs(font, pen, color, run, false);
    else if (fades)
        context.draw_glyphs_faded(font, pen, color, run, false, style.clip_start, style.clip_end);
    else
        context.draw_glyphs_clipped(font, pen, color, run, false, style.clip_start, style.clip_end);
}

class run_drawer {
public:
    run_drawer(px_render_context& context, px_font& font, vec2 pen, std::int32_t line_height,
               const text_run_style& style)
        : context_(context), font_(font), pen_(pen), style_(style), batch_color_(style.color) {
        batch_.header = {0, float(line_height), 0};
    }

    template <class Form>
    void emit(const fx_layout* layout, rgba8 color, float step) {
        // A batch has one colour and 32 records, so what was gathered is drawn before a layout
        // that breaks either limit. With 30 records waiting, a layout of 2 still fits, while one
        // of 3 forces a flush.
        if (color != batch_color_ || batch_.header.count + layout->count > batch_capacity)
            flush<Form>();
        batch_color_ = color;
        // A layout of 32 or more finds no records waiting here, since the test above has flushed
        // them; drawing it directly therefore keeps the glyphs in text order.
        if (layout->count < batch_capacity) {
            const fx_glyph* glyphs = layout->glyphs();
            // Glyph positions become relative to the start of the batch: with 20 pixels gathered,
            // a glyph at x 1.5 is stored at 21.5.
            for (std::uint32_t i = 0; i < layout->count; ++i)
                batch_.records[batch_.header.count++] = {glyphs[i].glyph, glyphs[i].x + batch_.header.width,
                                                         glyphs[i].y, 0};
            batch_.header.width += step;
            return;
        }
        // Too long for a batch: drawn by itself, after whatever advance the batch has gathered.
        pen_.x += batch_.header.width;
        batch_.header.width = 0;
        draw_layout(context_, &font_, pen_, color, layout, style_, Form::fades);
        pen_.x += layout->width;
    }

    // Advance without a glyph (a space when white space is not shown).
    void skip(float step) { batch_.header.width += step; }

    template <class Form>
    void flush() {
        // A batch of nothing but skipped spaces has no records and draws nothing, yet its width
        // must still move the pen.
        if (batch_.header.count)
            draw_layout(context_, &font_, pen_, batch_color_, &batch_.header, style_, Form::fades);
        pen_.x += batch_.header.width;
        batch_.header.width = 0;
        batch_.header.count = 0;
    }

private:
    px_render_context& context_;
    px_font& font_;
    // Where the current batch starts; the next glyph belongs at this x plus the batch's width so
    // far.
    vec2 pen_;
    // Held by reference, so the style must outlive the drawer.
    const text_run_style& style_;
    rgba8 batch_color_;
    glyph_batch batch_;
};

template <class Form>
void draw_text_run(font_glyph_cache& cache, px_render_context& context, vec2 position,
                   typename Form::position begin, typename Form::position end, const text_run_style& style) {
    using position_type = typename Form::position;
    if (begin == end)
        return;
    // A run that is just a line feed draws nothing; a line feed within longer text is drawn like
    // the other control characters.
    const read_code_point<position_type> first = Form::read(begin, end);
    if (first.next == end && !first.malformed && first.code_point == line_feed)
        return;
    run_drawer drawer(context, cache.font(), position, cache.line_height(), style);
    const invisible_options options = cache.options();
    for (position_type p = begin; p < end;) {
        const read_code_point<position_type> c = Form::read(p, end);
        // Stays 0 at the end of the text, where has_next keeps it from being used.
        std::uint32_t n = 0;
        const bool has_next = c.next < end;
        if (has_next)
            n = Form::read(c.next, end).code_point;
        position_type piece_end = c.next;
        const fx_layout* layout = nullptr;
        rgba8 color = style.color;
        // Negative means that the layout's own width is the advance; only the space branch sets
        // another value.
        float step = -1;
        // Tested before the single-character cases, so a space or control character that starts a
        // cluster is shaped with what follows it.
        if (!c.malformed && has_next && cluster_follows(c.code_point, n)) {
            piece_end = Form::cluster_end(p, end);
            layout = Form::cluster(cache, p, piece_end);
        } else if (c.code_point > 0x7F) {
            layout = cache.get_glyph_layout(c.code_point);
            // For an invisible code point the layout holds its display text, drawn dimmed like a
            // control character.
            if (is_invisible(c.code_point, options))
                color = control_color(style.color);
        } else if (c.code_point <= 0x1F || c.code_point == 0x7F) {
            // Malformed UTF-8 also lands here, because it reads as U+0000.
            layout = cache.get_glyph_layout(c.code_point);
            color = control_color(style.color);
        } else if (c.code_point == space) {
            step = cache.advance(space);
            if (!style.show_whitespace) {
                drawer.skip(step);
                p = piece_end;
                continue;
            }
            // The dot is drawn but the step stays the space's advance, so showing white space does
            // not shift the text after it.
            layout = cache.get_glyph_layout(middle_dot);
            color = style.whitespace_color;
        } else if (cache.monospace() && has_next && is_ascii_punctuation(c.code_point) &&
                   is_ascii_punctuation(n)) {
            // At least two punctuation characters in a row are shaped together, which lets a
            // monospace font substitute glyphs across them.
            piece_end = punctuation_run_end(p, end);
            layout = Form::cluster(cache, p, piece_end);
        } else {
            layout = cache.get_glyph_layout(c.code_point);
        }
        drawer.emit<Form>(layout, color, step < 0 ? layout->width : step);
        p = piece_end;
    }
    // The last batch is still waiting when the loop ends.
    drawer.flush<Form>();
}

} // namespace

font_glyph_cache::font_glyph_cache(px_font& font, invisible_options options)
    : font_(&font), line_height_(std::int32_t(std::ceil(font.font->metrics().line_height))),
      monospace_(font_em_metrics(*font.font).monospace), invisible_options_(options) {
    // Counts the caches that use this font record; the destructor takes it back, so the record
    // must outlive the cache.
    ++font.use_count;
}

font_glyph_cache::~font_glyph_cache() {
    --font_->use_count;
}

// Returns a borrowed layout, shaped on the first request. An invisible code point is shaped as its
// display text, which depends on the options given at construction, so caches with different
// options cannot share layouts.
const fx_layout* font_glyph_cache::get_glyph_layout(std::uint32_t code_point) {
    if (const fx_layout_ptr* found = code_point_layouts_.find(code_point_key(code_point)))
        return found->get();
    fx_font& shaper = *font_->font;
    fx_layout_ptr layout;
    if (is_invisible(code_point, invisible_options_)) {
        const std::u32string display = invisible_display_text(code_point, invisible_options_);
        layout = shaper.shape_utf32(display.data(), display.size());
    } else {
        const char32_t single = char32_t(code_point);
        layout = shaper.shape_utf32(&single, 1);
    }
    return code_point_layouts_.insert(code_point_key(code_point), std::move(layout)).value.get();
}

// Goes through the layout cache, so measuring a code point also prepares it for drawing, unless
// measured_as swaps it for another.
float font_glyph_cache::advance(std::uint32_t code_point) {
    return get_glyph_layout(measured_as(code_point))->width;
}

const fx_layout* font_glyph_cache::utf8_cluster_layout(substring key) {
    if (const fx_layout_ptr* found = utf8_cluster_layouts_.find(key))
        return found->get();
    // The map keeps the key as a view, and the caller's text may be a temporary, as in text_width;
    // the copy is made only on a miss.
    const substring copy = key_arena_.copy(key);
    return utf8_cluster_layouts_.insert(copy, font_->font->shape_utf8(copy.begin, copy.length())).value.get();
}

const fx_layout* font_glyph_cache::utf32_cluster_layout(u32_range key) {
    if (const fx_layout_ptr* found = utf32_cluster_layouts_.find(key))
        return found->get();
    // Copied for the same reason as the UTF-8 key: text_width passes a local string that is gone
    // after the call.
    const auto [begin, end] = key_arena_.copy_u32(key.begin, key.end);
    return utf32_cluster_layouts_
        .insert(u32_range(begin, end), font_->font->shape_utf32(begin, std::size_t(end - begin)))
        .value.get();
}

float font_glyph_cache::text_width(substring text) {
    float width = 0;
    for (const char* p = text.begin; p < text.end;) {
        const read_code_point<const char*> first = read_utf8(p, text.end);
        if (first.malformed) {
            // A malformed sequence counts as one U+0000, matching what draw_run draws for it.
            width += advance(0);
            p = first.next;
            continue;
        }
        const char* piece_end = next_grapheme_boundary(p, text.end);
        const substring piece(p, piece_end);
        // A code point by itself measures as it draws (an invisible one by its display text).
        if (piece_end == first.next)
            width += advance(first.code_point);
        else if (begins_with_am_vowel(piece))
            width += utf8_cluster_layout(replace_leading_am_vowel(piece))->width;
        else
            width += utf8_cluster_layout(piece)->width;
        p = piece_end;
    }
    return width;
}

float font_glyph_cache::text_width(u32_range text) {
    // Gives what the loop would give for one code point, without entering it.
    if (text.size() == 1)
        return advance(*text.begin);
    float width = 0;
    for (const char32_t* p = text.begin; p < text.end;) {
        if (p + 1 < text.end && cluster_follows(p[0], p[1])) {
            const char32_t* piece_end = cluster_end(p, text.end);
            if (*p == 0x0E33 || *p == 0x0EB3) {
                std::u32string replaced(p, piece_end);
                // Only the first code point is swapped, so marks after the vowel are still shaped
                // with it. A vowel outside a cluster gets the same swap inside advance.
                replaced[0] = char32_t(measured_as(*p));
                width += utf32_cluster_layout(replaced)->width;
            } else {
                width += utf32_cluster_layout(u32_range(p, piece_end))->width;
            }
            p = piece_end;
            continue;
        }
        width += advance(*p);
        ++p;
    }
    return width;
}

rect font_glyph_cache::glyph_bounds(std::uint32_t code_point) {
    const fx_layout* layout = get_glyph_layout(code_point);
    // Display text of several glyphs, or a layout with none, has no single glyph box and gives an
    // empty rectangle.
    if (layout->count != 1)
        return {0, 0, 0, 0};
    const raster_glyph_entry& entry =
        raster_glyph_cache_for(*font_, 1.0f).glyph(layout->glyphs()[0].glyph, 0, false);
    const glyph_variant& v = entry.variants[0];
    // Edges come from the rasterised glyph at scale 1: left 1 and width 7 give x from 1 to 8.
    return {double(v.left), double(v.top), double(v.left + v.width), double(v.top + v.height)};
}

void font_glyph_cache::draw_run(px_render_context& context, vec2 position, substring text,
                                const text_run_style& style) {
    draw_text_run<utf8_form>(*this, context, position, text.begin, text.end, style);
}

void font_glyph_cache::draw_run(px_render_context& context, vec2 position, u32_range text,
                                const text_run_style& style) {
    draw_text_run<utf32_form>(*this, context, position, text.begin, text.end, style);
}

float font_glyph_cache::draw_code_point(px_render_context& context, vec2 position, rgba8 color,
                                        std::uint32_t code_point) {
    // Drawn at once, without a batch and in the colour as given: control and invisible characters
    // are not dimmed here. The returned width lets the caller move its pen.
    const fx_layout* layout = get_glyph_layout(code_point);
    context.draw_glyphs(font_, position, color, layout, false);
    return layout->width;
}

font_glyph_cache& font_glyph_cache_for(px_font& font) {
    // The directory has no lock, so it relies on being used from one thread.
    assert_main_thread();
    // Made after the font records it points at, so destroyed before them at exit.
    static std::map<const px_font*, std::unique_ptr<font_glyph_cache>> directory;
    // Keyed by the record's address, and made with no invisible options set; later calls for the
    // same record return the same cache.
    std::unique_ptr<font_glyph_cache>& cache = directory[&font];
    if (!cache)
        cache = std::make_unique<font_glyph_cache>(font, 0);
    return *cache;
}
