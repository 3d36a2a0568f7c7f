// The shaping font kind: fontconfig finds the face and its fallback faces, FriBidi orders the runs,
// HarfBuzz shapes them in design units, FreeType rasterises glyphs. Named after the option word
// ("directwrite") that selects it.
#include "platform/font/bidi_runs.h"
#include "platform/font/font_backend.h"
#include "platform/font/font_rendering_params.h"
#include "platform/font/font_utf8.h"
#include "platform/font/gamma_tables.h"

#include <hb-ft.h>
#include <hb.h>

#include FT_COLOR_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <vector>

namespace {

// One pair of tables shared by all fonts of this kind. It is built once, so the exponent of the
// first build holds for every later glyph.
gamma_table_pair direct_write_gamma;
bool direct_write_gamma_built = false;

void ensure_gamma_tables(double exponent) {
    if (direct_write_gamma_built)
        return;
    build_gamma_tables(exponent, direct_write_gamma);
    direct_write_gamma_built = true;
}

// Contrast is capped at 4 and divided by 5, so each subtraction takes at most 0.8. Gamma 1.8 with
// contrast 0.5 gives max(1, 1.7) - 0.1 = 1.6. The lower bound covers only the first subtraction:
// gamma 1 with contrast 1 gives 1 - 0.2 = 0.8.
double gamma_exponent(const text_rendering_params& params) {
    const double contrast = std::min(params.enhanced_contrast, 4.0) / 5.0;
    return std::max(1.0, params.gamma - contrast) - contrast;
}

// Rounds to the nearest integer, halves away from zero.
double round_away(double value) {
    return std::round(value);
}

// Rounds to the nearest integer, halves toward zero.
double round_toward_zero(double value) {
    // 2.5 gives ceil(2.0) = 2 and -2.5 gives floor(-2.0) = -2, where round_away gives 3 and -3.
    return value < 0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
}

bool is_cluster_continuation(char32_t cp) {
    // The joiners U+200D and U+200C are format characters, not marks, so the category test below
    // would miss them. Variation selectors are settled here as well, without a lookup.
    if (cp == 0x200D || cp == 0x200C || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF))
        return true;
    const hb_unicode_general_category_t category =
        hb_unicode_general_category(hb_unicode_funcs_get_default(), cp);
    return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK ||
           category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// A face that can take part in shaping: the matched face first, then fontconfig's fallback order.
struct candidate {
    FcPattern* pattern = nullptr; // referenced
    FcCharSet* charset = nullptr; // owned by the pattern
    font_backend::face_location location;
    int face_index = -1; // index into faces once used
};

// An opened face with its HarfBuzz font and design metrics. It has no destructor, so it can be
// copied as plain handles; the font holding it in faces_ releases them.
struct shaping_face {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    font_backend::design_metrics design;
};

class direct_write_font final : public fx_font {
public:
    direct_write_font(float size, theme_font_options options, std::string face_name)
        : size_(size), text_size_(static_cast<float>(size * font_backend::ui_scale())), options_(options),
          face_name_(std::move(face_name)) {}

    // The HarfBuzz side took its own reference to the FreeType face, so that one and the one from
    // open_face are each given back. A candidate's charset belongs to its pattern and is not freed
    // by itself.
    ~direct_write_font() override {
        for (shaping_face& face : faces_) {
            hb_font_destroy(face.hb);
            FT_Done_Face(face.ft);
        }
        for (candidate& c : candidates_)
            FcPatternDestroy(c.pattern);
        if (request_)
            FcPatternDestroy(request_);
    }

    // Takes over both patterns, even when it answers false: the destructor then releases them.
    // Must run once before any shaping, which relies on the first candidate and the first face
    // being there.
    bool open(FcPattern* request, FcPattern* matched);

