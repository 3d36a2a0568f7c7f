// Rounded boxes from cached masks against cairo filling the same path: every pixel within the
// golden images' tolerance, at fractional positions and sizes, radii, translucent colours, clips
// and boxes cut by the buffer's edges.
#include "render/raster/rounded_box.h"

#include "render/texture/cairo_handles.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Fills boxes with fill_rounded_box and compares them with a cairo fill over the same backdrop.
// Each box_case is drawn twice, once straight into a buffer and once through by_cairo, and
// expect_close judges the two results. A false return means the box was refused, which only the
// random cases may be; the second test lists boxes that must be refused and checks that the buffer
// stays as it was.
constexpr int box_width = 64, box_height = 48;

// straight is an rgba8 word not yet multiplied by its alpha: by_cairo uses it as it is, while
// fill_rounded_box is given the premultiplied pixel.
struct box_case {
    rect box;
    float radius;
    std::uint32_t straight;
    pixel_rect clip;
};

// The colour as a premultiplied pixel, the way the context hands it over.
argb32 premultiplied(std::uint32_t straight) {
    return premultiplied_pixel(rgba8{straight});
}

// Red follows x up to 63 * 4 = 252 and green follows y up to 47 * 5 = 235, so both fit a byte and
// neighbouring pixels differ. A shifted translucent fill therefore shows.
std::vector<std::uint32_t> backdrop() {
    std::vector<std::uint32_t> pixels(std::size_t(box_width) * box_height);
    for (int y = 0; y < box_height; ++y)
        for (int x = 0; x < box_width; ++x)
            pixels[std::size_t(y) * box_width + x] =
                0xFF000000u | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 5) << 8 | 0x40;
    return pixels;
}

std::vector<std::uint32_t> by_cairo(const box_case& c) {
    std::vector<std::uint32_t> pixels = backdrop();
    const cairo_surface_handle surface(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                            CAIRO_FORMAT_ARGB32, box_width, box_height, box_width * 4));
    const cairo_canvas_handle canvas(cairo_create(surface.get()));
    cairo_rectangle(canvas.get(), c.clip.x0, c.clip.y0, c.clip.x1 - c.clip.x0, c.clip.y1 - c.clip.y0);
    // cairo_clip also clears the current path; otherwise the clip rectangle would be filled along
    // with the box.
    cairo_clip(canvas.get());
    const rgba8 colour{c.straight};
    cairo_set_source_rgba(canvas.get(), colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0,
                          colour.alpha() / 255.0);
    const float radii[4] = {c.radius, c.radius, c.radius, c.radius};
    rounded_rect_path(canvas.get(), c.box, radii);
    cairo_fill(canvas.get());
    // Cairo may hold drawing back, so the surface is flushed before its pixels are read directly.
    cairo_surface_flush(surface.get());
    return pixels;
}

void expect_close(const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& theirs,
                  const std::string& label) {
    int off = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = int((ours[i] >> shift) & 0xFF) - int((theirs[i] >> shift) & 0xFF);
            if (std::abs(d) > 3) {
                if (++off <= 3)
                    ADD_FAILURE() << label << ": pixel " << i % box_width << "," << i / box_width << " is "
                                  << std::hex << ours[i] << ", cairo " << theirs[i];
                // One bad channel is enough, so off counts pixels, not channels. Only the first
                // three are described; the total is reported at the end.
                break;
            }
        }
    EXPECT_EQ(off, 0) << label;
}

TEST(rounded_box, fills_like_cairo_at_any_offset_radius_and_clip) {
    const pixel_rect whole{0, 0, box_width, box_height};
    std::vector<box_case> cases = {
        {{4, 4, 40, 30}, 3, 0xFF3A3430u, whole},
        {{4.5, 3.25, 40.75, 30.6}, 5.5f, 0xFF2050F0u, whole},
        {{-6.3, -5.1, 30.2, 20.9}, 8, 0xC0FFFFFFu, whole},
        {{30.4, 20.2, 70.1, 60.7}, 2.5f, 0x80FF0000u, whole},
        {{2.2, 2.2, 60.3, 44.9}, 12, 0xFF00FF00u, {10, 5, 50, 40}},
        // As small as the path takes: corners meet the repeated middle.
        {{10.6, 10.6, 20.6, 20.6}, 3, 0xFF000000u, whole},
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(-4, 40), size(8, 40), radius(0.5, 9);
    for (int i = 0; i < 40; ++i) {
        const double x = position(random), y = position(random);
        // Heights run from 8 * 0.6 + 6 = 10.8 to 40 * 0.6 + 6 = 30. The braces fix the order of
        // the two size draws, so the seed gives each box the same numbers.
        cases.push_back({{x, y, x + size(random), y + size(random) * 0.6 + 6},
                         float(radius(random)),
                         i % 3 == 0 ? 0x99336699u : 0xFFC08040u,
                         whole});
    }
    // The number of hand-written rows above. It must follow that list, because cases from this
    // index on are allowed to be refused.
    const std::size_t fixed = 6;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const box_case& c = cases[i];
        std::vector<std::uint32_t> ours = backdrop();
        if (!fill_rounded_box(pixel_access{ours.data(), box_width, box_height, box_width}, c.clip, c.box,
                              c.radius, premultiplied(c.straight))) {
            EXPECT_GE(i, fixed) << "case " << i << " was refused";
            continue;
        }
        // Of 46 cases more than 23 must be drawn. With the six fixed ones that means at least 18
        // random ones, so a routine that refuses nearly all of them fails.
        ++taken;
        expect_close(ours, by_cairo(c), "case " + std::to_string(i));
    }
    // Most random boxes are large enough for the path.
    EXPECT_GT(taken, cases.size() / 2);
}

// The corners need enough middle between them: at radius 3 the test above takes a box 10 wide,
// while one 8 wide is refused here.
TEST(rounded_box, refuses_boxes_it_cannot_repeat) {
    std::vector<std::uint32_t> pixels = backdrop();
    const std::vector<std::uint32_t> before = pixels;
    const pixel_access target{pixels.data(), box_width, box_height, box_width};
    const pixel_rect whole{0, 0, box_width, box_height};
    // Too small for its corners, a radius past the masks kept, a coordinate that is not finite.
    EXPECT_FALSE(fill_rounded_box(target, whole, {4, 4, 12, 30}, 3, premultiplied(0xFF000000u)));
    EXPECT_FALSE(fill_rounded_box(target, whole, {0, 0, 200, 200}, 40, premultiplied(0xFF000000u)));
    EXPECT_FALSE(fill_rounded_box(target, whole, {0, 0, NAN, 30}, 3, premultiplied(0xFF000000u)));
    EXPECT_FALSE(fill_rounded_box(target, whole, {4, 4, 40, 30}, -1, premultiplied(0xFF000000u)));
    EXPECT_EQ(pixels, before);
    // A box wholly outside the clip is done, touching nothing.
    EXPECT_TRUE(fill_rounded_box(target, {0, 0, 10, 10}, {20, 20, 50, 40}, 3, premultiplied(0xFF000000u)));
    EXPECT_EQ(pixels, before);
}

} // namespace
