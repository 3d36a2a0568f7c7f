// Filling the OpenGL glyph caches: sub-pixel variants of each glyph, and small glyphs averaged from
// 8 x 8 samples in gamma-linear space, each placed once in the cache's atlases.
#include "render/gl/gl_glyph_cache.h"

#include <algorithm>
#include <cmath>

#include "platform/font/gamma_tables.h"
#include "render/raster/pixel_routines.h"

namespace {

// The exponent-1.8 pair the small glyphs are averaged in: power linearises, inverse returns.
struct gl_small_glyph_gamma {
    uint8_t power[256];
    uint8_t inverse[256];
};

// Truncating after adding 0.5 rounds to nearest. The two tables undo each other up to rounding:
// power[128] is 74 and inverse[74] is 128. Averaging in the power space makes a pixel half white
// and half black come out as inverse[127] = 173, not 127.
gl_small_glyph_gamma make_small_glyph_gamma() {
    gl_small_glyph_gamma gamma{};
    for (int i = 0; i < 256; ++i) {
        const float v = static_cast<float>(i) / 255.0f;
        gamma.power[i] = static_cast<uint8_t>(std::min(255.0, std::trunc(std::pow(v, 1.8) * 255 + 0.5)));
        gamma.inverse[i] =
            static_cast<uint8_t>(std::min(255.0, std::trunc(std::pow(v, 1 / 1.8) * 255 + 0.5)));
    }
    return gamma;
}

// Filled while this file's statics are initialised, so reduce_small_glyph must not run from
// another file's static initialiser, where the tables may still be zero.
const gl_small_glyph_gamma small_gamma = make_small_glyph_gamma();

// Copies the box [x0, x1] x [y0, y1] out of the bitmap, bottom row first.
std::vector<uint32_t> flipped_box(const std::vector<uint32_t>& bitmap, int stride, int x0, int y0, int x1,
                                  int y1) {
    const int w = x1 - x0 + 1;
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(w) * static_cast<size_t>(y1 - y0 + 1));
    // Rows go from y1 down to y0 because OpenGL takes the first row of an image as its bottom.
    // Both ends of the box are inclusive, hence the + 1 on the column end; stride counts pixels,
    // not bytes.
    for (int y = y1; y >= y0; --y) {
        const auto row = bitmap.begin() + static_cast<ptrdiff_t>(y) * stride;
        out.insert(out.end(), row + x0, row + x1 + 1);
    }
    return out;
}

} // namespace

// The cache's scale plays no part here. Ascent 12.8 plus descent 3.5 truncates to 16, times 16 is
// 256, which stays 256; a sum of 17 gives 272 and rounds up to 512. The floor of 1 keeps log2
// defined for empty metrics.
uint64_t gl_glyph_atlas_side(const fx_metrics& metrics) {
    const double lines = std::max(1.0, std::trunc(double(metrics.ascent) + double(metrics.descent)) * 16);
    return uint64_t(1) << static_cast<int>(std::ceil(std::log2(lines)));
}

// The font must not be null and must outlive the cache, which keeps the bare pointer. atlases_ is
// built from side_, so side_ has to stay declared before it in the class. gamma_ may be null, and
// entry_for then leaves coverage as rasterised.
gl_glyph_cache::gl_glyph_cache(fx_font* font, float scale)
    : font_(font), gamma_(font->gamma_tables()), scale_(scale), side_(gl_glyph_atlas_side(font->metrics())),
      atlases_(side_) {}

// Only looks, never creates: null means entry_for has not reached that index yet. Negative indices
// share table 0, as in entry_for. A later entry_for call that resizes tables_ invalidates the
// pointer.
const glyph_table<gl_glyph_entry>* gl_glyph_cache::table(int32_t rendering_params_index) const {
    const size_t index = static_cast<size_t>(std::max(rendering_params_index, 0));
    return index < tables_.size() ? &tables_[index] : nullptr;
}

