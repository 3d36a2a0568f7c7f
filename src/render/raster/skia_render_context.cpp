// The CPU render context over cairo, with direct pixel paths for fills, glyphs and polylines.
#include "render/raster/skia_render_context.h"

#include "core/base/log.h"
#include "platform/font/font_lookup.h"
#include "platform/loop/frame_stats.h"
#include "platform/pixel_snap.h"
#include "platform/px_appearance.h"
#include "platform/px_paint_hooks.h"
#include "render/raster/glyph_cache.h"
#include "render/raster/pixel_routines.h"
#include "render/raster/rounded_box.h"
#include "render/texture/texture_cache.h"
#include "render/texture/window_icon_texture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// cairo takes straight colour components from 0 to 1 and premultiplies them itself, so the
// channels go in without the alpha applied.
void set_source(cairo_t* cr, rgba8 c) {
    cairo_set_source_rgba(cr, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}

void set_source(cairo_t* cr, argb_color c) {
    cairo_set_source_rgba(cr, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.alpha() / 255.0);
}

void set_antialias(cairo_t* cr, bool on) {
    cairo_set_antialias(cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

// Nearest with halves going down: a whole value stays.
double round_half_down(double v) {
    if (v == std::floor(v))
        return v;
    return std::round(v - 0x1p-52);
}

rect_style solid_style(rgba8 color) {
    rect_style style;
    style.color = color;
    return style;
}

bool any_radius(const float* radii) {
    return radii[0] != 0 || radii[1] != 0 || radii[2] != 0 || radii[3] != 0;
}

// The border path: the rectangle inset by half the width, corners rounded by radius minus half width.
void border_path(cairo_t* cr, rect r, const float* radii, double width, double m = 0, double o = 0) {
    // A stroke spreads evenly to both sides of its path. Insetting by half the width puts its
    // outer edge on the rectangle: with width 4, a box from 10 to 50 gets its path at 12 and 48,
    // and the stroke covers 10 to 14 and 46 to 50.
    const double h = width / 2;
    r = {r.x0 + h, r.y0 + h, r.x1 - h, r.y1 - h};
    // A box no wider than its border leaves a path with no extent, or one turned inside out. A
    // positive m then moves the right edge right, a negative one moves the left edge left; o does
    // the same for the bottom and top. With the default 0 nothing moves.
    if (r.x1 - r.x0 <= 0) {
        if (m > 0)
            r.x1 += m;
        else
            r.x0 += m;
    }
    if (r.y1 - r.y0 <= 0) {
        if (o > 0)
            r.y1 += o;
        else
            r.y0 += o;
    }
    // The path runs along the middle of the border, so its radius is smaller than the outer one by
    // h: radius 8 with width 4 gives 6. A radius below h becomes a square corner instead of a
    // negative arc.
    float inner[4] = {0, 0, 0, 0};
    if (any_radius(radii))
        for (int i = 0; i < 4; ++i)
            inner[i] = std::max(0.0f, float(radii[i] - h));
    rounded_rect_path(cr, r, inner);
}

// A stipple cairo would refuse (a negative, infinite or NaN length, or nothing but zeros) puts the
// canvas into an error state; such a line is drawn solid instead.
bool usable_stipple(const double* dashes) {
    for (int i = 0; i < 2; ++i)
        if (!std::isfinite(dashes[i]) || dashes[i] < 0)
            return false;
    // One zero length is allowed as long as the other is positive.
    return dashes[0] + dashes[1] > 0;
}

// Dash lengths are multiples of the line width: 3 on and 2 off at width 2 give dashes of 6 and
// gaps of 4 pixels. The dash stays set on the canvas, so callers clear it after their stroke.
void set_stipple(cairo_t* cr, const line_style& style, double width, double phase) {
    const double dashes[2] = {style.stipple_on * width, style.stipple_off * width};
    if (style.kind == line_kind::stippled && usable_stipple(dashes))
        cairo_set_dash(cr, dashes, 2, std::isfinite(phase) ? phase : 0);
}

// The colour in the pixel word's byte order with straight alpha (an argb32 would be premultiplied).
// Polylines overwrite their pixels without blending, so they write the colour as given.
std::uint32_t straight_alpha_pixel_word(rgba8 c) {
    // Alpha and green keep their places while red and blue swap: 0x80FF4010, with blue FF and red
    // 10, becomes 0x801040FF.
    return (c.value & 0xFF00FF00u) | (c.red() << 16) | c.blue();
}

} // namespace

skia_render_context::skia_render_context(texture_cache* textures, const pixel_access& target, pixel_rect clip,
                                         std::int32_t rendering_params_index, double device_scale)
    : textures_(textures), target_(target), state_(device_scale, clip),
      rendering_params_index_(rendering_params_index) {
    // The surface draws straight into the target's memory, without a copy, so that memory must
    // outlive the context. cairo wants the stride in bytes, while pixel_access counts it in
    // pixels.
    device_.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.pixels),
                                                      CAIRO_FORMAT_ARGB32, target.width, target.height,
                                                      target.stride * 4));
    // The canvas needs both device_ and the clip already held in state_, so it is made last.
    reset_canvas();
}

