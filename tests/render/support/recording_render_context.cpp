// The recording render context and the state-contract check.
#include "render/support/recording_render_context.h"

#include "platform/font/font_lookup.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace test_support {

namespace {

// Default stream formatting keeps six significant digits and drops trailing zeros: 20.0 logs as
// "20", a float 0.1 widened to double as "0.1", and 1234567 as "1.23457e+06". Values that differ
// only beyond the sixth digit therefore log alike.
std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string point_text(vec2 p) {
    return "(" + number(p.x) + "," + number(p.y) + ")";
}

std::string rect_text(rect r) {
    return "(" + number(r.x0) + "," + number(r.y0) + "," + number(r.x1) + "," + number(r.y1) + ")";
}

// Always gives eight lowercase digits, so 0xFF00 becomes "0000ff00" and words line up between log
// entries. The colour overloads below forward their packed word here.
std::string hex_text(std::uint32_t value) {
    std::ostringstream out;
    out << std::hex << std::setw(8) << std::setfill('0') << value;
    return out.str();
}

std::string hex_text(rgba8 color) {
    return hex_text(color.value);
}

std::string hex_text(argb_color border_color) {
    return hex_text(border_color.value);
}

std::string run_text(const fx_layout* run) {
    if (!run)
        return "glyphs=none";
    std::string text = "glyphs=[";
    for (std::uint32_t i = 0; i < run->count; ++i) {
        const fx_glyph& g = run->glyphs()[i];
        if (i)
            text += " ";
        text += hex_text(g.glyph) + "@" + number(g.x);
    }
    return text + "]";
}

// The arguments every glyph-drawing call records; origin is already in device pixels.
std::string glyphs_text(vec2 origin, rgba8 color, const fx_layout* run, bool suppress_color_glyphs) {
    return point_text(origin) + " color=" + hex_text(color) + " " + run_text(run) +
           (suppress_color_glyphs ? " suppress" : "");
}

} // namespace

// `batching` only decides what supports_batching() answers; the batch brackets are recorded either
// way.
recording_render_context::recording_render_context(double device_scale, pixel_rect clip, bool batching)
    : state_(device_scale, clip), batching_(batching) {}

// Leaves out each call's clip and visibility, which have to be read from calls(). Without
// arguments the separating space is dropped too, so save(false) gives the bare line "save".
std::string recording_render_context::log() const {
    std::string text;
    for (const recorded_call& call : calls_)
        text += call.operation + (call.arguments.empty() ? "" : " " + call.arguments) + "\n";
    return text;
}

// Returns copies in call order, so the result stays usable after clear() or further drawing.
std::vector<recorded_call> recording_render_context::calls_of(const std::string& operation) const {
    std::vector<recorded_call> found;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(found),
                 [&](const recorded_call& call) { return call.operation == operation; });
    return found;
}

// Reads the clip at the moment of recording. Operations that change the state do so before calling
// this, so their entry holds the clip that results from them.
void recording_render_context::record(std::string operation, std::string arguments, bool visible) {
    calls_.push_back({std::move(operation), std::move(arguments), state_.clip(), visible});
}

// Expects device pixels, with the corners in either order. The comparisons are strict, so sharing
// an edge is not enough: against a clip spanning 0 to 10, a rectangle from 10 to 20 is outside,
// while a zero-width one at 5 still counts as touching.
bool recording_render_context::touches_clip(rect pixels) const {
    const pixel_rect clip = state_.clip();
    // The comparisons below can't detect an empty clip: one with x0 = x1 = 5 would still pass for
    // a rectangle from 0 to 10, since 10 > 5 and 0 < 5.
    if (clip.empty())
        return false;
    const double x0 = std::min(pixels.x0, pixels.x1), x1 = std::max(pixels.x0, pixels.x1);
    const double y0 = std::min(pixels.y0, pixels.y1), y1 = std::max(pixels.y0, pixels.y1);
    return x1 > clip.x0 && x0 < clip.x1 && y1 > clip.y0 && y0 < clip.y1;
}

