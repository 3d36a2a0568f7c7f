// The text operation every context shares: shape, then draw the run.
#include "render/px_render_context.h"
#include "platform/font/font_lookup.h"

#include <memory>

void px_render_context::draw_text(px_font* font, vec2 origin, rgba8 color, substring text,
                                  bool suppress_color_glyphs) {
    if (!font || !font->font)
        return;
    const fx_layout_ptr run = font->font->shape_utf8(text.data(), text.length());
    draw_glyphs(font, origin, color, run.get(), suppress_color_glyphs);
}
