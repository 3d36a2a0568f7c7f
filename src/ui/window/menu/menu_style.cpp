/*
 * Holds the look that menu bars and popups share: two fixed palettes, the font, text measuring and
 * text drawing. Measuring and drawing take the font from the same place with the same bold flag,
 * so a width computed during layout fits the text painted later, provided both calls pass the same
 * flag.
 */
#include "ui/window/menu/menu_style.h"

#include "core/text/substring.h"
#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "render/px_render_context.h"
#include "ui/window/menu/menu_text.h"

#include <cmath>
#include <string_view>

namespace {

// Above and below the text of a line.
constexpr double line_padding = 4;

menu_palette make_palette(bool dark) {
    if (dark) {
        // The values fill menu_palette by position, so a change in the order of its fields must be
        // made in both lists here.
        return {menu_rgb(0x2B2B2B), menu_rgb(0x414141), menu_rgb(0x505050), menu_rgb(0x2B2B2B),
                menu_rgb(0x5A5A5A), menu_rgb(0xFFFFFF), menu_rgb(0x8A8A8A), menu_rgb(0x0060B0),
                menu_rgb(0xFFFFFF), menu_rgb(0x4A4A4A)};
    }
    return {menu_rgb(0xF0F0F0), menu_rgb(0xDADADA), menu_rgb(0xCCE4F7), menu_rgb(0xFBFBFB),
            menu_rgb(0xA0A0A0), menu_rgb(0x1E1E1E), menu_rgb(0x9A9A9A), menu_rgb(0x0078D4),
            menu_rgb(0xFFFFFF), menu_rgb(0xD6D6D6)};
}

} // namespace

rgba8 menu_rgb(uint32_t rgb) {
    // Red and blue trade places because the packed value keeps red in its lowest byte: 0x0060B0
    // becomes 0xFFB06000.
    return rgba8{0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF)};
}

const menu_palette& menu_colors(bool dark) {
    // Each palette is built once, on the first call, so the returned reference stays valid
    // afterwards.
    static const menu_palette light_colors = make_palette(false);
    static const menu_palette dark_colors = make_palette(true);
    return dark ? dark_colors : light_colors;
}

px_font* menu_font(bool bold) {
    // The platform's own font for menus and captions.
    return px_get_font("system", 12, bold ? 0x21 : 0x20);
}

double menu_line_height() {
    // A font line of 14.3 becomes 15, and the padding makes it 23.
    return std::ceil(font_line_height(*menu_font())) + 2 * line_padding;
}

double menu_text_width(const char* text, size_t length, bool bold) {
    return font_text_width(*menu_font(bold), std::string_view(text, length));
}

void draw_menu_plain(px_render_context& context, const char* text, size_t length, double x, double top,
                     rgba8 color, bool bold) {
    // Text runs are placed by the top of their line; the padding centres the line in its band.
    context.draw_text(menu_font(bold), vec2{x, top + line_padding}, color, substring(text, length), false);
}

void draw_menu_caption(px_render_context& context, const menu_text& text, double x, double top, rgba8 color,
                       bool bold) {
    draw_menu_plain(context, text.caption.data(), text.caption.size(), x, top, color, bold);
    if (text.mnemonic_at == std::string::npos)
        return;
    px_font* font = menu_font(bold);
    // The ascent is rounded so that, with a whole top, the underline fills one whole row instead
    // of blurring over two.
    const double baseline = top + line_padding + std::round(font_ascent_descent(*font).ascent);
    // The offset counts bytes, so the text before the access key is measured to find where the
    // underline starts.
    const double left = x + menu_text_width(text.caption.data(), text.mnemonic_at, bold);
    const double width = menu_text_width(text.caption.data() + text.mnemonic_at, text.mnemonic_length, bold);
    rect underline{left, baseline + 1, left + width, baseline + 2};
    rect_style style;
    style.color = color;
    context.draw_rect(&underline, style);
}
