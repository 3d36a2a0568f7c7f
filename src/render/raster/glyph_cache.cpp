// Glyph caches: six sub-pixel variants per glyph rasterised once, blended per channel in linear light.
#include "render/raster/glyph_cache.h"

#include "platform/font/font_lookup.h"
#include "platform/font/gamma_tables.h"
#include "render/raster/pixel_routines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

// Draws runs of glyphs into 32-bit buffers from cached pixels, both at normal size and shrunk to a
// few pixels per line. A raster run looks each glyph up; a miss rasterises it, turns its pixels
// into linear coverage and crops them into the arena, and the run then copies a ready composite or
// blends pixel by pixel, row by row. The tiny cache follows the same path with averaged grey
// coverage. Blend tables belong to the thread, while entries, arenas and composites belong to one
// cache. An entry reference holds until a later lookup inserts, its pixel pointer until the arena
// is destroyed.
glyph_arena::~glyph_arena() {
    while (last_chunk_) {
        void* previous = *static_cast<void**>(last_chunk_);
        std::free(last_chunk_);
        last_chunk_ = previous;
    }
}

// The first 8 bytes of a chunk hold the link to the previous one, which is how the destructor
// walks them. Sizes are rounded up to 8 so the next block stays aligned: 13 bytes take 16.
void* glyph_arena::allocate(std::size_t bytes) {
    bytes = (bytes + 7) & ~std::size_t(7);
    if (!position_ || std::size_t(end_ - position_) < bytes) {
        // A request larger than the chunk size gets a chunk of its own size: 5000 bytes with
        // 4096-byte chunks allocates 5008. What was left of the previous chunk is not used again.
        const std::size_t size = std::max(chunk_size_, bytes + 8);
        char* chunk = static_cast<char*>(std::malloc(size));
        *reinterpret_cast<void**>(chunk) = last_chunk_;
        last_chunk_ = chunk;
        position_ = chunk + 8;
        end_ = chunk + size;
        if (chunk_size_ < limit_)
            chunk_size_ *= 2;
    }
    void* result = position_;
    position_ += bytes;
    return result;
}

