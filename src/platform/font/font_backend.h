// Process-wide font machinery shared by both font kinds: the FreeType library, the fontconfig
// configuration, face loading, text rendering parameters and glyph rendering into pixel buffers.
// Included only by the font sources of this folder.
#pragma once

#include "platform/fx_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>

namespace font_backend {

// Null when FreeType cannot be initialised.
FT_Library library();
// The current fontconfig configuration (FONTCONFIG_FILE is honoured when it is first loaded).
FcConfig* config();

// The UI scale that font sizes are multiplied by.
double ui_scale();

// The fontconfig pattern for a face request, defaults substituted, not yet matched.
FcPattern* request_pattern(const char* face, theme_font_options options);

// A face file and index from a matched pattern.
struct face_location {
    std::string file;
    int index = 0;
};
bool pattern_location(FcPattern* pattern, face_location& out);
// A new FT_Face for the location, or null.
FT_Face open_face(const face_location& location);

// Design-unit vertical metrics: the Windows ascent and descent (else the horizontal header's), and
// the horizontal header's line gap.
struct design_metrics {
    double ascent = 0;
    double descent = 0;
    double line_gap = 0;
    double units_per_em = 1;
};
design_metrics face_design_metrics(FT_Face face);

// Whole-pixel text metrics of a face at an em size in pixels: ascent and descent rounded, height
// their sum.
struct text_metrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;
};
text_metrics text_metrics_at(const design_metrics& design, int em);
// The em size in pixels a request of `size` pixels asks for (the size truncated toward zero).
int logfont_em(float size);
// The em size whose text height comes closest to the height at `em` times `scale`, searching only
// toward larger sizes (ties go to the larger one); a scale of exactly 1 keeps `em`.
int scale_logfont_height(const design_metrics& design, int em, double scale);

// How glyph coverage becomes pixels.
enum class coverage_mode { mono, gray, lcd };

// Renders one glyph of an FT_Face whose size is already set, with its origin at (pen_x, baseline_y)
// pixels in the target (y downward). Every channel becomes ink × coverage over black, alpha 255;
// target pixels the glyph does not touch are left as they are. Colour glyphs (FT_LOAD_COLOR) are
// copied as premultiplied pixels. Returns false when FreeType cannot load or render the glyph.
// `requested_ppem` scales fixed-size colour strikes to the size asked for.
bool render_glyph(FT_Face face, unsigned glyph_index, FT_Int32 load_flags, coverage_mode mode, double pen_x,
                  double baseline_y, double requested_ppem, const pixel_access& target,
                  std::uint32_t colorref, bool lcd_bgr);

} // namespace font_backend
