// FreeType and fontconfig set-up, face loading and glyph rendering shared by both font kinds.
#include "platform/font/font_backend.h"
#include "platform/pixel_snap.h"

#include FT_BITMAP_H
#include FT_LCD_FILTER_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace font_backend {

namespace {

// Created once and never released: font records live until the process ends and their faces must
// outlive every static destructor that might still drop one.
FT_Library create_library() {
    FT_Library handle = nullptr;
    // A failure here leaves a null handle that library() keeps for the life of the process: the
    // set-up is not retried, and open_face answers null for each request.
    if (FT_Init_FreeType(&handle) != 0)
        return nullptr;
    // Not every FreeType build has the filter; the LCD mode still works without it.
    FT_Library_SetLcdFilter(handle, FT_LCD_FILTER_DEFAULT);
    return handle;
}

// Both arguments run from 0 to 255, and adding 127 rounds the division to the nearest value. Ink
// 200 at coverage 128 gives (25600 + 127) / 255 = 100, and full coverage returns the ink
// unchanged.
std::uint8_t scale_channel(std::uint32_t ink, std::uint32_t coverage) {
    return static_cast<std::uint8_t>((ink * coverage + 127) / 255);
}

// Clips per pixel, so callers may pass glyph boxes that hang over an edge. The stride counts
// elements of `pixels`, not bytes, and the row offset is widened before multiplying so that it
// cannot overflow an int.
void put_pixel(const pixel_access& target, int x, int y, std::uint32_t value) {
    if (x < 0 || y < 0 || x >= target.width || y >= target.height)
        return;
    target.pixels[static_cast<std::ptrdiff_t>(y) * target.stride + x] = value;
}

// Copies a BGRA colour bitmap (premultiplied) with its top-left at (left, top), scaled by `ratio`
// with nearest sampling: colour strikes come in fixed sizes.
void put_color_bitmap(const FT_Bitmap& bitmap, int left, int top, double ratio, const pixel_access& target) {
    const int width = static_cast<int>(std::lround(bitmap.width * ratio));
    const int height = static_cast<int>(std::lround(bitmap.rows * ratio));
    for (int y = 0; y < height; ++y) {
        // Maps each target row back to a source row: at ratio 0.5, target row 3 reads source row
        // 6. The clamp keeps the index inside the bitmap whatever the floating-point division
        // yields.
        const int sy = std::min(static_cast<int>(bitmap.rows) - 1, static_cast<int>(y / ratio));
        // Rows are stepped by the pitch, which is in bytes and signed, because a row may carry
        // padding beyond its four bytes per pixel.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(sy) * bitmap.pitch;
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(static_cast<int>(bitmap.width) - 1, static_cast<int>(x / ratio));
            const unsigned char* p = row + sx * 4;
            put_pixel(target, left + x, top + y,
                      static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
                          static_cast<std::uint32_t>(p[1]) << 8 | p[0]);
        }
    }
}

} // namespace

FT_Library library() {
    // A function-local static runs the set-up once, on first use, even if several threads arrive
    // together.
    static const FT_Library handle = create_library();
    return handle;
}

FcConfig* config() {
    static bool initialised = FcInit();
    if (!initialised)
        return nullptr;
    // Asked for on each call, so a configuration made current later is picked up, while the result
    // of FcInit is remembered for good.
    return FcConfigGetCurrent();
}

double ui_scale() {
    // The leading :: selects the global variable; without it the name would mean this function.
    return ::ui_scale;
}

design_metrics face_design_metrics(FT_Face face) {
    design_metrics m;
    // Faces that hold only bitmaps can report 0 units, and text_metrics_at divides by this value.
    m.units_per_em = face->units_per_EM ? face->units_per_EM : 1;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // FreeType marks an absent OS/2 table with version 0xFFFF. A table whose two Windows values
    // are both zero is passed over as well, since it would give text no height.
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
        m.ascent = os2->usWinAscent;
        m.descent = os2->usWinDescent;
    } else if (hhea) {
        m.ascent = hhea->Ascender;
        // The header stores depths below the baseline as negative numbers; the sign is flipped to
        // match usWinDescent, which is positive.
        m.descent = -hhea->Descender;
    } else {
        m.ascent = face->ascender;
        m.descent = -face->descender;
    }
    m.line_gap = hhea ? std::max<double>(0, hhea->Line_Gap) : 0;
    return m;
}

