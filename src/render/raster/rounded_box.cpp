// Rounded boxes from cached masks. A box's coverage is that of a small box with the same radius and
// the same sub-pixel offsets on all four sides, with its middle column and row repeated: spans of an
// edge away from the corners have the coverage of the edge alone, whole pixels inside are covered.
#include "render/raster/rounded_box.h"

#include "render/raster/pixel_routines.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr float max_mask_radius = 32;
// Masks kept before the cache starts again; boxes of a frame share a handful.
constexpr size_t max_masks = 512;

// The small box: its corner sits one pixel into the mask, its far sides where the real box's
// fractions put them.
struct mask_key {
    double x0, y0, x1, y1;
    float radius;
    bool operator==(const mask_key&) const = default;
};

struct mask_key_hash {
    size_t operator()(const mask_key& k) const {
        const double parts[4] = {k.x0, k.y0, k.x1, k.y1};
        uint64_t h = 0xcbf29ce484222325u;
        for (const double part : parts) {
            uint64_t bits;
            std::memcpy(&bits, &part, 8);
            h = (h ^ bits) * 0x100000001b3u;
        }
        uint32_t radius_bits;
        std::memcpy(&radius_bits, &k.radius, 4);
        return size_t((h ^ radius_bits) * 0x100000001b3u);
    }
};

struct coverage_mask {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
    // Per row, the columns around the middle one that share its coverage: drawn as one span.
    std::vector<int> run_first;
    std::vector<int> run_last;
    // Per row, the first and one past the last column with any coverage.
    std::vector<int> ink_first;
    std::vector<int> ink_end;

    const uint8_t* row(int y) const { return coverage.data() + size_t(y) * size_t(width); }
};

