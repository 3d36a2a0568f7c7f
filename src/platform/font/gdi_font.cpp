// The simple font kind: one glyph per code point measured and drawn on its own with hinted whole-pixel
// advances, no shaping and no fallback faces. Named after the option word ("gdi") that selects it.
#include "platform/font/font_backend.h"
#include "platform/font/font_utf8.h"
#include "platform/font/gamma_tables.h"
#include "platform/font/uint_ptr_map.h"

#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace {

gamma_table_pair gdi_gamma;
bool gdi_gamma_built = false;

// Without a system font-smoothing contrast to read, the default contrast of 1400 applies.
constexpr double gdi_gamma_exponent = 1.4;

class gdi_font final : public fx_font {
public:
    gdi_font(FT_Face face, theme_font_options options) : face_(face), options_(options) {
        if (!face_)
            return;
        design_ = font_backend::face_design_metrics(face_);
    }
    ~gdi_font() override {
        if (!face_)
            return;
        // Sizes belong to the face; they go with it, after the map that names them.
        FT_Done_Face(face_);
    }

    void set_size(float size) {
        em_ = font_backend::scale_logfont_height(design_, font_backend::logfont_em(size),
                                                 font_backend::ui_scale());
        const font_backend::text_metrics tm = font_backend::text_metrics_at(design_, em_);
        ascent_ = static_cast<float>(tm.ascent);
        descent_ = static_cast<float>(tm.descent);
        height_ = static_cast<float>(tm.height);
        if (!face_)
            return;
        base_size_ = face_->size;
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(std::max(1, em_)));
    }

    theme_font_options flags() const override { return options_; }
    fx_metrics metrics() const override { return {ascent_, descent_, height_ - ascent_ - descent_, height_}; }

    fx_layout_ptr shape_utf32(const char32_t* code_points, std::size_t count) override {
        fx_layout_ptr layout = fx_layout_allocate(static_cast<std::uint32_t>(count), height_);
        double x = 0;
        for (std::size_t i = 0; i < count; ++i) {
            layout->glyphs()[i] = {code_points[i], static_cast<float>(x), 0.0f,
                                   static_cast<std::uint32_t>(i)};
            x += advance(code_points[i]);
        }
        layout->width = static_cast<float>(x);
        return layout;
    }

    fx_layout_ptr shape_utf8(const char* text, std::size_t length) override {
        std::vector<char32_t> code_points;
        const conversion_status status = decode_utf8(text, length, code_points);
        fx_layout_ptr layout = shape_utf32(code_points.data(), code_points.size());
        // A malformed sequence empties the run but keeps the width measured before it.
        if (status == conversion_status::illegal)
            layout->count = 0;
        return layout;
    }

    void glyph_box(std::uint32_t, float scale, vec2& origin, vec2& size) override {
        double c = 8;
        while (1.25 * (ascent_ + descent_) >= c)
            c *= 2;
        origin = {0, 0};
        size = {std::ceil(2 * c * scale), std::ceil(c * scale)};
    }

    void rasterize_glyph(std::uint32_t glyph, vec2 position, float scale, const pixel_access& target,
                         rgba8 color, std::uint32_t) override;

    bool is_color_glyph(std::uint32_t) override { return false; }
    bool needs_dark_text_variant(const fx_glyph*, rgba8, float) override { return false; }
    const gamma_table_pair* gamma_tables() const override { return &gdi_gamma; }