text_metrics text_metrics_at(const design_metrics& design, int em) {
    text_metrics tm;
    // With 2048 units per em, an ascent of 1900 and a descent of 500, em 16 gives 14.84 and 3.91,
    // so 15 + 4 = 19 pixels. Each part is rounded before adding, so the height may differ from the
    // rounded sum.
    tm.ascent = static_cast<int>(std::lround(design.ascent * em / design.units_per_em));
    tm.descent = static_cast<int>(std::lround(design.descent * em / design.units_per_em));
    tm.height = tm.ascent + tm.descent;
    return tm;
}

int logfont_em(float size) {
    // A negative size counts by its magnitude: -13.7 becomes 13. Anything between -1 and 1 becomes
    // 0.
    return std::abs(static_cast<int>(std::trunc(size)));
}

int scale_logfont_height(const design_metrics& design, int em, double scale) {
    if (scale == 1.0)
        return em;
    // With 1000 units, ascent 900 and descent 200, em 10 is 11 pixels high, so a scale of 1.5
    // wants 16.5. Ems 14, 15 and 16 give 16, 17 and 17, all 0.5 away; em 17 gives 18, which is
    // further, so 16 is returned.
    const double wanted = text_metrics_at(design, em).height * scale;
    double best = text_metrics_at(design, em).height;
    // Bounded: the text height grows with the em, so the distance eventually grows.
    for (int candidate = em + 1; candidate < 1 << 16; ++candidate) {
        const double t = text_metrics_at(design, candidate).height;
        // The strict comparison lets the search cross runs of equal height caused by rounding
        // instead of stopping at the first one.
        if (std::fabs(wanted - t) > std::fabs(wanted - best))
            return candidate - 1;
        best = t;
    }
    // Reached when the distance never grows, for example when ascent and descent are both zero.
    return em;
}

FcPattern* request_pattern(const char* face, theme_font_options options) {
    // The caller owns the returned pattern and has to destroy it.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    FcPatternAddInteger(pattern, FC_WEIGHT,
                        (options & font_option::bold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT,
                        (options & font_option::italic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Outlines only: the glyph boxes and metrics are computed from design units.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration's rules run first, so that the defaults fill in just what they left unset.
    // Fontconfig expects both steps before a match.
    FcConfigSubstitute(config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

bool pattern_location(FcPattern* pattern, face_location& out) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file)
        return false;
    int index = 0;
    // The result is not checked because a pattern without an index leaves the 0 in place, the
    // first face of the file.
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    // The pattern owns the string it handed out; copying it lets the location outlive the pattern.
    out.file = reinterpret_cast<const char*>(file);
    out.index = index;
    return true;
}

FT_Face open_face(const face_location& location) {
    FT_Library lib = library();
    if (!lib)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, location.file.c_str(), location.index, &face) != 0)
        return nullptr;
    return face;
}