// Used at construction and again after an error. Whatever a new canvas must have beyond cairo's
// defaults belongs here, or it is lost on recovery.
void skia_render_context::reset_canvas() {
    canvas_.reset(cairo_create(device()));
    cairo_set_operator(canvas(), CAIRO_OPERATOR_OVER);
    cairo_set_line_cap(canvas(), CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(canvas(), CAIRO_LINE_JOIN_MITER);
    // Corners sharper than about 29 degrees are cut off instead of running to a point, since the
    // miter length is 1 / sin(angle / 2) times the line width.
    cairo_set_miter_limit(canvas(), 4);
    apply_clip();
}

// Checks the canvas when a drawing call ends, whatever way it returns.
struct skia_render_context::canvas_guard {
    skia_render_context& context;
    // The guard is the first local of a drawing method, so it is destroyed last, after the
    // patterns and surfaces that the method made.
    ~canvas_guard() { context.recover_canvas(); }
};

// A cairo error sticks: once a canvas has failed, it ignores later drawing calls. Without a
// replacement, one bad coordinate would silence the cairo drawing for the rest of the context's
// life.
void skia_render_context::recover_canvas() {
    const cairo_status_t status = cairo_status(canvas());
    if (status == CAIRO_STATUS_SUCCESS)
        return;
    log_printf("Raster canvas: %s; drawing goes on with a fresh canvas\n", cairo_status_to_string(status));
    // A surface in error cannot give a working canvas; the pixel paths still check it on their own.
    if (cairo_surface_status(device()) == CAIRO_STATUS_SUCCESS)
        reset_canvas();
}

// cairo_clip can only shrink the clip, so the old one is dropped first and the whole clip is set
// again from state_. An inverted clip becomes an empty rectangle, which lets nothing through.
void skia_render_context::apply_clip() {
    const pixel_rect c = state_.clip();
    cairo_reset_clip(canvas());
    // cairo_rectangle adds to the current path, so a leftover path would otherwise become part of
    // the clip.
    cairo_new_path(canvas());
    cairo_rectangle(canvas(), c.x0, c.y0, std::max(0, c.x1 - c.x0), std::max(0, c.y1 - c.y0));
    cairo_clip(canvas());
}

void skia_render_context::clip_rect(rect r) {
    const canvas_guard guard{*this};
    state_.clip_rect(r);
    apply_clip();
}

// The stack of saved clips lives in state_ and not in cairo, so it survives a canvas being
// replaced between save and restore.
void skia_render_context::restore() {
    const canvas_guard guard{*this};
    if (state_.restore())
        apply_clip();
}

// Gives the buffer to the paths that write pixels without cairo. On false, fills fall back to
// cairo, while glyphs and polylines draw nothing.
bool skia_render_context::access_pixels(pixel_access& out) {
    if (!target_.pixels || cairo_surface_status(device()) != CAIRO_STATUS_SUCCESS)
        return false;
    // The stride goes back from bytes to pixels, because users of the result index it as y *
    // stride + x.
    out = {reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(device())),
           cairo_image_surface_get_width(device()), cairo_image_surface_get_height(device()),
           cairo_image_surface_get_stride(device()) / 4};
    return out.pixels != nullptr;
}

// Runs the function at once with this context and hands back its result. The first word is
// ignored.
std::uintptr_t skia_render_context::invoke(std::uintptr_t, std::uintptr_t a, std::uintptr_t b,
                                           std::uintptr_t c, std::uintptr_t d,
                                           px_render_invoke_function function) {
    return function(this, a, b, c, d);
}

// The caller's rectangle is converted to pixels in place, so passing the same one twice would
// transform it twice. Textures go to draw_image, opaque fills with whole-pixel edges are written
// directly, and the rest goes through cairo.
void skia_render_context::draw_rect(rect* r, const rect_style& style) {
    const canvas_guard guard{*this};
    *r = state_.to_pixels(*r);
    if (style.texture != 0) {
        draw_image(*r, style);
        return;
    }
    const pixel_rect clip = state_.clip();
    // The rounded values serve only to test whether the edges already lie on whole pixels; an edge
    // that does not sends the rectangle to cairo with its original coordinates.
    const double x0 = round_half_down(r->x0), y0 = round_half_down(r->y0);
    const double x1 = std::round(r->x1), y1 = std::round(r->y1);
    pixel_access pixels;
    // Overwriting equals blending only for an opaque colour, and whole edges mean that no pixel is
    // partly covered.
    if (style.color.alpha() == 255 && x0 == r->x0 && y0 == r->y0 && x1 == r->x1 && y1 == r->y1 &&
        access_pixels(pixels)) {
        // Converting a double outside the 32-bit range to an integer is undefined, so the edges
        // are held within two billion first.
        const pixel_rect whole{
            std::int32_t(std::clamp(x0, -2e9, 2e9)), std::int32_t(std::clamp(y0, -2e9, 2e9)),
            std::int32_t(std::clamp(x1, -2e9, 2e9)), std::int32_t(std::clamp(y1, -2e9, 2e9))};
        // fill_pixels is given no buffer height and cannot check bounds itself, so the area is cut
        // to the buffer as well as to the clip.
        const pixel_rect area = intersect_pixel_rects(intersect_pixel_rects(whole, clip),
                                                      pixel_rect{0, 0, pixels.width, pixels.height});
        if (!area.empty())
            fill_pixels(pixels.pixels, pixels.stride, area.x0, area.y0, premultiplied_pixel(style.color),
                        area.x1 - area.x0, area.y1 - area.y0);
        return;
    }
    // cairo holds coordinates in fixed point with a limited range. Cutting the rectangle to the
    // clip beforehand keeps very large ones within it.
    const double cx0 = std::max(r->x0, double(clip.x0)), cy0 = std::max(r->y0, double(clip.y0));
    const double cx1 = std::min(r->x1, double(clip.x1)), cy1 = std::min(r->y1, double(clip.y1));
    if (cx1 <= cx0 || cy1 <= cy0)
        return;
    cairo_new_path(canvas());
    // Without antialiasing a pixel is either filled or left alone, so two translucent rectangles
    // sharing a fractional edge show no seam there.
    set_antialias(canvas(), false);
    set_source(canvas(), style.color);
    cairo_rectangle(canvas(), cx0, cy0, cx1 - cx0, cy1 - cy0);
    cairo_fill(canvas());
}