// Writes the pixel rectangle back through `r`, so the caller's object is changed and must not be
// passed again as layout coordinates.
void recording_render_context::draw_rect(rect* r, const rect_style& style) {
    *r = state_.to_pixels(*r);
    // Texture -1 draws nothing, and neither does texture 0 with a fully transparent colour. A
    // positive texture is skipped only when its source range is inverted on either axis; equal
    // corners still count as drawing, and so does a transparent colour.
    const bool draws = style.texture != -1 && !(style.texture == 0 && style.color.alpha() == 0) &&
                       !(style.texture > 0 && (style.source_min.x > style.source_max.x ||
                                               style.source_min.y > style.source_max.y));
    record("draw_rect",
           rect_text(*r) + " color=" + hex_text(style.color) + " texture=" + std::to_string(style.texture) +
               (style.repeat ? " repeat" : "") + " source=" + point_text(style.source_min) + "-" +
               point_text(style.source_max),
           draws && touches_clip(*r));
}

// Converts the rectangle, the radii and the border widths in the caller's own storage, so a second
// call with the same arrays would scale them twice.
void recording_render_context::draw_rounded_rect(rect* r, rgba8 fill, float* radii, border_style* border) {
    *r = state_.to_pixels(*r);
    // One factor serves all radii and border widths, the horizontal scale: under scale (2, 3) a
    // radius of 4 becomes 8.
    const double s = state_.scale().x;
    std::string text = rect_text(*r) + " fill=" + hex_text(fill) + " radii=";
    // Null radii are logged as "0,0,0,0", the same as four explicit zeros.
    for (int i = 0; i < 4; ++i) {
        if (radii)
            radii[i] = static_cast<float>(radii[i] * s);
        text += (i ? "," : "") + number(radii ? radii[i] : 0);
    }
    text += " border=";
    // A null border ends the loop at once and leaves "border=" with nothing after it, unlike a
    // border whose widths are zero.
    for (int i = 0; border && i < 4; ++i) {
        border->widths[i] = static_cast<float>(border->widths[i] * s);
        text += (i ? "," : "") + number(border->widths[i]) + ":" + hex_text(border->colors[i]);
    }
    record("draw_rounded_rect", text, touches_clip(*r));
}

// Only the rectangle is rewritten into pixels; the cell size is logged as passed.
void recording_render_context::draw_checkerboard(rect* r, rgba8 front, rgba8 back, float cell_size) {
    *r = state_.to_pixels(*r);
    record("draw_checkerboard",
           rect_text(*r) + " front=" + hex_text(front) + " back=" + hex_text(back) +
               " cell=" + number(cell_size),
           touches_clip(*r));
}

// Leaves two kinds of entry: the text itself, then the glyph run it was shaped into. The base
// class gets the original origin because draw_glyphs applies the transform itself. Under scale 2,
// origin (5,5) logs as (10,10) in both; handing on the converted point would log the run at
// (20,20).
void recording_render_context::draw_text(px_font* font, vec2 origin, rgba8 color, substring text,
                                         bool suppress_color_glyphs) {
    record("draw_text", point_text(state_.to_pixels(origin)) + " color=" + hex_text(color) + " text=\"" +
                            text.to_string() + "\"" + (suppress_color_glyphs ? " suppress" : ""));
    // The shared implementation shapes and then draws the run, which is recorded as well.
    px_render_context::draw_text(font, origin, color, text, suppress_color_glyphs);
}

// The font is never read and a null run is accepted. Visibility stays true even for text outside
// the clip, as the run's extent is not compared with it; the faded and clipped variants do the
// same.
void recording_render_context::draw_glyphs(px_font*, vec2 origin, rgba8 color, const fx_layout* run,
                                           bool suppress_color_glyphs) {
    record("draw_glyphs", glyphs_text(state_.to_pixels(origin), color, run, suppress_color_glyphs));
}

// The fade limits are logged as passed, while the origin beside them is in pixels.
void recording_render_context::draw_glyphs_faded(px_font*, vec2 origin, rgba8 color, const fx_layout* run,
                                                 bool suppress_color_glyphs, float fade_start,
                                                 float fade_end) {
    record("draw_glyphs_faded", glyphs_text(state_.to_pixels(origin), color, run, suppress_color_glyphs) +
                                    " fade=" + number(fade_start) + "-" + number(fade_end));
}

void recording_render_context::draw_glyphs_clipped(px_font*, vec2 origin, rgba8 color, const fx_layout* run,
                                                   bool suppress_color_glyphs, float clip_start,
                                                   float clip_end) {
    record("draw_glyphs_clipped", glyphs_text(state_.to_pixels(origin), color, run, suppress_color_glyphs) +
                                      " x=" + number(clip_start) + "-" + number(clip_end));
}

