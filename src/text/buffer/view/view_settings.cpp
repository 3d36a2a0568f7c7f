// The view settings record's defaults and the questions asked of it.
#include "text/buffer/view/view_settings.h"

#include "core/json/json_value.h"
#include "platform/pixel_snap.h"
#include "render/text/unicode_font.h"

// Gives a view's settings record its starting state and answers questions about it: whether two
// layouts match, which background bytes result, and which number an underline name maps to. The
// constructor puts one and the same font in the base font and in every slot; without a factory
// they all stay null.
view_settings::view_settings(FontFactory* factory) : margin(float(ui_scaled(4))) {
    layout.font_factory = factory;
    if (factory) {
        UnicodeFont* null_font = factory->get_font("#Null", 10, 0);
        layout.base_font = null_font;
        layout.fonts.fill(null_font);
    }
}

bool layout_settings_equal(const layout_settings& a, const layout_settings& b) {
    for (int slot : {layout_settings::regular, layout_settings::bold, layout_settings::italic,
                     layout_settings::bold_italic})
        if (a.fonts[size_t(slot)] != b.fonts[size_t(slot)])
            return false;
    // The floats are compared exactly, so the smallest difference in tab width, wrap width or
    // padding counts as another layout. The font factory is not compared either.
    return a.syntax_path == b.syntax_path && a.color_scheme_name == b.color_scheme_name &&
           a.word_wrap == b.word_wrap && a.tab_width == b.tab_width && a.wrap_width == b.wrap_width &&
           a.wrap_width_style == b.wrap_width_style && a.line_padding_top == b.line_padding_top &&
           a.line_padding_bottom == b.line_padding_bottom &&
           a.indent_subsequent_lines == b.indent_subsequent_lines;
}

std::array<uint8_t, 4> background_rgba(const view_settings& s) {
    const color c = s.background_modifier.apply(s.globals.background);
    // Adding 0.5 before the cut to int rounds to the nearest byte: 0.5 gives 128.0 and so 128, 1.0
    // gives 255.5 and so 255. Nothing is clamped here, so channels are expected within 0 to 1.
    auto byte = [](float channel) { return uint8_t(int(channel * 255.0f + 0.5f)); };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

bool parse_underline_style(const value* v, uint8_t& out) {
    if (!v || !v->is_string())
        return false;
    const std::string& text = v->string_value();
    if (text == "dotted")
        out = 0;
    else if (text == "stippled")
        out = 1;
    else if (text == "solid")
        out = 2;
    else
        return false;
    return true;
}