// Expects r in pixels already, as draw_rect passes it, and leaves the canvas check to the guard of
// its caller.
void skia_render_context::draw_image(const rect& r, const rect_style& style) {
    if (!textures_ || style.texture == -1)
        return;
    const std::uint32_t id = std::uint32_t(style.texture);
    const int variant = textures_->choose_variant(id, state_.scale().x * ui_scale);
    cairo_surface_t* image = textures_->bitmap(id, variant);
    if (!image)
        return;
    // Source coordinates are given for variant 0, and variant n is n + 1 times as large: a source
    // from 8 to 24 is read from 16 to 48 in variant 1.
    const double k = variant + 1;
    const double sx0 = style.source_min.x * k, sy0 = style.source_min.y * k;
    const double sx1 = style.source_max.x * k, sy1 = style.source_max.y * k;
    // White leaves the image as it is, so only other colours ask for a tinted bitmap. Alpha is
    // forced to opaque there and applied as opacity below, so one tint at several opacities
    // requests the same bitmap. If there is no tinted bitmap, the plain image is drawn.
    if ((style.color.value & 0xFFFFFF) != 0xFFFFFF) {
        const rgba8 opaque_tint{style.color.value | 0xFF000000u};
        if (cairo_surface_t* tinted = textures_->tinted_bitmap(id, variant, opaque_tint))
            image = tinted;
    }
    const double opacity = style.color.alpha() / 255.0;
    const double dw = r.x1 - r.x0, dh = r.y1 - r.y0;
    // The sub-surface and the scale below need positive sizes, so empty or inverted rectangles
    // draw nothing.
    if (dw <= 0 || dh <= 0 || sx1 <= sx0 || sy1 <= sy0)
        return;
    // The clip and source set below are undone by the matching cairo_restore. The current path is
    // not part of the saved state, which is why it is cleared separately.
    cairo_save(canvas());
    cairo_new_path(canvas());
    {
        // Sampling stays inside the source rectangle: drawing reads one sub-surface of the image.
        const cairo_surface_handle source(
            cairo_surface_create_for_rectangle(image, sx0, sy0, sx1 - sx0, sy1 - sy0));
        // cairo counts references: the pattern keeps the sub-surface alive and the canvas keeps
        // the pattern, so both handles may be released at the end of this block.
        const cairo_pattern_handle pattern(cairo_pattern_create_for_surface(source.get()));
        cairo_matrix_t matrix;
        if (style.repeat) {
            set_antialias(canvas(), false);
            // One tile of the source rectangle at its own pixel size, anchored at the destination's corner.
            cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_NEAREST);
            // A pattern matrix maps from the canvas to the image, hence the minus signs: the point
            // (r.x0, r.y0) reads image position (0, 0).
            cairo_matrix_init_translate(&matrix, -r.x0, -r.y0);
        } else {
            set_antialias(canvas(), true);
            // The edge pixels extend outward.
            cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_BILINEAR);
            // The scale is source over destination, and the translation applies to a point first.
            // For a source 50 wide drawn from 100 to 200, x = 150 reads (150 - 100) * 0.5 = 25.
            cairo_matrix_init_scale(&matrix, (sx1 - sx0) / dw, (sy1 - sy0) / dh);
            cairo_matrix_translate(&matrix, -r.x0, -r.y0);
        }
        cairo_pattern_set_matrix(pattern.get(), &matrix);
        cairo_set_source(canvas(), pattern.get());
        cairo_rectangle(canvas(), r.x0, r.y0, dw, dh);
        // The rectangle becomes a clip and is painted, instead of filled, because cairo's opacity
        // argument exists for painting only.
        cairo_clip(canvas());
        cairo_paint_with_alpha(canvas(), opacity);
    }
    cairo_restore(canvas());
}

// Besides r, the radii and the border widths are scaled to pixels in the caller's own arrays, so
// these must be set afresh before another call.
void skia_render_context::draw_rounded_rect(rect* r, rgba8 fill, float* radii, border_style* border) {
    const canvas_guard guard{*this};
    *r = state_.to_pixels(*r);
    const double sx = state_.scale().x;
    // A null border is no border, as on every other context.
    for (int i = 0; i < 4; ++i) {
        radii[i] = float(radii[i] * sx);
        if (border)
            border->widths[i] = float(border->widths[i] * sx);
    }
    pixel_access pixels;
    const bool one_radius =
        radii[0] > 0 && radii[1] == radii[0] && radii[2] == radii[0] && radii[3] == radii[0];
    // If the buffer is not reachable or fill_rounded_box declines the box, the condition fails
    // before anything is drawn and the cairo branch below fills the same shape.
    if (fill.alpha() != 0 && one_radius && access_pixels(pixels) &&
        fill_rounded_box(pixels, state_.clip(), *r, radii[0], premultiplied_pixel(fill))) {
        // Filled from cached corner masks.
    } else if (fill.alpha() != 0) {
        set_antialias(canvas(), true);
        set_source(canvas(), fill);
        if (any_radius(radii)) {
            rounded_rect_path(canvas(), *r, radii);
        } else {
            cairo_new_path(canvas());
            cairo_rectangle(canvas(), r->x0, r->y0, r->x1 - r->x0, r->y1 - r->y0);
        }
        cairo_fill(canvas());
    }
    // The border comes after the fill, so a translucent border shows the fill beneath it.
    if (!border)
        return;
    const rect borders{float(r->x0), float(r->y0), float(r->x1), float(r->y1)};
    draw_borders(borders, radii, *border);
}