    theme_font_options flags() const override { return options_; }
    fx_metrics metrics() const override {
        // The third value is what the line height leaves over, so the parts add up to the whole.
        // It takes up rounding: 12.4 and 3.4 round to 12 and 3, but their sum 15.8 rounds to 16,
        // which leaves 1.
        return {ascent_, descent_, line_height_ - ascent_ - descent_, line_height_};
    }
    fx_layout_ptr shape_utf32(const char32_t* code_points, std::size_t count) override {
        return shape(code_points, count);
    }
    fx_layout_ptr shape_utf8(const char* text, std::size_t length) override {
        std::vector<char32_t> code_points;
        // Text that does not decode gives an empty layout of normal line height, not a partial
        // one.
        if (decode_utf8(text, length, code_points) != conversion_status::ok)
            return fx_layout_allocate(0, line_height_);
        return shape(code_points.data(), code_points.size());
    }
    void glyph_box(std::uint32_t glyph, float scale, vec2& origin, vec2& size) override;
    void rasterize_glyph(std::uint32_t glyph, vec2 position, float scale, const pixel_access& target,
                         rgba8 color, std::uint32_t rendering_params_index) override;
    bool is_color_glyph(std::uint32_t glyph) override;
    bool needs_dark_text_variant(const fx_glyph*, rgba8, float) override { return false; }
    const gamma_table_pair* gamma_tables() const override { return &direct_write_gamma; }

private:
    // Either option gives the font whole-pixel text metrics in open and whole-pixel advances in
    // shape.
    bool gdi_compatible() const {
        return options_ & (font_option::dwrite_cleartype_classic | font_option::dwrite_cleartype_natural);
    }
    fx_layout_ptr shape(const char32_t* text, std::size_t count);
    void load_fallback_candidates();
    int candidate_for(char32_t cp);
    int face_index_for(candidate& c);
    // Pixels per design unit at scale 1: a text size of 16 over 2048 units gives 0.0078125, so an
    // advance of 1024 units is 8 pixels.
    double face_scale(const shaping_face& face) const { return text_size_ / face.design.units_per_em; }
    bool set_pixel_size(FT_Face face, double ppem);
    bool design_glyph_metrics(const shaping_face& face, unsigned glyph_index, FT_Glyph_Metrics& out);

    float size_;
    float text_size_;
    theme_font_options options_;
    std::string face_name_;
    float ascent_ = 0;
    float descent_ = 0;
    float line_height_ = 0;
    FcPattern* request_ = nullptr;
    bool fallbacks_loaded_ = false;
    // The matched face is at index 0. Fallbacks are appended once, when a character first needs
    // them.
    std::vector<candidate> candidates_;
    // In order of first use, which is not the order of candidates_. Glyph ids carry indices into
    // this list, so entries must keep their places.
    std::vector<shaping_face> faces_;
    // Each face's ascent plus line gap at the text size, parallel to faces_.
    std::vector<float> face_ascents_;
};

bool direct_write_font::open(FcPattern* request, FcPattern* matched) {
    request_ = request;
    candidates_.push_back({});
    candidate& primary = candidates_.front();
    primary.pattern = matched;
    if (!font_backend::pattern_location(matched, primary.location))
        return false;
    // Without a charset the pointer stays null, which candidate_for takes as covering everything.
    FcPatternGetCharSet(matched, FC_CHARSET, 0, &primary.charset);
    // The matched face has to become face 0, since shape falls back to that index; -1 means it
    // could not be opened.
    if (face_index_for(primary) != 0)
        return false;
    const shaping_face& face = faces_.front();
    if (gdi_compatible()) {
        // The whole-pixel text metrics the simple kind has for the same request.
        const int em = font_backend::scale_logfont_height(face.design, font_backend::logfont_em(size_),
                                                          font_backend::ui_scale());
        const font_backend::text_metrics tm = font_backend::text_metrics_at(face.design, em);
        ascent_ = static_cast<float>(tm.ascent);
        descent_ = static_cast<float>(tm.descent);
        line_height_ = static_cast<float>(tm.height);
        return true;
    }
    const font_backend::design_metrics& d = face.design;
    const double s = face_scale(face);
    // The line gap is put above the text, as part of the ascent. With 1000 units per em, ascent
    // 900, descent 250, gap 50 and text size 16, the ascent is 950 * 0.016 = 15.2, so 15, the line
    // height 19.2, so 19, and the descent 4.
    ascent_ = static_cast<float>(round_away((d.ascent + d.line_gap) * s));
    line_height_ = static_cast<float>(round_away((d.ascent + d.descent + d.line_gap) * s));
    descent_ = static_cast<float>(round_away(d.descent * s));
    // Goes by the requested name, not the matched face, so it also applies when fontconfig put
    // another family in its place. Taking 1 from both values leaves the space below the baseline
    // as it was.
    if (face_name_.size() >= 5 && strncasecmp(face_name_.c_str(), "segoe", 5) == 0) {
        ascent_ -= 1;
        line_height_ -= 1;
    }
    return true;
}

void direct_write_font::load_fallback_candidates() {
    // Set before the sort, so that a failed sort is not repeated for every uncovered character.
    fallbacks_loaded_ = true;
    FcResult result = FcResultNoMatch;
    // FcTrue trims the list: fonts that add no characters to those before them are left out.
    FcFontSet* sorted = FcFontSort(font_backend::config(), request_, FcTrue, nullptr, &result);
    if (!sorted)
        return;
    for (int i = 0; i < sorted->nfont; ++i) {
        candidate c;
        if (!font_backend::pattern_location(sorted->fonts[i], c.location))
            continue;
        // The sorted list can name the matched face again; file and index together identify a
        // face, as one file may hold several.
        const bool seen = std::any_of(candidates_.begin(), candidates_.end(), [&](const candidate& other) {
            return other.location.file == c.location.file && other.location.index == c.location.index;
        });
        if (seen)
            continue;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &c.charset) != FcResultMatch)
            continue;
        // Destroying the set drops its references, so a kept pattern needs one of its own. That
        // also keeps the charset pointer valid.
        FcPatternReference(sorted->fonts[i]);
        c.pattern = sorted->fonts[i];
        candidates_.push_back(c);
    }
    FcFontSetDestroy(sorted);
}