namespace {

// What one run blends with: the ink in linear light, coverage scaled by the colour's alpha, and
// the gamma tables.
// Every result of blending one ink over one destination pixel, by coverage: glyphs mostly land on
// a plain background, where three lookups replace the arithmetic.
struct background_table {
    // The address of the decode table stands for the whole gamma pair. It is null in a table not
    // yet filled, so such a table cannot match a lookup.
    const std::uint8_t* decode = nullptr;
    std::uint32_t color = 0;
    std::uint32_t background = 0;
    std::uint8_t out[3][256];
};

// ink holds decoded channels in the order red, green, blue, and scaled maps a raw coverage byte to
// one reduced by the colour's alpha. Both scaled and table are borrowed pointers, so the struct
// must not outlive the run that fills it.
struct coverage_blend {
    std::int32_t ink[3];
    const std::uint8_t* scaled;
    const std::uint8_t* decode;
    const std::uint8_t* encode;
    std::uint32_t color;
    // Chosen at the first pixel a run blends.
    const background_table* table = nullptr;
};

// A colour glyph's premultiplied pixels, scaled by alpha, over the row.
void blend_colour_row(const std::uint32_t* src, std::uint32_t* dst, int n, std::uint32_t alpha) {
    // An all-zero source adds nothing, so the destination is left unread. At alpha 255 the scaling
    // step is skipped as well.
    for (int i = 0; i < n; ++i) {
        const std::uint32_t s = src[i];
        if (s == 0)
            continue;
        dst[i] = over_pixel(alpha < 255 ? scale_pixel(s, alpha) : s, dst[i]);
    }
}

// One channel moved toward the ink by its coverage, in linear light.
inline std::uint32_t blend_channel(const coverage_blend& b, std::uint32_t coverage, std::uint32_t d, int c) {
    const std::int32_t k = b.scaled[coverage];
    const std::int32_t lin = b.decode[d];
    // Multiplying by 257 and shifting by 16 stands in for a division by 255, and the added 257
    // makes the ends exact. Coverage 255 with a difference of 255 gives 16711682 >> 16 = 255, so
    // the result reaches the ink; coverage 0 gives 257 >> 16 = 0. Even then the byte passes
    // through decode and encode, which need not return the value it had.
    const std::int32_t delta = (k * (b.ink[c] - lin) * 257 + 257) >> 16;
    return b.encode[std::clamp(lin + delta, 0, 255)];
}

// Keeps the four latest tables of the thread, replaced in turn. The returned reference is
// overwritten after enough further misses, so a run asks once and keeps the pointer. The colour in
// the key includes alpha, which matters because the scaled coverage is baked into the results.
const background_table& table_for(const coverage_blend& b, std::uint32_t background) {
    thread_local background_table tables[4];
    thread_local unsigned next = 0;
    for (const background_table& t : tables)
        if (t.decode == b.decode && t.color == b.color && t.background == background)
            return t;
    background_table& t = tables[next++ % 4];
    t.decode = b.decode;
    t.color = b.color;
    t.background = background;
    // The shift 16 - 8 * c picks red, green and blue for c = 0, 1 and 2, the same order as ink.
    // That is 768 blends per miss, repaid once the run covers enough background.
    for (int c = 0; c < 3; ++c)
        for (std::uint32_t k = 0; k < 256; ++k)
            t.out[c][k] = std::uint8_t(blend_channel(b, k, (background >> (16 - 8 * c)) & 0xFF, c));
    return t;
}

// A row whose destination is all the table's background: every pixel is three lookups, or the
// background where the glyph has no coverage, chosen without a branch.
void blend_plain_row(const std::uint32_t* src, std::uint32_t* dst, int n, const background_table& t) {
    const std::uint32_t background = t.background;
    const std::uint32_t alpha = background & 0xFF000000u;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t s = src[i];
        const std::uint32_t blended = alpha | std::uint32_t(t.out[0][(s >> 16) & 0xFF]) << 16 |
                                      std::uint32_t(t.out[1][(s >> 8) & 0xFF]) << 8 | t.out[2][s & 0xFF];
        // A pixel without coverage must yield the background itself, since the tables hold it
        // after a trip through decode and encode, which may change it by a step.
        dst[i] = s == 0xFF000000u ? background : blended;
    }
}

// Gathers all differing bits instead of stopping at the first mismatch, which leaves a simple loop
// without an early exit.
bool row_is(const std::uint32_t* dst, int n, std::uint32_t value) {
    std::uint32_t differs = 0;
    for (int i = 0; i < n; ++i)
        differs |= dst[i] ^ value;
    return differs == 0;
}

// Must stay in step with the hash in composite_of: a 64-bit product shifted right by 55 leaves 9
// bits, and 2^9 is 512.
constexpr std::size_t composite_slots = 512;

// The variant's pixels blended over the table's background, made on a miss.
const std::uint32_t* composite_of(std::vector<glyph_composite>& composites, const glyph_variant& v,
                                  const background_table& t) {
    // The slots are made at the first composite, so a cache that has drawn nothing on a plain
    // background does not pay for them.
    if (composites.empty())
        composites.resize(composite_slots);
    // The pixel address can identify the variant because the arena frees nothing while the cache
    // lives, so no two variants share one.
    const std::uint64_t key = reinterpret_cast<std::uintptr_t>(v.pixels) ^ std::uint64_t(t.color) << 29 ^
                              std::uint64_t(t.background) << 7;
    glyph_composite& slot = composites[(key * 0x9E3779B97F4A7C15ull) >> 55 & (composite_slots - 1)];
    // The hash only chooses the slot, so all four fields are compared. A different combination
    // landing in the same slot replaces the old pixels, which makes the returned pointer good only
    // until that happens; draw_run uses it for one glyph.
    if (slot.variant != v.pixels || slot.color != t.color || slot.background != t.background ||
        slot.decode != t.decode) {
        slot.variant = v.pixels;
        slot.color = t.color;
        slot.background = t.background;
        slot.decode = t.decode;
        slot.pixels.resize(std::size_t(v.width) * v.height);
        blend_plain_row(v.pixels, slot.pixels.data(), int(slot.pixels.size()), t);
    }
    return slot.pixels.data();
}