// The coverage cairo gives the small box, read back from an alpha surface.
coverage_mask rasterise(const mask_key& key) {
    coverage_mask mask;
    mask.width = int(std::ceil(key.x1)) + 1;
    mask.height = int(std::ceil(key.y1)) + 1;
    mask.coverage.assign(size_t(mask.width) * size_t(mask.height), 0);
    const cairo_surface_handle surface(cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height));
    const cairo_canvas_handle canvas(cairo_create(surface.get()));
    if (cairo_status(canvas.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    cairo_set_antialias(canvas.get(), CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_operator(canvas.get(), CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(canvas.get(), 1, 1, 1, 1);
    const float radii[4] = {key.radius, key.radius, key.radius, key.radius};
    rounded_rect_path(canvas.get(), rect{key.x0, key.y0, key.x1, key.y1}, radii);
    cairo_fill(canvas.get());
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    if (!data)
        return {};
    for (int y = 0; y < mask.height; ++y)
        std::memcpy(mask.coverage.data() + size_t(y) * size_t(mask.width), data + size_t(y) * size_t(stride),
                    size_t(mask.width));
    const int middle = mask.width / 2;
    for (int y = 0; y < mask.height; ++y) {
        const uint8_t* row = mask.row(y);
        int first = middle, last = middle;
        while (first > 0 && row[first - 1] == row[middle])
            --first;
        while (last + 1 < mask.width && row[last + 1] == row[middle])
            ++last;
        mask.run_first.push_back(first);
        mask.run_last.push_back(last);
        int ink_first = 0, ink_end = mask.width;
        while (ink_first < first && row[ink_first] == 0)
            ++ink_first;
        while (ink_end - 1 > last && row[ink_end - 1] == 0)
            --ink_end;
        mask.ink_first.push_back(ink_first);
        mask.ink_end.push_back(ink_end);
    }
    return mask;
}

const coverage_mask& mask_for(const mask_key& key) {
    // Painting happens on one thread at a time per window; each thread keeps its own masks.
    thread_local std::unordered_map<mask_key, coverage_mask, mask_key_hash> masks;
    if (const auto found = masks.find(key); found != masks.end())
        return found->second;
    if (masks.size() >= max_masks)
        masks.clear();
    return masks.emplace(key, rasterise(key)).first->second;
}

// The colour at coverage a over d, premultiplied.
inline uint32_t blend(uint32_t color, uint32_t a, uint32_t d) {
    return over_pixel(scale_pixel(color, a), d);
}

// A span of one coverage: opaque ink at full coverage is written, the rest blended.
void paint_span(uint32_t* dst, int n, uint32_t color, uint32_t a) {
    if (a == 0 || n <= 0)
        return;
    if (a == 255 && (color >> 24) == 255) {
        std::fill_n(dst, n, color);
        return;
    }
    const uint32_t ink = scale_pixel(color, a);
    for (int i = 0; i < n; ++i)
        dst[i] = over_pixel(ink, dst[i]);
}

void paint_pixels(uint32_t* dst, const uint8_t* coverage, int n, uint32_t color) {
    // Corners of boxes of one colour over one background blend the same pairs again and again.
    struct blended {
        uint32_t color = 0;
        uint32_t under = 0;
        uint32_t out = 0;
    };
    thread_local blended recent[256];
    for (int i = 0; i < n; ++i) {
        const uint32_t a = coverage[i];
        if (a == 0)
            continue;
        if (a == 255 && (color >> 24) == 255) {
            dst[i] = color;
            continue;
        }
        blended& memo = recent[a];
        if (memo.color != color || memo.under != dst[i])
            memo = {color, dst[i], blend(color, a, dst[i])};
        dst[i] = memo.out;
    }
}

} // namespace

void rounded_rect_path(cairo_t* cr, const rect& r, const float* radii) {
    const double pi = M_PI;
    cairo_new_path(cr);
    cairo_move_to(cr, r.x0 + radii[0], r.y0);
    cairo_line_to(cr, r.x1 - radii[1], r.y0);
    cairo_arc(cr, r.x1 - radii[1], r.y0 + radii[1], radii[1], -pi / 2, 0);
    cairo_line_to(cr, r.x1, r.y1 - radii[2]);
    cairo_arc(cr, r.x1 - radii[2], r.y1 - radii[2], radii[2], 0, pi / 2);
    cairo_line_to(cr, r.x0 + radii[3], r.y1);
    cairo_arc(cr, r.x0 + radii[3], r.y1 - radii[3], radii[3], pi / 2, pi);
    cairo_line_to(cr, r.x0, r.y0 + radii[0]);
    cairo_arc(cr, r.x0 + radii[0], r.y0 + radii[0], radii[0], pi, 3 * pi / 2);
    cairo_close_path(cr);
}

bool fill_rounded_box(const pixel_access& target, const pixel_rect& clip, const rect& box, float radius,
                      argb32 color) {
    if (!(radius >= 0 && radius <= max_mask_radius) || !target.pixels)
        return false;
    constexpr double far = 1 << 24;
    if (!(box.x0 > -far && box.y0 > -far && box.x1 < far && box.y1 < far))
        return false;
    // Room for both corners and a middle column and row that no corner reaches.
    const int span = int(std::ceil(2 * double(radius))) + 4;
    const double width = box.x1 - box.x0, height = box.y1 - box.y0;
    if (!(width >= span && height >= span))
        return false;
    // The small box: moved by whole pixels so that its corner pixel is (1, 1), and narrowed by the
    // whole pixels of the middle it repeats. Subtracting whole numbers keeps every fraction exact.
    const double left = std::floor(box.x0) - 1, top = std::floor(box.y0) - 1;
    const int repeat_x = std::max(0, int(std::floor(width)) - span);
    const int repeat_y = std::max(0, int(std::floor(height)) - span);
    const mask_key key{box.x0 - left, box.y0 - top, box.x1 - left - repeat_x, box.y1 - top - repeat_y,
                       radius};
    const coverage_mask& mask = mask_for(key);
    if (mask.coverage.empty())
        return false;
    // Columns and rows of the mask before its middle one stay, the middle one is repeated.
    const int middle_x = mask.width / 2, middle_y = mask.height / 2;
    const int ox = int(left), oy = int(top);
    const pixel_rect area{std::max({clip.x0, 0, ox}), std::max({clip.y0, 0, oy}),
                          std::min({clip.x1, target.width, ox + mask.width + repeat_x}),
                          std::min({clip.y1, target.height, oy + mask.height + repeat_y})};
    if (area.empty())
        return true;
    const uint32_t ink = color.value;
    for (int y = area.y0; y < area.y1; ++y) {
        const int my = y - oy;
        const int row = my < middle_y ? my : my <= middle_y + repeat_y ? middle_y : my - repeat_y;
        const uint8_t* coverage = mask.row(row);
        uint32_t* dst = target.pixels + std::ptrdiff_t(y) * target.stride;
        // Before the run, the run with the middle repeated, after it: mask columns by device column.
        const int run_start = ox + mask.run_first[size_t(row)];
        const int run_end = ox + mask.run_last[size_t(row)] + repeat_x + 1;
        const int a0 = std::max(area.x0, ox + mask.ink_first[size_t(row)]), a1 = std::min(area.x1, run_start);
        if (a1 > a0)
            paint_pixels(dst + a0, coverage + (a0 - ox), a1 - a0, ink);
        const int b0 = std::max(area.x0, run_start), b1 = std::min(area.x1, run_end);
        if (b1 > b0)
            paint_span(dst + b0, b1 - b0, ink, coverage[middle_x]);
        const int c0 = std::max(area.x0, run_end);
        const int c1 = std::min(area.x1, ox + mask.ink_end[size_t(row)] + repeat_x);
        if (c1 > c0)
            paint_pixels(dst + c0, coverage + (c0 - ox - repeat_x), c1 - c0, ink);
    }
    return true;
}