// Answers an index into candidates_, not into faces_; no face is opened here.
int direct_write_font::candidate_for(char32_t cp) {
    const candidate& primary = candidates_.front();
    if (!primary.charset || FcCharSetHasChar(primary.charset, cp))
        return 0;
    // Sorting the installed fonts is slow, so it waits for the first character the matched face
    // lacks.
    if (!fallbacks_loaded_)
        load_fallback_candidates();
    for (std::size_t i = 1; i < candidates_.size(); ++i) {
        if (FcCharSetHasChar(candidates_[i].charset, cp))
            return static_cast<int>(i);
    }
    // Nothing covers it: the font's own face draws its missing-glyph box.
    return 0;
}

// Opens a candidate's face on first use and remembers its index. A failure answers -1 and records
// nothing, so the next call tries again.
int direct_write_font::face_index_for(candidate& c) {
    if (c.face_index >= 0)
        return c.face_index;
    shaping_face face;
    face.ft = font_backend::open_face(c.location);
    if (!face.ft)
        return -1;
    face.design = font_backend::face_design_metrics(face.ft);
    hb_face_t* hb_face = hb_ft_face_create_referenced(face.ft);
    face.hb = hb_font_create(hb_face);
    // The HarfBuzz font holds its own reference to this face, so the one from creation is given
    // back.
    hb_face_destroy(hb_face);
    // Positions come back in design units and are scaled here, so shaping is independent of hinting.
    const int upem = static_cast<int>(face.design.units_per_em);
    hb_font_set_scale(face.hb, upem, upem);
    c.face_index = static_cast<int>(faces_.size());
    face_ascents_.push_back(
        static_cast<float>((face.design.ascent + face.design.line_gap) * face_scale(face)));
    faces_.push_back(face);
    return c.face_index;
}