const gl_glyph_entry& gl_glyph_cache::entry_for(uint32_t code, int32_t rendering_params_index) {
    const size_t index = static_cast<size_t>(std::max(rendering_params_index, 0));
    if (tables_.size() <= index)
        tables_.resize(index + 1);
    // Taken only after the resize, which may move every table.
    glyph_table<gl_glyph_entry>& table = tables_[index];
    if (const gl_glyph_entry* found = table.find(code))
        return *found;

    gl_glyph_entry entry;
    entry.code = code;
    entry.color = font_->is_color_glyph(code);
    const theme_font_options flags = font_->flags();
    const float ascent = font_->metrics().ascent;
    vec2 origin, size;
    font_->glyph_box(code, scale_, origin, size);
    // Glow needs a margin of 2c on each side. With ascent 12 at scale 1.5, c is 18, so the origin
    // moves by 36 and the box grows by 72 in both directions.
    if (flags & font_option::glow) {
        const double c = std::ceil(ascent * scale_);
        origin.x += 2 * c, origin.y += 2 * c;
        size.x += 4 * c, size.y += 4 * c;
    }
    // The extra column leaves room for the pen shift of up to 5/6 of a pixel.
    const int width = std::max(0, static_cast<int>(std::ceil(size.x))) + 1;
    const int height = std::max(0, static_cast<int>(std::ceil(size.y)));
    // Background of the bitmap, and the test for ink: colour glyphs start transparent, coverage
    // glyphs on opaque black. A pixel that still equals it counts as empty.
    const uint32_t fill = entry.color ? 0u : 0xFF000000u;
    std::vector<uint32_t> bitmap(static_cast<size_t>(width) * static_cast<size_t>(height));
    const pixel_access access{bitmap.data(), width, height, width};
    for (int v = 0; v < 6 && height > 0; ++v) {
        // The bitmap is shared by all six passes, and the scan below rewrites its ink, so each
        // pass starts from a fresh fill.
        std::fill(bitmap.begin(), bitmap.end(), fill);
        font_->rasterize_glyph(code, {origin.x + v / 6.0, origin.y}, scale_, access, rgba8{0xFFFFFFFFu},
                               static_cast<uint32_t>(index));
        if (flags & font_option::glow)
            apply_glyph_glow(access, ascent * scale_, entry.color);
        // An inverted box, so the first ink pixel sets all four edges; x1 still at -1 afterwards
        // means no ink.
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t& p = bitmap[static_cast<size_t>(y) * width + x];
                if (p == fill)
                    continue;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                // Decoding happens after the comparison with fill, so the box depends on the
                // rasterised values and not on the table. Colour glyphs keep their channels as
                // they are.
                if (!entry.color && gamma_)
                    p = (p & 0xFF000000u) | uint32_t(gamma_->decode[(p >> 16) & 0xFF]) << 16 |
                        uint32_t(gamma_->decode[(p >> 8) & 0xFF]) << 8 | gamma_->decode[p & 0xFF];
            }
        // The variant keeps its defaults, with texture 0 marking it as having nothing to draw.
        if (x1 < 0)
            continue;
        const std::vector<uint32_t> image = flipped_box(bitmap, width, x0, y0, x1, y1);
        gl_glyph_variant& variant = entry.variants[v];
        int ax = 0, ay = 0;
        variant.texture = atlases_.add(image.data(), x1 - x0 + 1, y1 - y0 + 1, ax, ay);
        variant.x = static_cast<uint32_t>(ax);
        variant.y = static_cast<uint32_t>(ay);
        variant.width = static_cast<uint16_t>(x1 - x0 + 1);
        variant.height = static_cast<uint16_t>(y1 - y0 + 1);
        // Measured from the whole-pixel pen: the v/6 shift is already in the image and must not be
        // counted again. For top, a pen row of 20 with the last ink row at 23 gives 20 - 23 - 1 =
        // -4, four rows below the baseline.
        variant.left = static_cast<int16_t>(x0 - static_cast<int>(std::trunc(origin.x)));
        variant.top = static_cast<int16_t>(static_cast<int>(std::trunc(origin.y)) - y1 - 1);
    }
    // Inserted even when no variant has ink, so a blank glyph is not rasterised again.
    return table.insert(entry);
}