// Sides are numbered 0 top, 1 right, 2 bottom, 3 left. Thin square borders are drawn as single
// lines, four equal sides as one closed stroke, and everything else as clipped runs of sides.
// Widths and radii are already in pixels here.
void skia_render_context::draw_borders(const rect& r, const float* radii, const border_style& b) {
    bool visible[4];
    bool any_visible = false;
    for (int i = 0; i < 4; ++i) {
        visible[i] = b.widths[i] > 0 && b.colors[i].alpha() != 0;
        any_visible |= visible[i];
    }
    if (!any_visible)
        return;
    // Uniform means that all positive widths agree and all visible sides share colour and tag. A
    // side of width 0 does not spoil it, but a transparent side of another width does.
    bool uniform = true;
    float width = -1;
    int first_visible = -1;
    for (int i = 0; i < 4; ++i) {
        if (b.widths[i] > 0) {
            if (width < 0)
                width = b.widths[i];
            else if (b.widths[i] != width)
                uniform = false;
        }
        if (visible[i]) {
            if (first_visible < 0)
                first_visible = i;
            else if (b.colors[i] != b.colors[first_visible] || b.side_tags[i] != b.side_tags[first_visible])
                uniform = false;
        }
    }
    cairo_t* cr = canvas();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    const bool rounded = any_radius(radii);
    if (uniform && b.widths[0] == 1 && !rounded) {
        set_source(cr, b.colors[0]);
        cairo_set_line_width(cr, 1);
        // Lines run half a pixel inside the edge, so that a stroke of width 1 fills exactly one
        // row or column: with the edge at 10, the line at 10.5 covers 10 to 11.
        auto line = [cr](double ax, double ay, double bx, double by) {
            cairo_new_path(cr);
            cairo_move_to(cr, ax, ay);
            cairo_line_to(cr, bx, by);
            cairo_stroke(cr);
        };
        // Each corner pixel belongs to one side only, or a translucent colour would be darker
        // there. With four visible sides on a 10 by 10 box, each line is 9 long, 36 pixels in all.
        if (visible[0])
            line(r.x0 + (visible[3] ? 1 : 0), r.y0 + 0.5, r.x1, r.y0 + 0.5);
        if (visible[1])
            line(r.x1 - 0.5, r.y0 + (visible[0] ? 1 : 0), r.x1 - 0.5, r.y1);
        if (visible[2])
            line(r.x1 - (visible[1] ? 1 : 0), r.y1 - 0.5, r.x0, r.y1 - 0.5);
        if (visible[3])
            line(r.x0 + 0.5, r.y1 - 1, r.x0 + 0.5, r.y0);
        return;
    }
    // One closed stroke gives proper corner joins and blends a translucent colour once.
    if (uniform && visible[0] && visible[1] && visible[2] && visible[3]) {
        set_source(cr, b.colors[0]);
        cairo_set_line_width(cr, b.widths[0]);
        border_path(cr, r, radii, b.widths[0]);
        cairo_stroke(cr);
        return;
    }

    // Sides of differing width or colour: runs of equal sides, each clipped to its own wedge.
    auto joins = [&](int first, int side) {
        // Tests only the second side for visibility, so callers must first make sure that the
        // first one is visible.
        return visible[side] && b.widths[side] == b.widths[first] && b.colors[side] == b.colors[first];
    };
    const vec2 outer[4] = {{r.x0, r.y0}, {r.x1, r.y0}, {r.x1, r.y1}, {r.x0, r.y1}};
    // Where the inner edges of neighbouring sides meet. The line from an outer corner to its inner
    // corner divides the two sides, also when their widths differ.
    const vec2 inner[4] = {{r.x0 + b.widths[3], r.y0 + b.widths[0]},
                           {r.x1 - b.widths[1], r.y0 + b.widths[0]},
                           {r.x1 - b.widths[1], r.y1 - b.widths[2]},
                           {r.x0 + b.widths[3], r.y1 - b.widths[2]}};
    auto extent = [&](int corner) {
        // Corner c sits between side c - 1 and side c (corner 0 is top-left).
        const double e =
            std::max({double(radii[corner]), double(b.widths[corner]), double(b.widths[(corner + 3) % 4])});
        const double dx = corner == 0 || corner == 3 ? e : -e;
        const double dy = corner < 2 ? e : -e;
        return vec2{outer[corner].x + dx, outer[corner].y + dy};
    };
    // A quarter pixel toward the inside of the box, indexed by side. It widens a wedge next to a
    // visible neighbour, so the two overlap slightly; antialiased edges that merely touch would
    // let the background through along the diagonal.
    const vec2 inward[4] = {{0, 0.25}, {-0.25, 0}, {0, -0.25}, {0.25, 0}};
    bool drawn[4] = {false, false, false, false};
    // Draws length sides clockwise from start. Start 3 with length 2 is left and top: end is (3 +
    // 2 - 1) % 4 = 0, and the wedge follows outer corners 3, 0 and 1.
    auto draw_run = [&](int start, int length, double m, double o) {
        const int end = (start + length - 1) % 4;
        const int start_corner = start, end_corner = (end + 1) % 4;
        const bool start_neighbour = visible[(start + 3) % 4], end_neighbour = visible[(end + 1) % 4];
        cairo_save(cr);
        cairo_new_path(cr);
        const vec2 se = extent(start_corner);
        cairo_move_to(cr, se.x, se.y);
        cairo_line_to(cr, inner[start_corner].x, inner[start_corner].y);
        if (start_neighbour)
            cairo_line_to(cr, inner[start_corner].x + inward[start].x,
                          inner[start_corner].y + inward[start].y);
        for (int k = 0; k <= length; ++k) {
            const vec2 p = outer[(start + k) % 4];
            cairo_line_to(cr, p.x, p.y);
        }
        if (end_neighbour)
            cairo_line_to(cr, inner[end_corner].x + inward[end].x, inner[end_corner].y + inward[end].y);
        cairo_line_to(cr, inner[end_corner].x, inner[end_corner].y);
        const vec2 ee = extent(end_corner);
        cairo_line_to(cr, ee.x, ee.y);
        cairo_close_path(cr);
        cairo_clip(cr);
        set_source(cr, b.colors[start]);
        cairo_set_line_width(cr, b.widths[start]);
        // The complete border is stroked and the wedge clip lets only this run through, so rounded
        // corners keep the shape of a full border.
        border_path(cr, r, radii, b.widths[start], m, o);
        cairo_stroke(cr);
        cairo_restore(cr);
        // Later checks skip these sides; painting one twice would darken a translucent colour.
        for (int k = 0; k < length; ++k)
            drawn[(start + k) % 4] = true;
    };
    enum { top, right, bottom, left };
    // The run containing the top is settled first and may begin before it: if left, top and right
    // match, it starts at left with length 3.
    if (visible[top]) {
        if (joins(top, right)) {
            if (joins(top, bottom))
                draw_run(top, 3, 0, 0);
            else if (joins(top, left))
                draw_run(left, 3, 0, 0);
            else
                draw_run(top, 2, -1, 1);
        } else if (joins(top, left) && joins(top, bottom)) {
            draw_run(bottom, 3, 0, 0);
        } else if (joins(top, left)) {
            draw_run(left, 2, 1, 1);
        } else {
            draw_run(top, 1, 1, 1);
        }
    }
    // A right side equal to a visible top was already drawn with it, so only the sides after it
    // are left to join.
    if (visible[right] && !drawn[right]) {
        if (joins(right, bottom) && joins(right, left))
            draw_run(right, 3, 0, 0);
        else if (joins(right, bottom))
            draw_run(right, 2, -1, -1);
        else
            draw_run(right, 1, -1, 1);
    }
    if (visible[bottom] && !drawn[bottom]) {
        if (joins(bottom, left) && !drawn[left])
            draw_run(bottom, 2, 1, -1);
        else
            draw_run(bottom, 1, 1, -1);
    }
    if (visible[left] && !drawn[left])
        draw_run(left, 1, 1, 1);
    apply_clip();
}