// Per-channel (LCD) or equal (grey) coverage over the row; the destination keeps its alpha.
void blend_coverage_row(const std::uint32_t* src, std::uint32_t* dst, int n, coverage_blend& b) {
    // Works on rows with mixed destinations: pixels equal to the table's background take the
    // lookups and the rest go through blend_channel. The table stays the same for the whole run
    // even when the destination changes, since building another costs 768 blends.
    for (int i = 0; i < n; ++i) {
        const std::uint32_t s = src[i];
        // Most of a glyph's box is empty.
        if (s == 0xFF000000u)
            continue;
        const std::uint32_t d = dst[i];
        if (!b.table)
            b.table = &table_for(b, d);
        if (d == b.table->background) {
            const background_table& t = *b.table;
            dst[i] = (d & 0xFF000000u) | std::uint32_t(t.out[0][(s >> 16) & 0xFF]) << 16 |
                     std::uint32_t(t.out[1][(s >> 8) & 0xFF]) << 8 | t.out[2][s & 0xFF];
            continue;
        }
        dst[i] = (d & 0xFF000000u) | blend_channel(b, (s >> 16) & 0xFF, (d >> 16) & 0xFF, 0) << 16 |
                 blend_channel(b, (s >> 8) & 0xFF, (d >> 8) & 0xFF, 1) << 8 |
                 blend_channel(b, s & 0xFF, d & 0xFF, 2);
    }
}

} // namespace

// Keeps bare pointers to the font and its gamma tables, so both must stay alive for as long as the
// cache is used.
raster_glyph_cache::raster_glyph_cache(fx_font* font, float scale)
    : font_(font), gamma_(font->gamma_tables()), scale_(scale) {}

// Returns the stored entry or builds all six variants at once. Entries are kept in one table per
// params value, with negative values sharing table 0. The reference points into a vector that a
// later insertion may move, so finish with it before the next call.
const raster_glyph_entry& raster_glyph_cache::glyph(std::uint32_t code, std::int32_t params, bool dark) {
    if (params < 0)
        params = 0;
    if (tables_.size() < std::size_t(params) + 1)
        tables_.resize(std::size_t(params) + 1);
    glyph_table<raster_glyph_entry>& table = tables_[std::size_t(params)];
    if (raster_glyph_entry* found = table.find(code))
        return *found;

    raster_glyph_entry entry;
    entry.code = code;
    entry.color = font_->is_color_glyph(code);
    const theme_font_options flags = font_->flags();
    const fx_metrics metrics = font_->metrics();
    const float glow_radius = metrics.ascent * scale_;
    vec2 origin, size;
    font_->glyph_box(code, scale_, origin, size);
    // The glow spreads beyond the glyph's own box, so a margin of 2 * k is added on each side.
    // With a radius of 11.3, k is 12, the origin moves by 24 and the size grows by 48.
    if (flags & font_option::glow) {
        const double k = std::ceil(glow_radius);
        origin.x += 2 * k, origin.y += 2 * k;
        size.x += 4 * k, size.y += 4 * k;
    }
    const int height = std::max(0, int(std::ceil(size.y)));
    // The extra column gives room for the shift to the right, which reaches 5/6 pixel in the last
    // variant.
    const int width = std::max(0, int(std::ceil(size.x))) + 1;
    // Colour glyphs start from transparent pixels. Others are drawn as black on white when dark is
    // set and as white on black when not, and the steps below bring both to the same coverage
    // form.
    const std::uint32_t background = entry.color ? 0u : dark ? 0xFFFFFFFFu : 0xFF000000u;
    const rgba8 ink{entry.color ? 0xFFFFFFu : dark ? 0u : 0xFFFFFFu};
    std::vector<std::uint32_t> buffer(std::size_t(width) * std::size_t(height));
    std::vector<std::uint32_t> raw(buffer.size());
    const pixel_access access{buffer.data(), width, height, width};
    ++rasterised_;
    for (int i = 0; i < 6 && height > 0; ++i) {
        // The buffer was decoded in place by the previous variant, so it has to be filled again.
        std::fill(buffer.begin(), buffer.end(), background);
        font_->rasterize_glyph(code, {origin.x + i / 6.0, origin.y}, scale_, access, ink,
                               std::uint32_t(params));
        if (flags & font_option::glow)
            apply_glyph_glow(access, glow_radius, entry.color);
        // The bounds are searched in this copy because decoding changes the background value and
        // can turn faint ink into zero.
        raw = buffer;
        if (!entry.color) {
            // Turns raster bytes into linear coverage, as the blend routines expect. For dark
            // glyphs the colour bits are inverted, so that white paper decoded to 255 becomes 0
            // and black ink becomes 255. Alpha is kept, which makes 0xFF000000 the mark of a pixel
            // without coverage.
            for (std::uint32_t& p : buffer) {
                std::uint32_t r = gamma_->decode[(p >> 16) & 0xFF], g = gamma_->decode[(p >> 8) & 0xFF],
                              b = gamma_->decode[p & 0xFF];
                std::uint32_t v = (p & 0xFF000000u) | r << 16 | g << 8 | b;
                if (dark)
                    v ^= 0xFFFFFFu;
                p = v;
            }
        }
        // The box starts inside out, so x1 is still -1 if no pixel differs from the background.
        // The variant then keeps its null pixels, which draw_run skips, and the blank glyph is
        // cached like the others.
        int x0 = width, y0 = height, x1 = -1, y1 = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (raw[std::size_t(y) * width + x] != background)
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        if (x1 < 0)
            continue;
        const int bw = x1 - x0 + 1, bh = y1 - y0 + 1;
        auto* pixels = static_cast<std::uint32_t*>(arena_.allocate(std::size_t(bw) * bh * 4));
        for (int y = 0; y < bh; ++y)
            std::memcpy(pixels + std::size_t(y) * bw, buffer.data() + std::size_t(y0 + y) * width + x0,
                        std::size_t(bw) * 4);
        // Offsets count from the whole pixel of the unshifted origin: with origin.x 3.4 and the
        // first ink in column 2, left is 2 - 3 = -1. The shift of i/6 is already in the pixels and
        // must not be added again.
        entry.variants[i] = {pixels, std::uint16_t(bw), std::uint16_t(bh),
                             std::int16_t(x0 - int(std::floor(origin.x))),
                             std::int16_t(y0 - int(std::floor(origin.y)))};
    }
    return table.insert(entry);
}