// Gives each code point a candidate, lets visual_runs split and order the text, then shapes run
// after run with one pen moving left to right. Glyphs are therefore stored in drawing order while
// text_index keeps the logical position, so it falls within a right-to-left run.
fx_layout_ptr direct_write_font::shape(const char32_t* text, std::size_t count) {
    fx_layout_ptr layout = fx_layout_allocate(0, line_height_);
    if (count == 0)
        return layout;

    // Each code point goes to the first face that has it; marks and joiners stay with what they
    // attach to.
    std::vector<int> chosen(count);
    // A mark copies the choice before it, because a run has one face and a mark can only be placed
    // on its base within a run. A mark at the very start has nothing to copy and is looked up
    // itself.
    for (std::size_t i = 0; i < count; ++i)
        chosen[i] = (i > 0 && is_cluster_continuation(text[i])) ? chosen[i - 1] : candidate_for(text[i]);

    std::vector<hb_feature_t> features;
    auto add_feature = [&](const char* tag, unsigned value) {
        features.push_back(
            {hb_tag_from_string(tag, -1), value, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    };
    // HarfBuzz applies these three by default, so switching one off takes an explicit 0. The
    // discretionary ligatures and stylistic sets below are off unless added.
    add_feature("liga", (options_ & font_option::no_liga) ? 0 : 1);
    add_feature("clig", (options_ & font_option::no_clig) ? 0 : 1);
    add_feature("calt", (options_ & font_option::no_calt) ? 0 : 1);
    if (options_ & font_option::dlig)
        add_feature("dlig", 1);
    for (int n = 1; n <= 10; ++n) {
        if (options_ & font_option::stylistic_set(n)) {
            // n = 3 gives "ss03" and n = 10 gives "ss10"; the closing 0 ends the string, since the
            // tag is read with length -1.
            char tag[5] = {'s', 's', static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), 0};
            add_feature(tag, 1);
        }
    }

    std::uint32_t glyph_count = 0;
    double pen = 0;
    // Starts at the font's own ascent and grows when a run's face is taller.
    float baseline = ascent_;
    hb_buffer_t* buffer = hb_buffer_create();
    // visual_runs is given candidate indices as its faces, so run.face indexes candidates_ and
    // still has to be turned into a face index.
    for (const text_run& run : visual_runs(text, count, chosen)) {
        int face_index = face_index_for(candidates_[run.face]);
        // A fallback face that cannot be opened gives way to the matched face, so the run still
        // produces glyphs.
        if (face_index < 0)
            face_index = 0;
        const shaping_face& face = faces_[face_index];
        baseline = std::max(baseline, static_cast<float>(round_away(face_ascents_[face_index])));

        // Clearing also resets direction, script and language, so they are set again for each run.
        hb_buffer_clear_contents(buffer);
        // The whole text is context, so clusters are code-point indices into the whole text.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text), static_cast<int>(count),
                            static_cast<unsigned>(run.start), static_cast<int>(run.end - run.start));
        hb_buffer_set_direction(buffer, run.right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        if (run.script != 0)
            hb_buffer_set_script(buffer, static_cast<hb_script_t>(run.script));
        // Fills in only what is still unset: direction and script from above stand, and a run
        // without a script gets a guess. The language is set afterwards, replacing the one guessed
        // from the locale.
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_language(buffer, hb_language_from_string("en-us", -1));
        hb_shape(face.hb, buffer, features.data(), static_cast<unsigned>(features.size()));

        unsigned n = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        // Grown run by run because the glyph count is known only after shaping: a ligature gives
        // fewer glyphs than characters, a decomposition more.
        layout = fx_layout_reallocate(std::move(layout), glyph_count + n);
        const double s = face_scale(face);
        for (unsigned g = 0; g < n; ++g) {
            fx_glyph& record = layout->glyphs()[glyph_count + g];
            // The face index takes the upper 16 bits and the glyph number the lower: face 2 and
            // glyph 37 give 2 * 65536 + 37 = 131109. glyph_box, rasterize_glyph and is_color_glyph
            // split it the same way.
            record.glyph = static_cast<std::uint32_t>(face_index) << 16 | (infos[g].codepoint & 0xFFFF);
            record.x = static_cast<float>(pen + positions[g].x_offset * s);
            // y_offset is stored for the moment; the baseline is known once every run is in.
            record.y = static_cast<float>(positions[g].y_offset * s);
            // Glyphs of one cluster are neighbours, so a change of cluster marks its first glyph,
            // and only that one carries the text index. An "fi" ligature is one glyph with the
            // index of the 'f'.
            const bool starts_cluster = g == 0 || infos[g].cluster != infos[g - 1].cluster;
            record.text_index = starts_cluster ? infos[g].cluster : fx_no_text_index;
            double advance = positions[g].x_advance * s;
            // Rounded before it is added, so the pen stays on whole pixels: three advances of 7.4
            // end at 21, not 22.2.
            if (gdi_compatible())
                advance = round_away(advance);
            pen += advance;
        }
        glyph_count += n;
    }
    hb_buffer_destroy(buffer);

    for (std::uint32_t g = 0; g < glyph_count; ++g) {
        fx_glyph& record = layout->glyphs()[g];
        // HarfBuzz offsets point up and y here points down, hence the minus. When a fallback face
        // is taller, all glyphs move up alike: an ascent of 15 and a baseline of 18 shift them by
        // -3.
        record.y = ascent_ - baseline - record.y;
    }
    layout->count = glyph_count;
    layout->width = static_cast<float>(pen);
    layout->height = line_height_;
    return layout;
}

// Answers design units for scalable and bitmap faces alike, so the caller needs only face_scale.
// It loads the glyph into the face's slot, replacing what was there.
bool direct_write_font::design_glyph_metrics(const shaping_face& face, unsigned glyph_index,
                                             FT_Glyph_Metrics& out) {
    if (FT_IS_SCALABLE(face.ft)) {
        if (FT_Load_Glyph(face.ft, glyph_index, FT_LOAD_NO_SCALE) != 0)
            return false;
        out = face.ft->glyph->metrics;
        return true;
    }
    // Bitmap strikes (colour emoji) have metrics only in the strike's pixels: bring them to design units.
    if (!set_pixel_size(face.ft, text_size_) || FT_Load_Glyph(face.ft, glyph_index, FT_LOAD_COLOR) != 0)
        return false;
    const double strike_ppem = face.ft->size->metrics.y_ppem;
    if (strike_ppem <= 0)
        return false;
    // Strike metrics are in 1/64 pixel. With 2048 units per em and a 128-pixel strike the factor
    // is 2048 / 128 / 64 = 0.25, so a width of 8192, which is 128 pixels, becomes 2048 units.
    const double to_design = face.design.units_per_em / strike_ppem / 64.0;
    const FT_Glyph_Metrics& m = face.ft->glyph->metrics;
    out = m;
    out.width = static_cast<FT_Pos>(std::lround(m.width * to_design));
    out.height = static_cast<FT_Pos>(std::lround(m.height * to_design));
    out.horiBearingX = static_cast<FT_Pos>(std::lround(m.horiBearingX * to_design));
    out.horiBearingY = static_cast<FT_Pos>(std::lround(m.horiBearingY * to_design));
    out.horiAdvance = static_cast<FT_Pos>(std::lround(m.horiAdvance * to_design));
    return true;
}

// Measures the bitmap a glyph needs and the position to draw it at. Both stay zero for an unknown
// face or a glyph that does not load.
void direct_write_font::glyph_box(std::uint32_t glyph, float scale, vec2& origin, vec2& size) {
    origin = {};
    size = {};
    const std::uint32_t face_index = glyph >> 16;
    if (face_index >= faces_.size())
        return;
    const shaping_face& face = faces_[face_index];
    FT_Glyph_Metrics m{};
    if (!design_glyph_metrics(face, glyph & 0xFFFF, m))
        return;
    const double s = face_scale(face) * scale;
    // The height takes twice the design height, leaving room for marks that reach outside the box.
    size = {std::ceil(m.width * s) + 2, std::ceil(m.height * 2 * s) + 2};
    // Given to rasterize_glyph as the position, this puts the ink about one pixel in from the left
    // and top, half of the 2 added to the size. The ascent is subtracted because rasterize_glyph
    // adds it back: a bearing of 10 and an ascent of 15 give 10 - 15 + 1 = -4, and the baseline
    // lands at -4 + 15 = 11.
    origin = {round_away(-m.horiBearingX * s) + 1,
              round_away((m.horiBearingY * face_scale(face) - face_ascents_[face_index]) * scale) + 1};
}

bool direct_write_font::set_pixel_size(FT_Face face, double ppem) {
    // The size is in 1/64 point, and at 72 dpi a point is a pixel: 13.5 pixels are passed as 864.
    if (FT_IS_SCALABLE(face))
        return FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(ppem * 64)), 72, 72) == 0;
    if (face->num_fixed_sizes <= 0)
        return false;
    // Colour strikes: take the smallest strike at least as large, else the largest.
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        const double current = face->available_sizes[best].y_ppem / 64.0;
        const double candidate_size = face->available_sizes[i].y_ppem / 64.0;
        // With strikes of 20, 64 and 128 and a wanted size of 50, 64 replaces 20 because 20 is too
        // small, and 128 is passed over because 64 already suffices.
        if ((current < ppem && candidate_size > current) ||
            (candidate_size >= ppem && candidate_size < current))
            best = i;
    }
    return FT_Select_Size(face, best) == 0;
}