private:
    // Whole pixels, as the hinted advance at the font's own size rounds.
    double advance(char32_t cp) {
        const auto found = advances_.find(cp);
        if (found != advances_.end())
            return found->second;
        double width = 0;
        if (face_) {
            FT_Activate_Size(base_size_);
            if (FT_Load_Char(face_, cp, FT_LOAD_DEFAULT) == 0)
                width = static_cast<double>((face_->glyph->advance.x + 32) >> 6);
        }
        advances_.emplace(cp, width);
        return width;
    }

    // The FreeType size object for a scale percentage other than 100, made on first use.
    FT_Size scaled_size(std::uint32_t percent, int& em_out);

    FT_Face face_;
    FT_Size base_size_ = nullptr;
    theme_font_options options_;
    font_backend::design_metrics design_;
    int em_ = 0;
    float ascent_ = 0;
    float descent_ = 0;
    float height_ = 0;
    std::unordered_map<char32_t, double> advances_;
    // Scale percentage -> FT_Size; the em of each is kept beside it.
    uint_ptr_map scaled_sizes_;
    std::unordered_map<std::uint32_t, int> scaled_ems_;
};

FT_Size gdi_font::scaled_size(std::uint32_t percent, int& em_out) {
    void*& slot = scaled_sizes_.get_or_insert(percent);
    if (!slot) {
        FT_Size size = nullptr;
        if (FT_New_Size(face_, &size) != 0)
            return nullptr;
        const int em = font_backend::scale_logfont_height(design_, em_, percent / 100.0);
        FT_Activate_Size(size);
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(std::max(1, em)));
        slot = size;
        scaled_ems_[percent] = em;
    }
    em_out = scaled_ems_[percent];
    return static_cast<FT_Size>(slot);
}

void gdi_font::rasterize_glyph(std::uint32_t glyph, vec2 position, float scale, const pixel_access& target,
                               rgba8 color, std::uint32_t) {
    if (!target.pixels)
        return;
    // The bitmap is cleared first; every pixel ends up opaque, ink where the glyph covers it.
    for (int y = 0; y < target.height; ++y)
        std::fill_n(target.pixels + static_cast<std::ptrdiff_t>(y) * target.stride, target.width,
                    0xFF000000u);
    if (!face_)
        return;
    const auto percent = static_cast<std::uint32_t>(scale * 100.0f);
    int em = em_;
    FT_Size size = base_size_;
    if (percent != 100) {
        size = scaled_size(percent, em);
        if (!size)
            return;
    }
    FT_Activate_Size(size);
    const int ascent = font_backend::text_metrics_at(design_, em).ascent;

    font_backend::coverage_mode mode = font_backend::coverage_mode::gray;
    FT_Int32 load_flags = FT_LOAD_DEFAULT;
    if (options_ & font_option::subpixel_antialias) {
        mode = font_backend::coverage_mode::lcd;
        load_flags = FT_LOAD_TARGET_LCD;
    } else if (options_ & font_option::gray_antialias) {
        mode = font_backend::coverage_mode::gray;
    } else if (options_ & font_option::no_antialias) {
        mode = font_backend::coverage_mode::mono;
        load_flags = FT_LOAD_TARGET_MONO;
    }
    const FT_UInt index = FT_Get_Char_Index(face_, glyph);
    // Text is placed at whole pixels with its top at the position, as the system's text output does.
    const double x = std::trunc(position.x);
    const double top = std::trunc(position.y);
    font_backend::render_glyph(face_, index, load_flags, mode, x, top + ascent, em, target,
                               color.value & 0xFFFFFF, false);
    FT_Activate_Size(base_size_);
}

} // namespace

std::unique_ptr<fx_font> create_gdi_font(const char* face, float size, theme_font_options options) {
    if (!gdi_gamma_built) {
        build_gamma_tables(gdi_gamma_exponent, gdi_gamma);
        gdi_gamma_built = true;
    }
    FT_Face ft_face = nullptr;
    if (font_backend::library() && font_backend::config() && face) {
        FcPattern* request = font_backend::request_pattern(face, options);
        FcResult result = FcResultNoMatch;
        if (FcPattern* matched = FcFontMatch(font_backend::config(), request, &result)) {
            font_backend::face_location location;
            if (font_backend::pattern_location(matched, location))
                ft_face = font_backend::open_face(location);
            FcPatternDestroy(matched);
        }
        FcPatternDestroy(request);
    }
    auto font = std::make_unique<gdi_font>(ft_face, options);
    font->set_size(size);
    return font;
}