// Gathers what stays constant over the run, then places, clips and blends one glyph at a time.
// Glyph positions are multiplied by the cache's scale, while the pen is already in target pixels.
void raster_glyph_cache::draw_run(const fx_layout* run, rgba8 color, double pen_x, double pen_y,
                                  const pixel_rect& clip, const pixel_access& target, std::int32_t params,
                                  bool suppress_color_glyphs) {
    if (!run || run->count == 0 || !target.pixels)
        return;
    const std::uint32_t cr = color.red(), cg = color.green(), cb = color.blue(), ca = color.alpha();
    bool dark = false;
    if (font_->needs_dark_text_variant(run->glyphs(), color, float(pen_x))) {
        const std::uint32_t lo = std::min({cr, cg, cb}), hi = std::max({cr, cg, cb});
        // Takes the midpoint of the brightest and darkest channel and calls it dark below three
        // quarters. For (200, 180, 160) it is 180 / 255 = 0.71, so dark is set; for (255, 255,
        // 128) it is 0.751, so it is not.
        dark = ((lo + hi) / 2.0) / 255.0 < 0.75;
    }
    coverage_blend blend;
    blend.ink[0] = gamma_->decode[cr];
    blend.ink[1] = gamma_->decode[cg];
    blend.ink[2] = gamma_->decode[cb];
    static const std::array<std::uint8_t, 256> identity = [] {
        std::array<std::uint8_t, 256> out{};
        for (std::uint32_t k = 0; k < 256; ++k)
            out[k] = std::uint8_t(k);
        return out;
    }();
    std::uint8_t scaled[256];
    blend.scaled = identity.data();
    // Folding the ink's alpha into the coverage table spares the pixel loops a multiplication.
    // With alpha 128, full coverage 255 becomes 128.
    if (ca < 255) {
        for (std::uint32_t k = 0; k < 256; ++k)
            scaled[k] = std::uint8_t(div255(k * ca));
        blend.scaled = scaled;
    }
    blend.decode = gamma_->decode;
    blend.encode = gamma_->encode;
    blend.color = color.value;
    // Limiting the clip to the target here is what keeps the row pointers below inside the buffer,
    // because later steps clip to bounds alone.
    const pixel_rect bounds{std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, target.width),
                            std::min(clip.y1, target.height)};
    if (bounds.empty())
        return;
    for (std::uint32_t g = 0; g < run->count; ++g) {
        const fx_glyph& glyph_ref = run->glyphs()[g];
        const raster_glyph_entry& entry = glyph(glyph_ref.glyph, params, dark);
        // Only the entry tells whether a glyph is coloured, so a suppressed one is still
        // rasterised and cached at its first use.
        if (entry.color && suppress_color_glyphs)
            continue;
        const double x = glyph_ref.x * scale_ + pen_x;
        const double y = glyph_ref.y * scale_ + pen_y;
        // The fraction of x selects the variant in steps of a sixth: x = 10.55 gives 0.55 * 6 =
        // 3.3, so variant 3, rasterised half a pixel to the right.
        const int index = std::clamp(int((x - std::floor(x)) * 6), 0, 5);
        const glyph_variant& v = entry.variants[index];
        if (!v.pixels)
            continue;
        const int left = int(std::trunc(x)) + v.left;
        // Variants differ only horizontally, so y is rounded to a whole row.
        const int top = int(std::round(y)) + v.top;
        const int cx0 = std::max(left, bounds.x0), cx1 = std::min(left + int(v.width), bounds.x1);
        const int cy0 = std::max(top, bounds.y0), cy1 = std::min(top + int(v.height), bounds.y1);
        const int n = cx1 - cx0;
        const std::uint32_t* composite = nullptr;
        for (int py = cy0; py < cy1 && n > 0; ++py) {
            // Moves to the visible part of the variant. With left 10, width 8 and cx0 12, the
            // second row starts at 8 - 10 + 12 = 10, its third pixel. Intermediate unsigned
            // wrap-around cancels out, as cx0 is not less than left.
            const std::size_t offset = std::size_t(py - top) * v.width - left + cx0;
            std::uint32_t* dst = target.pixels + std::ptrdiff_t(py) * target.stride + cx0;
            if (entry.color) {
                blend_colour_row(v.pixels + offset, dst, n, ca);
                continue;
            }
            // The first destination pixel reached is taken as the run's background. A poor guess
            // costs speed, not correctness, since rows that do not match are blended pixel by
            // pixel.
            if (!blend.table)
                blend.table = &table_for(blend, dst[0]);
            // Copying is allowed only if the whole visible span is background, because the
            // composite also writes the background where the glyph is empty. It has the variant's
            // width, so the same offset fits both.
            if (row_is(dst, n, blend.table->background)) {
                if (!composite)
                    composite = composite_of(composites_, v, *blend.table);
                std::memcpy(dst, composite + offset, std::size_t(n) * 4);
            } else {
                blend_coverage_row(v.pixels + offset, dst, n, blend);
            }
        }
    }
}