// Draws one glyph over the whole target. An unknown face, a target without pixels or a size that
// cannot be set returns before a pixel is written.
void direct_write_font::rasterize_glyph(std::uint32_t glyph, vec2 position, float scale,
                                        const pixel_access& target, rgba8 color,
                                        std::uint32_t rendering_params_index) {
    const std::uint32_t face_index = glyph >> 16;
    if (face_index >= faces_.size() || !target.pixels)
        return;
    // May be null; the exponent is then 1 and the colour order is not BGR.
    const text_rendering_params* params = text_rendering_params_at(rendering_params_index);
    ensure_gamma_tables(params ? gamma_exponent(*params) : 1.0);

    const shaping_face& face = faces_[face_index];
    const double ppem = static_cast<double>(text_size_) * scale;
    if (!set_pixel_size(face.ft, ppem))
        return;
    const bool color_glyph = is_color_glyph(glyph);

    // Subpixel coverage without hinting is the starting point. no_antialias overrides all other
    // choices, while gray changes only the coverage and the two cleartype options only the
    // hinting, with classic ahead of natural.
    font_backend::coverage_mode mode = font_backend::coverage_mode::lcd;
    FT_Int32 load_flags = FT_LOAD_NO_HINTING;
    if (options_ & font_option::no_antialias) {
        mode = font_backend::coverage_mode::mono;
        load_flags = FT_LOAD_TARGET_MONO;
    } else {
        if (options_ & font_option::gray_antialias)
            mode = font_backend::coverage_mode::gray;
        if (options_ & font_option::dwrite_cleartype_classic)
            load_flags = FT_LOAD_TARGET_NORMAL;
        else if (options_ & font_option::dwrite_cleartype_natural)
            load_flags = FT_LOAD_TARGET_LIGHT;
    }
    // Replaces the flags chosen above, as FreeType hands out colour bitmaps only when asked with
    // this one.
    if (color_glyph)
        load_flags = FT_LOAD_COLOR;

    // The glyph replaces the bitmap's contents: opaque black under ink, or transparent under colour.
    const std::uint32_t background = color_glyph ? 0u : 0xFF000000u;
    // Rows are stride pixels apart, not bytes, and only the first width pixels of each are filled.
    for (int y = 0; y < target.height; ++y)
        std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride, target.width, background);

    // This ascent includes the line gap, the same value glyph_box subtracted. Halves go toward
    // zero, so 12.5 adds 12.
    const double baseline = position.y + round_toward_zero(face_ascents_[face_index] * scale);
    font_backend::render_glyph(face.ft, glyph & 0xFFFF, load_flags, mode, position.x, baseline, ppem, target,
                               color.value & 0xFFFFFF, params && params->bgr);
}