// Works in the caller's units and leaves r unchanged, because draw_rect overwrites what it is
// given. The front colour covers everything first, then the back colour goes on cells with an even
// row plus column, starting at the top-left.
void skia_render_context::draw_checkerboard(rect* r, rgba8 front, rgba8 back, float cell_size) {
    const rect whole = *r;
    rect copy = whole;
    draw_rect(&copy, solid_style(front));
    // A step of zero or less would keep the loops below from ending.
    if (cell_size <= 0)
        return;
    int row = 0;
    for (double y = whole.y0; y < whole.y1; y += cell_size, ++row) {
        int column = 0;
        for (double x = whole.x0; x < whole.x1; x += cell_size, ++column) {
            if ((row + column) % 2 != 0)
                continue;
            // Cells at the far edges are cut to the rectangle: a width of 25 with cells of 10 ends
            // in one 5 wide.
            rect cell{x, y, std::min(x + cell_size, whole.x1), std::min(y + cell_size, whole.y1)};
            draw_rect(&cell, solid_style(back));
        }
    }
}

// Glyphs are written into the pixel buffer without cairo, so the clip is passed along explicitly
// and no canvas guard is needed. The vertical scale alone decides between the two glyph caches.
void skia_render_context::draw_glyphs(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                      bool suppress_color_glyphs) {
    pixel_access pixels;
    if (!font || !font->font || !run || !access_pixels(pixels))
        return;
    const vec2 p = state_.to_pixels(origin);
    const double t = state_.scale().y;
    if (t >= 1) {
        raster_glyph_cache& cache = raster_glyph_cache_for(*font, t);
        cache.draw_run(run, color, p.x, p.y, state_.clip(), pixels, rendering_params_index_,
                       suppress_color_glyphs);
        return;
    }
    // The scaled line height in whole pixels, kept between 2 and 6: a height of 16 gives 4 at
    // scale 0.25, and at 0.75 the 12 is reduced to 6.
    const int line = std::clamp(int(std::floor(font->font->metrics().line_height * t)), 2, 6);
    tiny_glyph_cache_for(*font).draw_run(run, color, p.x, p.y, t, state_.clip(), line, pixels);
}

// Copies the background of the fade band, draws the text over it, then blends the copy back with
// rising alpha, so the text fades into whatever lay behind it.
void skia_render_context::draw_glyphs_faded(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                            bool suppress_color_glyphs, float fade_start, float fade_end) {
    const double sy = state_.scale().y;
    // The limit of 64 matches the size of ramp below and must change together with it.
    int w = std::min(64, int(std::round(fade_end - fade_start) * sy));
    int band_h = run ? int(std::round(run->height) * sy) : 0;
    const vec2 corner = state_.to_pixels(vec2{origin.x + fade_start, origin.y});
    int left = int(corner.x), top = int(corner.y);
    pixel_access pixels;
    const bool addressable = access_pixels(pixels);
    // Draws the text with the clip ending at the right of the band; save and restore keep that
    // clip from affecting later drawing.
    auto plain = [&](int band_left, int band_width) {
        save(false);
        pixel_rect clip = state_.clip();
        clip.x1 = std::min(clip.x1, band_left + band_width);
        // Narrowing x1 only: the transform of the stack stays as it is.
        const vec2 s = state_.scale(), tr = state_.translation();
        // clip_rect applies the current transform, so the pixel edges are first taken back to the
        // caller's units.
        clip_rect(rect{(clip.x0 - tr.x) / s.x, (clip.y0 - tr.y) / s.y, (clip.x1 - 1e-7 - tr.x) / s.x,
                       (clip.y1 - tr.y) / s.y});
        draw_glyphs(font, origin, color, run, suppress_color_glyphs);
        restore();
    };
    if (w <= 0 || !addressable) {
        plain(left, w);
        return;
    }
    // The part of the band left of the buffer is dropped: left -10 with width 30 becomes left 0
    // with width 20. Together with the limits below, this keeps the reads and writes inside the
    // buffer.
    if (left < 0)
        w += left, left = 0;
    if (top < 0)
        band_h += top, top = 0;
    w = std::min(w, pixels.width - left);
    band_h = std::min(band_h, pixels.height - top);
    if (w <= 0 || band_h <= 0) {
        plain(left, std::max(w, 0));
        return;
    }
    std::uint8_t ramp[64];
    for (int i = 0; i < w; ++i) {
        // The curve f * f * (3 - 2 * f) starts and ends gently. Alpha begins at 96 and rises
        // toward 255: for w = 4, column 2 has f = 0.5 and gets 96 + 79.5, cut to 175.
        const double f = double(i) / w;
        ramp[i] = std::uint8_t(std::clamp(int(96 + 159 * f * f * (3 - 2 * f)), 0, 255));
    }
    std::vector<std::uint32_t> overlay(std::size_t(w) * band_h);
    for (int y = 0; y < band_h; ++y)
        for (int x = 0; x < w; ++x) {
            // The background must be read before the text is drawn, or the overlay would contain
            // the text it is meant to hide.
            const std::uint32_t p = pixels.pixels[std::ptrdiff_t(top + y) * pixels.stride + left + x];
            const std::uint32_t a = ramp[x];
            // Colours are multiplied by the ramp alpha because blend_pixels_over expects
            // premultiplied pixels; a channel of 200 at alpha 96 becomes 75. The background's own
            // alpha is not used.
            overlay[std::size_t(y) * w + x] = a << 24 | (((p >> 16) & 0xFF) * a / 255) << 16 |
                                              (((p >> 8) & 0xFF) * a / 255) << 8 | ((p & 0xFF) * a / 255);
        }
    plain(left, w);
    blend_pixels_over(pixels.pixels, pixels.stride, left, top, overlay.data(), w, 0, 0, w, band_h);
}