namespace {

// Builds both directions with rounding to the nearest byte: decode[128] is 74 and encode[74] is
// 128 again. Dark values lie close together in linear form, so several share one decoded byte.
gamma_table_pair make_tiny_gamma() {
    gamma_table_pair pair{};
    for (int i = 0; i < 256; ++i) {
        pair.decode[i] = std::uint8_t(std::min(255.0, std::floor(255.0 * std::pow(i / 255.0, 1.8) + 0.5)));
        pair.encode[i] =
            std::uint8_t(std::min(255.0, std::floor(255.0 * std::pow(i / 255.0, 0.5555555555555556) + 0.5)));
    }
    return pair;
}

// Filled during static initialisation, so initialisers in other source files must not rely on it.
const gamma_table_pair tiny_gamma = make_tiny_gamma();

} // namespace

const gamma_table_pair& tiny_gamma_tables() {
    return tiny_gamma;
}

// Rasterises the glyph at scale 1 into a square and averages that down to g rows. The value g
// indexes the seven tables directly, so the caller must keep it in range, as draw_run does.
const tiny_glyph_entry& tiny_glyph_cache::glyph(std::uint32_t code, float glyph_y, std::int32_t g) {
    glyph_table<tiny_glyph_entry>& table = tables_[g];
    if (tiny_glyph_entry* found = table.find(code))
        return *found;
    const int line = int(std::ceil(font_->metrics().line_height));
    const int side = line < 21 ? 32 : 64;
    std::vector<std::uint32_t> square(std::size_t(side) * side, 0xFF000000u);
    // The pen sits at the middle of the square, which leaves room for ink on both sides of it.
    font_->rasterize_glyph(code, {side / 2.0, glyph_y}, 1.0f, pixel_access{square.data(), side, side, side},
                           rgba8{0xFFFFFFu}, 0);
    // Only the columns are trimmed. Rows keep their place because the glyph's height within the
    // line has to survive the reduction.
    int first = side, last = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (square[std::size_t(y) * side + x] != 0xFF000000u)
                first = std::min(first, x), last = std::max(last, x);
    tiny_glyph_entry entry;
    entry.code = code;
    if (last >= 0 && line > 0) {
        const double a = double(g) / line;
        const int width = int(std::ceil(a * (last - first)));
        // The grid needs a cell for the right edge of the last column even if that cell is not
        // stored. At g = 4 and a line of 16, a is 0.25; nine ink columns give a width of 2 but 3
        // cells, and the third is dropped when the bytes are written.
        const int cells_w = std::max(width, int(std::floor((last - first + 1) * a)) + 1);
        std::vector<std::uint32_t> sum(std::size_t(cells_w) * g, 0), count(sum.size(), 0);
        for (int y = 0; y < side; ++y)
            for (int x = first; x <= last; ++x) {
                const std::uint32_t p = square[std::size_t(y) * side + x];
                // The mean of the three channels is decoded first, so that the averaging happens
                // in linear light.
                const std::uint32_t v =
                    tiny_gamma.decode[(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3];
                // Each source pixel is split into 8 by 8 samples, so one that straddles a cell
                // edge is shared out. With a = 0.3, source row 3 covers 0.9 to 1.2: three sample
                // rows fall in cell row 0 and five in row 1.
                for (int ky = 0; ky < 8; ++ky) {
                    const int cy = int(std::floor((y + (ky + 0.5) / 8) * a));
                    // The square is usually taller than the line, so samples below the last of the
                    // g rows are dropped.
                    if (cy < 0 || cy >= g)
                        continue;
                    for (int kx = 0; kx < 8; ++kx) {
                        const int cx = int(std::floor((x - first + (kx + 0.5) / 8) * a));
                        if (cx < 0 || cx >= cells_w)
                            continue;
                        sum[std::size_t(cy) * cells_w + cx] += v;
                        count[std::size_t(cy) * cells_w + cx] += 1;
                    }
                }
            }
        auto* bytes = static_cast<std::uint8_t*>(arena_.allocate(std::size_t(std::max(width, 1)) * g));
        for (int y = 0; y < g; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(y) * cells_w + x;
                // Dividing by the number of samples gives the mean; a cell that received none is
                // written as 0 instead of dividing by zero.
                bytes[std::size_t(y) * width + x] = count[i] ? tiny_gamma.encode[sum[i] / count[i]] : 0;
            }
        entry.coverage = bytes;
        entry.width = width;
    }
    return table.insert(entry);
}

// Draws rows of coverage starting at the whole row of pen_y, and spreads each glyph over two
// neighbouring columns to place it at a fraction of a pixel.
void tiny_glyph_cache::draw_run(const fx_layout* run, rgba8 color, double pen_x, double pen_y, double scale,
                                const pixel_rect& clip, std::int32_t g, const pixel_access& target) {
    if (!run || run->count == 0 || !target.pixels || g < 2 || g > 6)
        return;
    const pixel_rect bounds{std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, target.width),
                            std::min(clip.y1, target.height)};
    const int row0 = std::max(bounds.y0, int(std::trunc(pen_y)));
    const int row1 = std::min(bounds.y1, int(std::trunc(pen_y)) + g);
    if (row0 >= row1)
        return;
    const std::uint32_t text[3] = {color.red(), color.green(), color.blue()};
    auto blend = [&](std::uint32_t& d, std::uint32_t c) {
        if (c == 0)
            return;
        const std::uint32_t dc[3] = {(d >> 16) & 0xFF, (d >> 8) & 0xFF, d & 0xFF};
        std::uint32_t out = 0xFF000000u;
        // Mixes the stored bytes directly, without the gamma tables, and sets the result opaque.
        // The shift divides by 256, so white at full coverage gives 65025 >> 8 = 254.
        for (int k = 0; k < 3; ++k)
            out |= ((c * text[k] + dc[k] * (255 - c)) >> 8) << (16 - 8 * k);
        d = out;
    };
    // Stays unclipped because coverage rows are counted from it: with the pen at row 10 and a clip
    // starting at 12, drawing begins with coverage row 2.
    const int pen_row = int(std::trunc(pen_y));
    for (std::uint32_t i = 0; i < run->count; ++i) {
        const fx_glyph& gl = run->glyphs()[i];
        const tiny_glyph_entry& entry = glyph(gl.glyph, gl.y, g);
        if (!entry.coverage)
            continue;
        const double x = gl.x * scale + pen_x;
        const double f = x - std::floor(x);
        const int X = int(std::trunc(x));
        const int c0 = std::max(bounds.x0, X), c1 = std::min(bounds.x1, int(std::ceil(x)) + entry.width);
        // The part of the coverage that stays in the left column. At f = 0.25 it is 255 - 63 =
        // 192, and at a whole position it is 255, so nothing spills to the right.
        const std::uint32_t share = 255 - std::uint32_t(std::floor(f * 255));
        for (int row = row0; row < row1; ++row) {
            const std::uint8_t* bytes = entry.coverage + std::size_t(row - pen_row) * entry.width;
            std::uint32_t* dst = target.pixels + std::ptrdiff_t(row) * target.stride;
            for (int j = 0; j < entry.width; ++j) {
                const std::uint32_t v = bytes[j];
                if (v == 0)
                    continue;
                // The right column gets v - c, so the two parts add up to v: with share 192 and v
                // = 200, c is 150 and 50 go to the next pixel.
                const std::uint32_t c = (share * 257 * v + 257) >> 16;
                if (X + j >= c0 && X + j < c1)
                    blend(dst[X + j], c);
                if (X + j + 1 >= c0 && X + j + 1 < c1)
                    blend(dst[X + j + 1], v - c);
            }
        }
    }
}