// Both end points are rewritten into pixels for the caller, but the width is logged unscaled. The
// line kind appears as its enum number, so renumbering the enum changes expected logs.
void recording_render_context::draw_line(vec2* p0, vec2* p1, const line_style& style) {
    *p0 = state_.to_pixels(*p0);
    *p1 = state_.to_pixels(*p1);
    record("draw_line", point_text(*p0) + "-" + point_text(*p1) + " color=" + hex_text(style.color) +
                            " width=" + number(style.width) +
                            " kind=" + std::to_string(static_cast<std::int32_t>(style.kind)));
}

void recording_render_context::draw_bezier(vec2* p0, vec2* p1, vec2* p2, vec2* p3, const line_style& style) {
    // Each pointer is converted in turn, so the four must refer to different objects; a shared one
    // would be transformed twice.
    for (vec2* p : {p0, p1, p2, p3})
        *p = state_.to_pixels(*p);
    record("draw_bezier", point_text(*p0) + " " + point_text(*p1) + " " + point_text(*p2) + " " +
                              point_text(*p3) + " color=" + hex_text(style.color) +
                              " width=" + number(style.width) +
                              " kind=" + std::to_string(static_cast<std::int32_t>(style.kind)));
}

// The points are const, so they are converted only for the log and the caller's array keeps its
// layout units. Visibility depends on the count alone: fewer than two points make no segment.
void recording_render_context::draw_polyline(const vec2* points, std::uint32_t count, rgba8 color,
                                             float width) {
    std::string text;
    for (std::uint32_t i = 0; i < count; ++i)
        text += point_text(state_.to_pixels(points[i]));
    record("draw_polyline", text + " color=" + hex_text(color) + " width=" + number(width), count >= 2);
}

// Works like draw_polyline, but needs three points to enclose an area. Stroke width and corner
// size are logged unscaled.
void recording_render_context::draw_polygon(const vec2* points, std::uint32_t count, rgba8 fill, rgba8 stroke,
                                            float stroke_width, float corner_size, corner_kind corners) {
    std::string text;
    for (std::uint32_t i = 0; i < count; ++i)
        text += point_text(state_.to_pixels(points[i]));
    record("draw_polygon",
           text + " fill=" + hex_text(fill) + " stroke=" + hex_text(stroke) +
               " width=" + number(stroke_width) + " corner=" + number(corner_size) + ":" +
               std::to_string(static_cast<std::int32_t>(corners)),
           count >= 3);
}

// The rectangle and both gradient points are rewritten into pixels. Only the rectangle decides
// visibility, so the points may lie outside the clip.
void recording_render_context::draw_linear_gradient(rect* r, vec2* point1, vec2* point2, rgba8 color1,
                                                    rgba8 color2) {
    *r = state_.to_pixels(*r);
    *point1 = state_.to_pixels(*point1);
    *point2 = state_.to_pixels(*point2);
    record("draw_linear_gradient",
           rect_text(*r) + " " + point_text(*point1) + "-" + point_text(*point2) + " " + hex_text(color1) +
               "-" + hex_text(color2),
           touches_clip(*r));
}

// Logs the distances as passed, not the resulting pixel movement: after scale(2, 2), translate(10,
// 5) still logs "10,5".
void recording_render_context::translate(double dx, double dy) {
    state_.translate(dx, dy);
    record("translate", number(dx) + "," + number(dy));
}

void recording_render_context::scale(double sx, double sy) {
    state_.scale(sx, sy);
    record("scale", number(sx) + "," + number(sy));
}

// Logs the requested rectangle in the caller's units and the resulting clip in whole pixels. At
// scale 1, inside a larger clip, this reads "(0.5,0.5,10.2,10.2) -> (0,0,11,11)".
void recording_render_context::clip_rect(rect r) {
    state_.clip_rect(r);
    const pixel_rect c = state_.clip();
    record("clip_rect", rect_text(r) + " -> (" + std::to_string(c.x0) + "," + std::to_string(c.y0) + "," +
                            std::to_string(c.x1) + "," + std::to_string(c.y1) + ")");
}

// The flag only reaches the log; the state is saved the same way for both values.
void recording_render_context::save(bool keep_batches) {
    state_.save();
    record("save", keep_batches ? "keep" : "");
}

// A restore without a matching save is logged as "unmatched" and marked invisible, so a test can
// find unbalanced painting code.
void recording_render_context::restore() {
    const bool had_saved = state_.restore();
    record("restore", had_saved ? "" : "unmatched", had_saved);
}