// The vertical limits are as wide as a double allows, so only clip_start and clip_end restrict the
// text.
void skia_render_context::draw_glyphs_clipped(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                              bool suppress_color_glyphs, float clip_start, float clip_end) {
    save(false);
    const double big = std::numeric_limits<double>::max();
    clip_rect(rect{clip_start, -big, clip_end, big});
    draw_glyphs(font, origin, color, run, suppress_color_glyphs);
    restore();
}

// Straight and stippled lines leave both end points converted to pixels, while a squiggle leaves
// them as given.
void skia_render_context::draw_line(vec2* p0, vec2* p1, const line_style& style) {
    const canvas_guard guard{*this};
    if (style.kind == line_kind::squiggle) {
        // The squiggle moves e across and e up or down per step, which gives the diagonals
        // draw_polyline accepts. Width 3 makes e = 2 and points at y - 1, y + 1, y - 1, each 2
        // apart in x.
        const double e = style.width - 1;
        vec2 points[1024];
        std::uint32_t n = 0;
        double x = p0->x;
        bool up = true;
        while (true) {
            points[n++] = {x, p0->y + (up ? -e / 2 : e / 2)};
            up = !up;
            if (!(x + e < p1->x))
                break;
            // The array is full, so the last point is replaced by one at the line's end, level
            // with the point before it. This also ends the loop when e is not positive and x gets
            // no closer to the end.
            if (n == 1024) {
                points[1023] = {p1->x, points[1022].y};
                break;
            }
            x += e;
        }
        draw_polyline(points, n, style.color, 1.0f);
        return;
    }
    // Taken before the conversion below overwrites p0, so it is in the caller's units.
    const double phase = p0->y;
    *p0 = state_.to_pixels(*p0);
    *p1 = state_.to_pixels(*p1);
    // Widths are whole pixels and at least 1: width 1 at scale 1.5 rounds to 2, and 0.25 at scale
    // 1 rounds to 0 and is drawn as 1.
    const double width = std::round(state_.scale().x * style.width);
    cairo_t* cr = canvas();
    set_antialias(cr, style.antialias);
    set_source(cr, style.color);
    cairo_set_line_width(cr, width > 0 ? width : 1.0);
    set_stipple(cr, style, width > 0 ? width : 1.0, phase);
    cairo_new_path(cr);
    cairo_move_to(cr, p0->x, p0->y);
    cairo_line_to(cr, p1->x, p1->y);
    cairo_stroke(cr);
    // The canvas is shared, and strokes such as borders do not set a dash of their own.
    cairo_set_dash(cr, nullptr, 0, 0);
}

// All four points are left in pixels for the caller, and the stipple phase is the converted y of
// p0. Curves are antialiased whatever the style says.
void skia_render_context::draw_bezier(vec2* p0, vec2* p1, vec2* p2, vec2* p3, const line_style& style) {
    const canvas_guard guard{*this};
    *p0 = state_.to_pixels(*p0), *p1 = state_.to_pixels(*p1);
    *p2 = state_.to_pixels(*p2), *p3 = state_.to_pixels(*p3);
    const double width = std::round(state_.scale().x * style.width);
    cairo_t* cr = canvas();
    set_antialias(cr, true);
    set_source(cr, style.color);
    const double w = width > 0 ? width : 1.0;
    cairo_set_line_width(cr, w);
    set_stipple(cr, style, w, p0->y);
    cairo_new_path(cr);
    cairo_move_to(cr, p0->x, p0->y);
    cairo_curve_to(cr, p1->x, p1->y, p2->x, p2->y, p3->x, p3->y);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Writes pixels directly and ignores the last argument; thickness follows the scale alone. Only
// horizontal, vertical and exact 45 degree segments are drawn.
void skia_render_context::draw_polyline(const vec2* points, std::uint32_t count, rgba8 color, float) {
    pixel_access pixels;
    if (count < 2 || !access_pixels(pixels))
        return;
    const pixel_rect clip = intersect_pixel_rects(state_.clip(), {0, 0, pixels.width, pixels.height});
    // Written as it is, alpha straight, over what was there.
    const std::uint32_t value = straight_alpha_pixel_word(color);
    const bool thick = state_.scale().x >= 2;
    // The bounds are checked per pixel, so segments may start or end outside the clip and still
    // show the part within it.
    auto put = [&](long x, long y) {
        if (x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1)
            pixels.pixels[std::ptrdiff_t(y) * pixels.stride + x] = value;
    };
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        const vec2 a = state_.to_pixels(points[i]), b = state_.to_pixels(points[i + 1]);
        // Ends are cut to whole pixels before the direction is tested, which makes the 45 degree
        // check an exact comparison of integers.
        const long ax = long(std::trunc(a.x)), ay = long(std::trunc(a.y));
        const long dx = long(std::trunc(b.x)) - ax, dy = long(std::trunc(b.y)) - ay;
        if ((dx == 0 && dy == 0) || (dx != 0 && dy != 0 && std::labs(dx) != std::labs(dy)))
            continue;
        const long steps = std::max(std::labs(dx), std::labs(dy));
        const long step_x = (dx > 0) - (dx < 0), step_y = (dy > 0) - (dy < 0);
        // The end point is left to the next segment: (10, 5) to (14, 9) takes 4 steps and writes
        // (10, 5) to (13, 8). The very last point of the polyline stays unwritten.
        for (long k = 0; k < steps; ++k) {
            put(ax + k * step_x, ay + k * step_y);
            if (thick)
                put(ax + k * step_x, ay + k * step_y + 1);
        }
    }
}