namespace {

// A record without a font gets no caches, since both constructors are handed its font pointer.
void create_caches(px_font& font) {
    if (!font.font)
        return;
    raster_glyph_cache_for(font, 1.0f);
    tiny_glyph_cache_for(font);
}

// The font record keeps its caches as untyped pointers (the platform layer cannot see their types):
// each slot owns the cache that raster_glyph_cache_for or tiny_glyph_cache_for made with new, until
// destroy_caches deletes it.
void destroy_caches(px_font& font) {
    const uint_ptr_map::slot* slots = font.glyph_caches.slots();
    // The map is sparse, so the full capacity is walked and unused keys are skipped.
    for (std::uint32_t i = 0; i < font.glyph_caches.capacity(); ++i)
        if (slots[i].key != uint_ptr_map::empty_key)
            delete static_cast<raster_glyph_cache*>(slots[i].value);
    delete static_cast<tiny_glyph_cache*>(font.tiny_glyphs);
    font.tiny_glyphs = nullptr;
}

} // namespace

// The key is the scale in whole hundredths, cut off: 1.251 and 1.259 both give 125. They share one
// cache, which keeps the scale it was first made with.
raster_glyph_cache& raster_glyph_cache_for(px_font& font, float scale) {
    void*& slot = font.glyph_caches.get_or_insert(std::uint32_t(100.0f * scale));
    if (!slot)
        slot = new raster_glyph_cache(font.font.get(), scale);
    return *static_cast<raster_glyph_cache*>(slot);
}

// Ownership stays with the font record, so callers must not delete the result.
tiny_glyph_cache& tiny_glyph_cache_for(px_font& font) {
    if (!font.tiny_glyphs)
        font.tiny_glyphs = new tiny_glyph_cache(font.font.get());
    return *static_cast<tiny_glyph_cache*>(font.tiny_glyphs);
}

// The lookup functions above make a missing cache themselves, so the first hook only does that
// work early; the second is the one that deletes them.
void install_glyph_cache_hooks() {
    px_set_font_cache_hooks({create_caches, destroy_caches});
}