// There is no pixel memory to lend, so `out` is reset and the caller is told to do without.
bool recording_render_context::access_pixels(pixel_access& out) {
    out = {};
    record("access_pixels", "");
    return false;
}

// Recorded before the function runs, so whatever the function draws on this context follows the
// "invoke" entry. A null function gives 0.
std::uintptr_t recording_render_context::invoke(std::uintptr_t, std::uintptr_t a, std::uintptr_t b,
                                                std::uintptr_t c, std::uintptr_t d,
                                                px_render_invoke_function function) {
    record("invoke", "");
    return function ? function(this, a, b, c, d) : 0;
}

// `family` indexes a three-element array, so it must be 0, 1 or 2. The depth after the change is
// logged: begin, begin, end gives 1, 2, 1. It stops at zero, so a surplus end logs "0" and cannot
// cancel a later begin.
void recording_render_context::bracket(const char* operation, int family, int delta) {
    batch_depth_[family] = std::max(0, batch_depth_[family] + delta);
    record(operation, std::to_string(batch_depth_[family]));
}

// Each block makes a fresh context, so no transform or clip carries over. Failures are collected
// instead of ending the check, and one run reports them all. `make` must not return null.
std::vector<std::string> check_render_context_state_contract(
    const std::function<std::unique_ptr<px_render_context>(double device_scale)>& make) {
    std::vector<std::string> failures;
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok)
            failures.push_back(what);
    };
    // Exact comparison is fine because the expected values, such as 1.5 and 20, are exactly
    // representable in binary.
    auto same = [](vec2 a, vec2 b) { return a.x == b.x && a.y == b.y; };
    auto clip_is = [](pixel_rect c, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        return c.x0 == x0 && c.y0 == y0 && c.x1 == x1 && c.y1 == y1;
    };
    {
        auto context = make(1.5);
        expect(context->device_scale() == 1.5, "device_scale is the scale given at creation");
        expect(same(context->get_scale(), {1.5, 1.5}), "a new context's scale is the device scale");
        expect(same(context->get_translation(), {0, 0}), "a new context's translation is (0, 0)");
    }
    {
        auto context = make(1.0);
        // The order matters: scaling first makes the translation 10 x 2 = 20 and 5 x 2 = 10
        // pixels, where the reverse order would leave it at (10, 5).
        context->scale(2, 2);
        context->translate(10, 5);
        expect(same(context->get_translation(), {20, 10}),
               "translate after scale(2, 2) moves by (20, 10) pixels");
        expect(same(context->get_scale(), {2, 2}), "scale multiplies the scale");
    }
    {
        auto context = make(1.0);
        context->clip_rect({0.5, 0.5, 10.2, 10.2});
        expect(clip_is(context->get_clip(), 0, 0, 11, 11),
               "clip_rect floors the min corner and ceils the max");
        // Saving before the disjoint clip lets the restore show that even an empty clip can widen
        // back to the saved one.
        context->save(false);
        context->clip_rect({20, 20, 30, 30});
        expect(context->get_clip().empty(), "a disjoint clip_rect leaves an empty clip");
        context->restore();
        expect(clip_is(context->get_clip(), 0, 0, 11, 11), "restore brings back the saved clip");
    }
    {
        auto context = make(1.0);
        context->translate(3, 4);
        context->restore();
        expect(same(context->get_translation(), {3, 4}), "restore without save changes nothing");
        // Without the restore, the next two calls would leave translation (4, 5) and scale (2, 3),
        // so both parts of the transform are tested. The other block saves with false, so both
        // flag values are covered.
        context->save(true);
        context->translate(1, 1);
        context->scale(2, 3);
        context->restore();
        expect(same(context->get_translation(), {3, 4}) && same(context->get_scale(), {1, 1}),
               "restore brings back the saved transform");
    }
    {
        auto context = make(2.0);
        context->translate(1.25, 0);
        // At scale 2 the far corner lands near 2e12, well past the 32-bit limit of 2147483647. It
        // has to be clamped before it becomes an integer, so that intersecting with the initial
        // clip gives 1000.
        context->clip_rect({0, 0, 1e12, 1e12});
        const pixel_rect clip = context->get_clip();
        expect(clip.x1 == 1000 && clip.y1 == 1000, "coordinates beyond 32 bits clamp and intersect");
        expect(clip.x0 == 2, "the clip's min corner uses the transform (1.25 x 2 = 2.5 floors to 2)");
    }
    return failures;
}

} // namespace test_support