std::vector<uint32_t> reduce_small_glyph(const std::vector<uint32_t>& square, int side, int design_height,
                                         int pixel_size, int& width) {
    width = 0;
    int first = side, last = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (square[static_cast<size_t>(y) * side + x] != 0xFF000000u)
                first = std::min(first, x), last = std::max(last, x);
    if (last < 0 || design_height <= 0)
        return {};
    // Output pixels per source pixel. Design height 16 and pixel size 4 give 0.25, so one output
    // pixel averages 4 x 4 source pixels of 64 samples each, 1024 in all.
    const double f = double(pixel_size) / design_height;
    // The last ink column's samples land in column trunc(f × (last − first + 1 − 1/16)): the image
    // must reach it, or a one-column glyph would have no width at all.
    width = static_cast<int>(std::ceil(f * (last - first + 1)));
    std::vector<uint32_t> sum(static_cast<size_t>(width) * pixel_size, 0), count(sum.size(), 0);
    const int rows = std::min(design_height, side);
    for (int y = 0; y < rows; ++y)
        for (int x = first; x <= last; ++x) {
            const uint32_t p = square[static_cast<size_t>(y) * side + x];
            const uint32_t g = small_gamma.power[(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3];
            for (int i = 0; i < 8; ++i) {
                const int row = static_cast<int>(f * (y + (0.5 + i) / 8));
                if (row < 0 || row >= pixel_size)
                    continue;
                for (int j = 0; j < 8; ++j) {
                    // Columns count from the first ink column, so the blank space left of the
                    // glyph is cropped away.
                    const int column = static_cast<int>(f * ((0.5 + j) / 8 + x - first));
                    if (column < 0 || column >= width)
                        continue;
                    sum[static_cast<size_t>(row) * width + column] += g;
                    count[static_cast<size_t>(row) * width + column] += 1;
                }
            }
        }
    std::vector<uint32_t> image(sum.size());
    for (int row = 0; row < pixel_size; ++row)
        for (int column = 0; column < width; ++column) {
            const size_t from = static_cast<size_t>(row) * width + column;
            // A pixel can end up without samples when the design height exceeds the square: with
            // height 80, side 64 and pixel size 5, the 64 rows fill output rows 0 to 3 and row 4
            // stays black.
            const uint32_t v = count[from] ? small_gamma.inverse[sum[from] / count[from]] : 0;
            image[static_cast<size_t>(pixel_size - 1 - row) * width + column] = v << 16 | v << 8 | v;
        }
    return image;
}

gl_small_glyph_cache::gl_small_glyph_cache(fx_font* font)
    : font_(font), design_height_(static_cast<int32_t>(std::ceil(
                       font->metrics().ascent + font->metrics().descent + font->metrics().line_gap))),
      atlases_side_(static_cast<uint64_t>(std::max(1, 8 * design_height_))), atlases_(atlases_side_) {}

// Tables are indexed directly by pixel size and keyed by code alone. A glyph wanted at two sizes
// is rasterised twice, and glyph_y matters only in the call that rasterises.
const gl_small_glyph_entry& gl_small_glyph_cache::entry_for(uint32_t code, int pixel_size, float glyph_y) {
    static const gl_small_glyph_entry none;
    if (pixel_size < 2 || pixel_size > 6)
        return none;
    glyph_table<gl_small_glyph_entry>& table = tables_[pixel_size];
    if (const gl_small_glyph_entry* found = table.find(code))
        return *found;
    const int side = design_height_ <= 20 ? 32 : 64;
    std::vector<uint32_t> square(static_cast<size_t>(side) * side, 0xFF000000u);
    // The pen stands in the middle of the square, which leaves room for ink on its left.
    font_->rasterize_glyph(code, {side / 2.0, glyph_y}, 1.0f, pixel_access{square.data(), side, side, side},
                           rgba8{0xFFFFFFFFu}, 0);
    ++rasterised_;
    last_square_ = side;
    gl_small_glyph_entry entry;
    entry.code = code;
    int width = 0;
    const std::vector<uint32_t> image = reduce_small_glyph(square, side, design_height_, pixel_size, width);
    if (!image.empty()) {
        int x = 0, y = 0;
        entry.texture = atlases_.add(image.data(), width, pixel_size, x, y);
        entry.x = static_cast<uint32_t>(x);
        entry.y = static_cast<uint32_t>(y);
        entry.width = static_cast<uint16_t>(width);
    }
    // A glyph without ink is stored too, with texture 0 and width 0, so it is not drawn into a
    // square again.
    return table.insert(entry);
}