void skia_render_context::draw_polygon(const vec2* points, std::uint32_t count, rgba8 fill, rgba8 stroke,
                                       float stroke_width, float corner_size, corner_kind corners) {
    // The polygon is first moved inward or outward by half the stroke, then its corners are
    // shaped, and last it is filled and stroked.
    const canvas_guard guard{*this};
    if (count < 3)
        return;
    const double sx = state_.scale().x;
    const double g = stroke_width * sx, h = g / 2;
    // With no stroke, or an opaque one in the fill's colour, a single pass paints both.
    const bool single = g == 0 || (fill == stroke && stroke.alpha() == 255);
    std::vector<vec2> p(count);
    for (std::uint32_t i = 0; i < count; ++i)
        p[i] = state_.to_pixels(points[i]);
    // Every point moves to where its two edges, shifted to their right by h, meet.
    std::vector<vec2> outline;
    // With y pointing down, the right of a clockwise edge is the inside. A clockwise square from 0
    // to 10 with a stroke of 2 gets an outline from 1 to 9, so the stroke stays within the
    // original square.
    for (std::uint32_t i = 0; i < count; ++i) {
        const vec2 prev = p[(i + count - 1) % count], cur = p[i], next = p[(i + 1) % count];
        const double ax = cur.x - prev.x, ay = cur.y - prev.y, bx = next.x - cur.x, by = next.y - cur.y;
        const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
        if (la == 0 || lb == 0)
            continue;
        const vec2 na{-ay / la * h, ax / la * h}, nb{-by / lb * h, bx / lb * h};
        const double cross = ax * by - ay * bx;
        // Nearly parallel edges have no usable meeting point. If the path goes straight on, the
        // point is just shifted; if it turns back on itself, the point is dropped. The threshold
        // is scaled by both lengths, so it limits the angle and not the size.
        if (std::fabs(cross) < 1e-12 * la * lb) {
            if (ax * bx + ay * by < 0)
                continue;
            outline.push_back({cur.x + nb.x, cur.y + nb.y});
            continue;
        }
        // Line A: (prev + na) + s (ax, ay); line B: (cur + nb) + u (bx, by).
        const double qx = (cur.x + nb.x) - (prev.x + na.x), qy = (cur.y + nb.y) - (prev.y + na.y);
        // For (0, 0), (10, 0), (10, 10) with h = 1, q is (9, -1) and cross is 100, so s = 0.9 and
        // the corner moves to (9, 1).
        const double s = (qx * by - qy * bx) / cross;
        outline.push_back({prev.x + na.x + s * ax, prev.y + na.y + s * ay});
    }
    if (outline.size() < 3)
        return;
    cairo_t* cr = canvas();
    cairo_new_path(cr);
    const std::size_t n = outline.size();
    if ((corners == corner_kind::rounded || corners == corner_kind::bevelled) && corner_size > 0) {
        const double radius = corner_size * sx;
        auto cut = [&](vec2 from, vec2 to) {
            const double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
            // On a short edge both cuts meet at the middle instead of crossing: radius 4 on an
            // edge of length 6 cuts 3 from each end.
            if (len < 2 * radius)
                return vec2{from.x + dx / 2, from.y + dy / 2};
            return vec2{from.x + dx / len * radius, from.y + dy / len * radius};
        };
        // The extra round with i equal to n only draws the last edge back to the starting point,
        // then leaves the loop.
        for (std::size_t i = 0; i <= n; ++i) {
            const vec2 v = outline[i % n];
            const vec2 a = cut(v, outline[(i + n - 1) % n]), b = cut(v, outline[(i + 1) % n]);
            if (i == 0)
                cairo_move_to(cr, a.x, a.y);
            else
                cairo_line_to(cr, a.x, a.y);
            if (i == n)
                break;
            // The rounded corner is a quadratic curve with v as its control point. cairo takes
            // cubic curves only, and control points two thirds of the way to v give the same
            // shape.
            if (corners == corner_kind::bevelled)
                cairo_line_to(cr, b.x, b.y);
            else
                cairo_curve_to(cr, a.x + 2.0 / 3 * (v.x - a.x), a.y + 2.0 / 3 * (v.y - a.y),
                               b.x + 2.0 / 3 * (v.x - b.x), b.y + 2.0 / 3 * (v.y - b.y), b.x, b.y);
        }
    } else {
        cairo_move_to(cr, outline[0].x, outline[0].y);
        for (std::size_t i = 1; i < n; ++i)
            cairo_line_to(cr, outline[i].x, outline[i].y);
    }
    cairo_close_path(cr);
    set_antialias(cr, true);
    // Set before the fill, because stroke_and_fill reads the width from the canvas.
    cairo_set_line_width(cr, g);
    // An opaque stroke hides the fill under its inner half, so a plain fill is enough. Under a
    // translucent stroke the fill has to reach the stroke's outer edge, or the stroke would change
    // tone halfway across.
    if (stroke.alpha() == 255 && !single) {
        set_source(cr, fill);
        cairo_fill_preserve(cr);
    } else {
        stroke_and_fill(fill);
    }
    if (!single && g > 0) {
        set_source(cr, stroke);
        cairo_stroke_preserve(cr);
    }
    // The calls above preserve the path, so it is dropped here to keep it out of the next drawing.
    cairo_new_path(cr);
}

