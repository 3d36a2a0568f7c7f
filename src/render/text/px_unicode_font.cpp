// The platform Unicode font and its password variant.
#include "render/text/px_unicode_font.h"

#include "platform/font/font_lookup.h"
#include "render/text/canvas.h"

#include <cmath>
#include <string>

namespace {

// Connects the UnicodeFont interface to a font record and its glyph cache. Drawing first obtains a
// context from the canvas and does nothing without one, while measuring goes straight to the
// cache. The password variant replaces the text with bullets in measuring and drawing alike, so
// widths and output agree.
constexpr char32_t bullet = U'\u2022';
constexpr std::uint32_t leading_space = 0x20;

// A px_canvas's context when the run may be drawn; null otherwise.
px_render_context* drawing_context(Canvas& canvas, u32_range text) {
    px_canvas* platform = dynamic_cast<px_canvas*>(&canvas);
    if (!platform)
        return nullptr;
    // The emptiness test must come before the first code point is read. The password font passes
    // its real text here, so a leading space counts there too.
    if (platform->suppress_strokes && !text.empty() && *text.begin == leading_space)
        return nullptr;
    return platform->context;
}

} // namespace

// The line height is rounded up to a whole number, so 16.2 becomes 17. No use is added to the
// record, because the caller's is taken over.
px_unicode_font::px_unicode_font(px_font& font, invisible_options options)
    : UnicodeFont(float(std::int32_t(std::ceil(font_line_height(font))))), font_(&font),
      ascent_descent_(font_ascent_descent(font)), glyphs_(font, options) {}

px_unicode_font::~px_unicode_font() {
    // Gives back the use taken over at construction. glyphs_ is destroyed after this body and, by
    // its header, holds a separate use until then.
    --font_->use_count;
}

float px_unicode_font::char_width() {
    return font_em_width(*font_);
}

bool px_unicode_font::is_monospace() {
    return font_is_monospace(*font_);
}

float px_unicode_font::ascent() {
    return ascent_descent_.ascent;
}

float px_unicode_font::descent() {
    return ascent_descent_.descent;
}

float px_unicode_font::text_width(u32_range text) {
    return glyphs_.text_width(text);
}

rect px_unicode_font::glyph_bounds(std::uint32_t code_point) {
    if (const rect* found = bounds_cache_.find(code_point_key(code_point)))
        return *found;
    const rect bounds = glyphs_.glyph_bounds(code_point);
    // All-zero bounds are kept as well, so a code point without a single glyph is not looked up
    // again.
    bounds_cache_.insert(code_point_key(code_point), bounds);
    return bounds;
}

void px_unicode_font::draw(Canvas& canvas, vec2 position, u32_range text, const text_run_style& style) {
    if (px_render_context* context = drawing_context(canvas, text))
        glyphs_.draw_run(*context, position, text, style);
}

float px_unicode_font::advance(std::uint32_t code_point) {
    return glyphs_.advance(code_point);
}

float px_password_font::text_width(u32_range text) {
    const float one = glyphs().advance(bullet);
    float width = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        width += one;
    return width;
}

void px_password_font::draw(Canvas& canvas, vec2 position, u32_range text, const text_run_style& style) {
    px_render_context* context = drawing_context(canvas, text);
    if (!context)
        return;
    // One bullet for each code point, not each cluster: a letter with a separate accent shows two,
    // as text_width counts them. The string must outlive the draw_run call, which gets a range
    // over it.
    const std::u32string bullets(text.size(), bullet);
    text_run_style unclipped = style;
    unclipped.clip = false;
    glyphs().draw_run(*context, position, u32_range(bullets), unclipped);
}

float px_password_font::advance(std::uint32_t) {
    return glyphs().advance(bullet);
}