// Two forms count as colour: a glyph built from coloured layers and one that loads as a BGRA
// bitmap. The face-wide flag comes first, so a face without colour loads nothing here.
bool direct_write_font::is_color_glyph(std::uint32_t glyph) {
    const std::uint32_t face_index = glyph >> 16;
    if (face_index >= faces_.size())
        return false;
    FT_Face face = faces_[face_index].ft;
    if (!FT_HAS_COLOR(face))
        return false;
    FT_UInt layer_glyph = 0, layer_color = 0;
    FT_LayerIterator iterator{};
    if (FT_Get_Color_Glyph_Layer(face, glyph & 0xFFFF, &layer_glyph, &layer_color, &iterator))
        return true;
    if (!FT_IS_SCALABLE(face) && !set_pixel_size(face, text_size_))
        return false;
    if (FT_Load_Glyph(face, glyph & 0xFFFF, FT_LOAD_COLOR) != 0)
        return false;
    return face->glyph->format == FT_GLYPH_FORMAT_BITMAP &&
           face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
}

} // namespace

// Answers null when FreeType, fontconfig or the face name is missing, when nothing matches, or
// when the matched face cannot be opened.
std::unique_ptr<fx_font> create_direct_write_font(const char* face, float size, theme_font_options options) {
    if (!font_backend::library() || !font_backend::config() || !face)
        return nullptr;
    FcPattern* request = font_backend::request_pattern(face, options);
    FcResult result = FcResultNoMatch;
    FcPattern* matched = FcFontMatch(font_backend::config(), request, &result);
    if (!matched) {
        FcPatternDestroy(request);
        return nullptr;
    }
    auto font = std::make_unique<direct_write_font>(size, options, face);
    // Both patterns belong to the font once open has been called, so a failure here needs no
    // release: the destructor does it.
    if (!font->open(request, matched))
        return nullptr;
    if (!direct_write_gamma_built) {
        // Build the blending tables now, as a first rasterisation would.
        const fx_layout_ptr layout = font->shape_utf8("x", 1);
        // A throwaway one-pixel bitmap: rasterize_glyph builds the tables before it draws, and it
        // refuses a target without pixels. Parameter set 0 thus decides the exponent if this is
        // the first build.
        std::uint32_t pixel = 0;
        if (layout->count)
            font->rasterize_glyph(layout->glyphs()[0].glyph, {0, 0}, 1.0f, {&pixel, 1, 1, 1},
                                  rgba8{0xFFFFFFFF}, 0);
    }
    return font;
}