bool render_glyph(FT_Face face, unsigned glyph_index, FT_Int32 load_flags, coverage_mode mode, double pen_x,
                  double baseline_y, double requested_ppem, const pixel_access& target,
                  std::uint32_t colorref, bool lcd_bgr) {
    // Loading replaces the contents of the face's single glyph slot, so the shift below affects
    // this rendering alone and does not build up between calls.
    if (FT_Load_Glyph(face, glyph_index, load_flags) != 0)
        return false;
    FT_GlyphSlot slot = face->glyph;
    // The pen's whole pixels place the bitmap; its fraction moves the outline before rendering, so
    // glyphs at sub-pixel positions render differently.
    const double pen_floor_x = std::floor(pen_x);
    // Floor, not truncation, keeps the fraction from 0 up to 1 for negative positions too: -0.25
    // becomes pixel -1 plus 0.75.
    const double baseline_floor_y = std::floor(baseline_y);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Outline units are 1/64 pixel, so a pen at 10.25 shifts by 16. FreeType's y axis points
        // up while the target's points down, hence the minus sign on the vertical shift.
        const FT_Pos dx = static_cast<FT_Pos>(std::lround((pen_x - pen_floor_x) * 64));
        const FT_Pos dy = -static_cast<FT_Pos>(std::lround((baseline_y - baseline_floor_y) * 64));
        FT_Outline_Translate(&slot->outline, dx, dy);
    }
    const FT_Render_Mode render_mode = mode == coverage_mode::mono  ? FT_RENDER_MODE_MONO
                                       : mode == coverage_mode::lcd ? FT_RENDER_MODE_LCD
                                                                    : FT_RENDER_MODE_NORMAL;
    // A glyph that was loaded as a bitmap needs no rendering, and it is placed on whole pixels
    // since there is no outline to shift.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, render_mode) != 0)
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int left = static_cast<int>(pen_floor_x) + slot->bitmap_left;
    // bitmap_top measures upward from the baseline to the top row: baseline 20 with a bitmap_top
    // of 12 starts at row 8.
    const int top = static_cast<int>(baseline_floor_y) - slot->bitmap_top;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        // Fixed-size colour strikes are scaled to the requested em.
        double ratio = 1.0;
        // A strike of 100 pixels per em requested at 25 gives 0.25. Scalable faces keep 1, as
        // their glyphs already have the size set on the face.
        if (!FT_IS_SCALABLE(face) && face->size && face->size->metrics.y_ppem)
            ratio = requested_ppem / face->size->metrics.y_ppem;
        // The bearings shrink by the same ratio as the bitmap; otherwise the glyph would drift
        // away from its pen position.
        put_color_bitmap(bitmap, static_cast<int>(pen_floor_x + std::lround(slot->bitmap_left * ratio)),
                         static_cast<int>(baseline_floor_y - std::lround(slot->bitmap_top * ratio)), ratio,
                         target);
        return true;
    }
    // The colorref holds red in its lowest byte, whereas the target holds it in bits 16 to 23, so
    // the channels are taken apart here and repacked in the other order.
    const std::uint32_t ink_r = colorref & 0xFF, ink_g = (colorref >> 8) & 0xFF,
                        ink_b = (colorref >> 16) & 0xFF;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_LCD) {
            // An LCD bitmap's width counts sub-pixels, three to a pixel: a width of 12 covers 4
            // target pixels.
            for (unsigned x = 0; x < bitmap.width / 3; ++x) {
                std::uint32_t cr = row[x * 3], cg = row[x * 3 + 1], cb = row[x * 3 + 2];
                if (lcd_bgr)
                    std::swap(cr, cb);
                // Writing such a pixel would put opaque black over what the target already holds.
                if (!(cr | cg | cb))
                    continue;
                put_pixel(target, left + static_cast<int>(x), top + static_cast<int>(y),
                          0xFF000000u | scale_channel(ink_r, cr) << 16 | scale_channel(ink_g, cg) << 8 |
                              scale_channel(ink_b, cb));
            }
            continue;
        }
        for (unsigned x = 0; x < bitmap.width; ++x) {
            // Mono rows pack eight pixels per byte, highest bit first: x = 10 tests mask 0x20 of
            // byte 1. Gray levels are stretched to 0..255 when there are not 256 of them, and
            // other pixel modes keep coverage 0 and draw nothing.
            std::uint32_t coverage = 0;
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                coverage = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                coverage =
                    bitmap.num_grays == 256 ? row[x] : row[x] * 255 / std::max(1, bitmap.num_grays - 1);
            if (!coverage)
                continue;
            put_pixel(target, left + static_cast<int>(x), top + static_cast<int>(y),
                      0xFF000000u | scale_channel(ink_r, coverage) << 16 |
                          scale_channel(ink_g, coverage) << 8 | scale_channel(ink_b, coverage));
        }
    }
    return true;
}

} // namespace font_backend
