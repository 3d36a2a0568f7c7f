// Font slots of a view: one face in eight styles, reduced to the regular face where a style's
// width differs, each face reported once for the life of the process.
#include "text/buffer/view/view_fonts.h"

#include "core/base/log.h"
#include "render/text/cached_char_advance.h"
#include "render/text/unicode_font.h"
#include "text/buffer/view/view_settings.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Faces already reported by a font check, whichever message it was.
std::map<std::string, bool>& warned_font_faces() {
    static std::map<std::string, bool> faces;
    return faces;
}

bool differs(UnicodeFont& a, UnicodeFont& b) {
    return std::fabs(cached_char_advance(a, 'm') - cached_char_advance(b, 'm')) >= 0.001f;
}

// Loads all seven styled fonts first, then overwrites the slots whose width would move text.
// Expects l.base_font to be set already, since every comparison is against the regular slot.
void make_styles(layout_settings& l, const font_request& request) {
    using L = layout_settings;
    auto& f = l.fonts;
    // Entry i fills slot i + 1, so this order has to match the font_slot enum: 0x1 is bold, 0x10
    // italic, 0x100 glow, and the rest are their sums. Reordering either one alone would put faces
    // in the wrong slots.
    static constexpr factory_font_options style_bits[7] = {0x1, 0x10, 0x11, 0x100, 0x101, 0x110, 0x111};
    f[L::regular] = l.base_font;
    for (int i = 0; i < 7; ++i)
        f[size_t(i + 1)] = l.font_factory->get_font(request.face, request.size, request.bits | style_bits[i]);
    // The glow slots are not measured; they follow whatever is decided for their plain
    // counterparts.
    const bool db = differs(*f[L::regular], *f[L::bold]);
    const bool di = differs(*f[L::regular], *f[L::italic]);
    const bool dbi = differs(*f[L::regular], *f[L::bold_italic]);
    const char* word = nullptr;
    if (db && di) {
        f[L::bold] = f[L::italic] = f[L::bold_italic] = f[L::regular];
        f[L::glow_bold] = f[L::glow_italic] = f[L::glow_bold_italic] = f[L::glow];
        word = "bold and italic";
    } else if (db) {
        f[L::bold] = f[L::regular];
        f[L::glow_bold] = f[L::glow];
        // Italic is known to match regular in this branch, so it can stand in for bold italic.
        // With widths regular 7, bold 8, italic 7 and bold italic 8, bold becomes regular and bold
        // italic becomes italic. A bold italic of width 7 would be kept.
        if (dbi) {
            f[L::bold_italic] = f[L::italic];
            f[L::glow_bold_italic] = f[L::glow_italic];
        }
        word = "bold";
    } else if (di) {
        f[L::italic] = f[L::regular];
        f[L::glow_italic] = f[L::glow];
        if (dbi) {
            f[L::bold_italic] = f[L::bold];
            f[L::glow_bold_italic] = f[L::glow_bold];
        }
        word = "italic";
    } else if (dbi) {
        f[L::bold_italic] = f[L::bold];
        f[L::glow_bold_italic] = f[L::glow_bold];
        word = "italic bold";
    }
    // The test of word comes first so that a face without a problem is not recorded as reported.
    // Only the message is limited to once; the slots are replaced on every call.
    if (word && warned_font_faces().emplace(request.face, true).second)
        log_stream() << "font face \"" << request.face << "\" has different widths for " << word
                     << " characters, disabling to prevent text reflow";
}

} // namespace

font_request read_font_request(const settings& values) {
    font_request r;
    values.get_string("font_face", r.face);
    values.get_float("font_size", r.size);
    r.size = std::clamp(r.size, 2.0f, 128.0f);
    std::vector<substring> words;
    values.get_string_list("font_options", words);
    for (substring word : words) {
        if (word == "no_bold")
            r.no_bold = true;
        else if (word == "no_italic")
            r.no_italic = true;
        // Reached for "no_bold" and "no_italic" too, not just for the words the branches above
        // leave over.
        r.bits |= parse_font_option(word);
    }
    bool flag = false;
    if (values.get_bool("password", flag) && flag)
        r.bits |= 0x2000000;
    std::string text;
    if (values.get_string("draw_unicode_white_space", text)) {
        // The bits for "all" contain the "punctuation" bit plus one more.
        if (text == "punctuation")
            r.bits |= 0x4000000;
        else if (text == "all")
            r.bits |= 0xC000000;
    }
    // The flag is reused, so it is reset here. The return value is ignored, which leaves the bit
    // set unless get_bool writes false.
    flag = true;
    values.get_bool("draw_unicode_bidi", flag);
    if (flag)
        r.bits |= 0x10000000;
    if (values.get_string("control_character_style", text) && text == "names")
        r.bits |= 0x20000000;
    return r;
}

float font_request_pixels(float points) {
    // Adding a half before the floor rounds to nearest: 10 points is 13.33 and gives 13, 12 points
    // gives 16.
    return std::floor(points * 96.0f / 72.0f + 0.5f);
}

void apply_font_request(view_settings& s, const font_request& request, const settings& values) {
    layout_settings& l = s.layout;
    l.base_font = l.font_factory->get_font(request.face, request.size, request.bits);
    if (!l.base_font->is_monospace()) {
        // Exempt faces skip the message only; they lose their separate styles like any other face
        // that is not monospace.
        const bool exempt = (!request.face.empty() && request.face[0] == '#') || request.face == "system";
        if (!exempt && warned_font_faces().emplace(request.face, true).second)
            log_stream() << "font face \"" << request.face
                         << "\" is not monospace, disabling bold and italic to prevent text reflow";
        l.fonts.fill(l.base_font);
    } else if (request.no_bold && request.no_italic) {
        // With both styles off, no styled font is requested and no width is checked. The glow
        // slots receive the base font as well, unlike when just one style is off.
        l.fonts.fill(l.base_font);
    } else {
        make_styles(l, request);
    }
    using L = layout_settings;
    auto& f = l.fonts;
    // Runs after the width fallback, so bold italic takes whatever italic has become by then.
    if (request.no_bold) {
        f[L::bold] = f[L::regular];
        f[L::bold_italic] = f[L::italic];
        f[L::glow_bold] = f[L::glow];
        f[L::glow_bold_italic] = f[L::glow_italic];
    }
    if (request.no_italic) {
        f[L::italic] = f[L::regular];
        f[L::bold_italic] = f[L::bold];
        f[L::glow_italic] = f[L::glow];
        f[L::glow_bold_italic] = f[L::glow_bold];
    }
    double tab_size = 4;
    values.get_double("tab_size", tab_size);
    // Fractions are dropped before clamping: 4.9 becomes 4, and 0.5 becomes 0 and then 1.
    tab_size = std::clamp(std::trunc(tab_size), 1.0, 1024.0);
    l.tab_width = cached_char_advance(*l.base_font, ' ') * float(tab_size);
    float wrap = 0;
    values.get_float("wrap_width", wrap);
    wrap = std::max(wrap, 0.0f) * l.base_font->char_width();
    // The extra 1 is added to positive widths only, so 0 stays 0. At a character width of 7, a
    // setting of 80 gives 561.
    l.wrap_width = wrap > 0 ? wrap + 1 : 0;
}