// The area inside the path and under its stroke, covered once: a translucent colour is blended a
// single time where the stroke's inner half overlaps the fill.
void skia_render_context::stroke_and_fill(rgba8 color) {
    // Uses the path and line width already on the canvas and leaves the path in place for the
    // caller's own stroke.
    cairo_t* cr = canvas();
    const bool has_stroke = cairo_get_line_width(cr) > 0;
    // The shape is built opaque in a separate layer and the alpha applied once to the whole. At
    // half alpha, separate blending would give the overlap 75 percent coverage instead of 50.
    cairo_push_group(cr);
    cairo_set_source_rgb(cr, color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0);
    cairo_fill_preserve(cr);
    if (has_stroke)
        cairo_stroke_preserve(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, color.alpha() / 255.0);
}

void skia_render_context::draw_linear_gradient(rect* r, vec2* point1, vec2* point2, rgba8 color1,
                                               rgba8 color2) {
    const canvas_guard guard{*this};
    // Gradients span a control's edge; longer ones are not drawn here.
    if (std::hypot(point2->x - point1->x, point2->y - point1->y) > 32)
        return;
    *point1 = state_.to_pixels(*point1);
    *point2 = state_.to_pixels(*point2);
    *r = state_.to_pixels(*r);
    const pixel_rect clip = state_.clip();
    // Only the rectangle is cut to the clip. The gradient points stay where they are, so a partly
    // hidden gradient keeps its colours in place.
    r->x0 = std::max(r->x0, double(clip.x0)), r->y0 = std::max(r->y0, double(clip.y0));
    r->x1 = std::min(r->x1, double(clip.x1)), r->y1 = std::min(r->y1, double(clip.y1));
    if (r->x1 <= r->x0 || r->y1 <= r->y0)
        return;
    cairo_t* cr = canvas();
    // The clip is replaced and not narrowed. This cannot paint outside the current one, because r
    // has just been cut to it.
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    // Edges are cut to whole pixels, so 10.6 to 20.9 paints columns 10 to 19.
    const double x0 = std::trunc(r->x0), y0 = std::trunc(r->y0), x1 = std::trunc(r->x1),
                 y1 = std::trunc(r->y1);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
    cairo_clip(cr);
    {
        const cairo_pattern_handle pattern(
            cairo_pattern_create_linear(point1->x, point1->y, point2->x, point2->y));
        auto stop = [&pattern](double at, rgba8 c) {
            cairo_pattern_add_color_stop_rgba(pattern.get(), at, c.red() / 255.0, c.green() / 255.0,
                                              c.blue() / 255.0, c.alpha() / 255.0);
        };
        stop(0, color1);
        stop(1, color2);
        // Beyond the two points the end colours continue, so the rectangle may be larger than the
        // distance between them.
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
        set_antialias(cr, false);
        cairo_set_source(cr, pattern.get());
        cairo_paint(cr);
    }
    // Puts back the clip that was reset above; without it, later drawing would stay confined to
    // the gradient's rectangle.
    apply_clip();
}

std::unique_ptr<px_render_context> create_offscreen_render_context(std::int32_t texture_id,
                                                                   double rendering_params_index) {
    texture_cache& cache = global_texture_cache();
    const texture_pixels source = cache.pixels(std::uint32_t(texture_id), 0);
    // The context draws into the texture's own pixels at variant 0, so results appear in the
    // cached texture directly and its memory must stay valid while the context is in use.
    const pixel_access target{const_cast<std::uint32_t*>(source.pixels), source.width, source.height,
                              source.row_length};
    return std::make_unique<skia_render_context>(&cache, target,
                                                 pixel_rect{0, 0, source.width, source.height},
                                                 std::int32_t(rendering_params_index), 1.0);
}

namespace {

// Pairs with the new in create_window_context; the pointer carries this function as its deleter.
void destroy_window_context(px_render_context* context) {
    delete context;
}

px_render_context_ptr create_window_context(const px_raster_target& target, const rect& bounds, double scale,
                                            int rendering_params_index) {
    // Bounds are rounded outward so that partly covered pixels stay drawable: 10.2 to 20.3 becomes
    // 10 to 21.
    const pixel_rect clip{std::int32_t(std::floor(bounds.x0)), std::int32_t(std::floor(bounds.y0)),
                          std::int32_t(std::ceil(bounds.x1)), std::int32_t(std::ceil(bounds.y1))};
    return px_render_context_ptr(
        new skia_render_context(&global_texture_cache(),
                                pixel_access{target.pixels, target.width, target.height, target.stride}, clip,
                                rendering_params_index, scale),
        px_render_context_deleter{destroy_window_context});
}

} // namespace

// Nothing is drawn here; the functions are only registered, and window contexts are later created
// through the hook.
void install_raster_renderer() {
    install_glyph_cache_hooks();
    px_paint_hooks hooks;
    hooks.create_raster_context = create_window_context;
    hooks.frame_started = mark_frame_start;
    hooks.frame_finished = log_frame_time;
    px_set_paint_hooks(hooks);
    // Title bars that windows draw themselves show the program's icon from these textures.
    px_set_icon_texture_maker(make_window_icon_texture);
}
