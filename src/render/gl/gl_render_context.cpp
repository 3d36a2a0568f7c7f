// The OpenGL render context: transform and clip through render_context_state, primitives drawn with
// the renderer's programs or handed to the instanced batches and the draw queue, and the save stack
// that suspends batches so that they draw under the clip they were made in. What draws on its own
// (polygons, gradients, checkerboards) first draws what the queue holds.
#include "render/gl/gl_render_context.h"

#include <algorithm>
#include <cmath>

#include "platform/font/font_lookup.h"
#include "platform/gl/gl_api.h"
#include "platform/log_text.h"
#include "platform/pixel_snap.h"
#include "render/gl/gl_glyph_cache.h"
#include "render/gl/gl_programs.h"
#include "render/gl/gl_render_data.h"
#include "render/gl/gl_triangulate.h"

namespace {

// Turns drawing calls in user coordinates into OpenGL work in pixels with y pointing up. Points go
// through state_.to_pixels and then flip; where a method takes its geometry by pointer, the
// caller's values are overwritten with the pixel ones. Plain rectangles, lines and glyph runs join
// the open batch of their kind, or a batch that lives for one call. Shaped rectangles go to the
// queue, while the direct draws flush the queue first to keep the painting order. save can park
// the open batches, and restore brings them back after ending the inner ones.
vec2 operator+(vec2 a, vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
vec2 operator-(vec2 a, vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
vec2 operator*(vec2 a, double k) {
    return {a.x * k, a.y * k};
}
double length(vec2 a) {
    return std::hypot(a.x, a.y);
}
double cross(vec2 a, vec2 b) {
    return a.x * b.y - a.y * b.x;
}
double dot(vec2 a, vec2 b) {
    return a.x * b.x + a.y * b.y;
}
// Quarter turn to the left with y up: (3, 4) gives (-0.8, 0.6). A zero direction gives a zero
// normal, so repeated points yield no offset instead of a division by zero.
vec2 left_normal(vec2 d) {
    const double l = length(d);
    return l == 0 ? vec2{0, 0} : vec2{-d.y / l, d.x / l};
}
// Where the line through a with direction da meets the line through b with direction db.
bool intersect(vec2 a, vec2 da, vec2 b, vec2 db, vec2& out) {
    // Zero for parallel directions, which have no single meeting point. Otherwise the quotient
    // below is how far to go along da: from (0, 0) along (1, 0), the line through (2, -1) along
    // (0, 1) is met at 2, the point (2, 0).
    const double d = cross(da, db);
    if (d == 0)
        return false;
    out = a + da * (cross(b - a, db) / d);
    return true;
}

// A packed colour (bytes R, G, B, A) from an 0xAARRGGBB word.
uint32_t rgba_of_argb(uint32_t argb) {
    // Swaps red and blue and leaves green and alpha in place: 0xFF204060 becomes 0xFF604020.
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16) | (argb & 0xFF000000u);
}

// Also makes the program current, which the uniform setters and the draw that follows rely on.
gl_program& program(gl_render_data& data, gl_program_slot slot) {
    gl_program& p = all_programs(*data.loader())[static_cast<size_t>(slot)];
    gl::glUseProgram(p.id);
    return p;
}

// Closes a bracket: the batch draws when its last opener closes.
template <typename Batch>
void close_bracket(std::unique_ptr<Batch>& batch) {
    // An end without a begin does nothing.
    if (!batch)
        return;
    if (batch->open_count < 2)
        batch.reset();
    else
        --batch->open_count;
}

} // namespace

namespace gl_polygon {

// Shifts both edges at q to their left by d and returns where they meet. For (0, 0), (10, 0), (10,
// 10) and d = 1 the shifted lines are y = 1 and x = 9, giving (9, 1). A sharp angle puts the point
// far from q.
vec2 miter_point(vec2 p, vec2 q, vec2 r, double d) {
    const vec2 b = q - p, e = r - q;
    if (length(b) == 0 || length(e) == 0)
        return q;
    const vec2 nb = left_normal(b), ne = left_normal(e);
    const vec2 from_b = q + nb * d, from_e = q + ne * d;
    // Edges running straight on shift onto the same line, which has no single crossing; the
    // shifted point itself is the answer. An edge that turns straight back has none either and
    // falls back to q.
    if (from_b.x == from_e.x && from_b.y == from_e.y)
        return from_b;
    vec2 out;
    return intersect(p + nb * d, b, from_e, e, out) ? out : q;
}

// Replaces each corner with two points when bevelled, or with inner_points + 2 points on an arc
// when rounded. Fewer than three points give an empty ring for these kinds, whereas sharp returns
// the ring as it is.
std::vector<vec2> shape_corners(const std::vector<vec2>& ring, corner_kind kind, double c, int inner_points) {
    if (kind == corner_kind::sharp)
        return ring;
    const size_t n = ring.size();
    std::vector<vec2> out;
    if (n < 3)
        return out;
    for (size_t i = 0; i < n; ++i) {
        const vec2 p = ring[(i + n - 1) % n], q = ring[i], r = ring[(i + 1) % n];
        // Held to half of each neighbouring edge so that two bevels on one edge cannot overlap: on
        // a square of side 10, a size of 8 becomes 5.
        const double t = std::min({c, length(r - q) / 2, length(q - p) / 2});
        const vec2 b = q - p, e = r - q;
        if (kind == corner_kind::bevelled) {
            // With t = 2 and the corner (10, 0) between (0, 0) and (10, 10), the cuts fall at (8,
            // 0) and (10, 2).
            out.push_back(q - b * (length(b) == 0 ? 0 : t / length(b)));
            out.push_back(q + e * (length(e) == 0 ? 0 : t / length(e)));
            continue;
        }
        // Each edge moves by t toward the inside of the corner's angle.
        vec2 nb = left_normal(b), ne = left_normal(e);
        if (dot(nb, r - q) < 0)
            nb = nb * -1;
        if (dot(ne, p - q) < 0)
            ne = ne * -1;
        vec2 centre;
        // The centre lies at distance t from both edges. For that same corner it is (8, 2), and
        // the arc runs from (8, 0) to (10, 2). Parallel edges have no centre, so a point in the
        // middle of a straight edge is dropped.
        if (!intersect(p + nb * t, b, q + ne * t, e, centre))
            continue;
        const vec2 from = nb * -1, to = ne * -1;
        out.push_back(centre + from * t);
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
        // hence the clamp.
        const double angle = std::acos(std::clamp(dot(from, to), -1.0, 1.0));
        for (int k = 1; k <= inner_points; ++k) {
            const double f = double(k) / (inner_points + 1);
            // Sine weights keep the direction at unit length and the points evenly spaced by
            // angle. At a right angle with one inner point both weights are 0.707. For a vanishing
            // angle the sines would divide zero by zero, so from is used instead.
            vec2 direction = angle < 1e-9 ? from
                                          : from * (std::sin((1 - f) * angle) / std::sin(angle)) +
                                                to * (std::sin(f * angle) / std::sin(angle));
            out.push_back(centre + direction * t);
        }
        out.push_back(centre + to * t);
    }
    return out;
}

// Gives two vertices per point, w / 2 to either side, for a triangle strip. The left one comes
// first: with y up that makes the triangles counter-clockwise, OpenGL's default front face, and
// the constructor turns culling on.
std::vector<vec2> polyline_strip(const std::vector<vec2>& points, double w) {
    std::vector<vec2> strip;
    const size_t n = points.size();
    if (n < 2)
        return strip;
    strip.reserve(n * 2);
    const vec2 first = left_normal(points[1] - points[0]) * (w / 2);
    strip.push_back(points[0] + first);
    strip.push_back(points[0] - first);
    for (size_t i = 1; i + 1 < n; ++i) {
        const vec2 m = miter_point(points[i - 1], points[i], points[i + 1], w / 2);
        strip.push_back(m);
        // The mirror image of m about the point. For (0, 0), (10, 0), (10, 10) and w = 2, m is (9,
        // 1) and its partner (11, -1).
        strip.push_back(points[i] * 2 - m);
    }
    const vec2 last = left_normal(points[n - 1] - points[n - 2]) * (w / 2);
    strip.push_back(points[n - 1] + last);
    strip.push_back(points[n - 1] - last);
    return strip;
}

} // namespace gl_polygon

gl_render_context::gl_render_context(vec2 size, gl_render_data& data, pixel_rect clip, double device_scale,
                                     int32_t rendering_params_index, uint64_t frame_buffer_generation)
    : size_(size), data_(data), rendering_params_index_(rendering_params_index), state_(device_scale, clip) {
    data_.begin_frame(size.x, size.y);
    data_.queue().begin(static_cast<int>(size.x), static_cast<int>(size.y), clip, frame_buffer_generation);
    glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_SCISSOR_TEST);
    apply_clip();
    glEnable(GL_BLEND);
    gl::glBlendEquation(GL_FUNC_ADD);
    // This blend expects colours already multiplied by their alpha, which is why the fills below
    // ask for premultiplied floats.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The clip is cleared by the queue's first flush (to the first fill when that covers it all).
}

gl_render_context::~gl_render_context() {
    // Batches hand over their contents when destroyed, so the parked ones, newest first, and then
    // the open ones must go before the queue finishes. Glyphs go last among the open ones.
    while (!saved_.empty())
        saved_.pop_back();
    lines_.reset();
    rects_.reset();
    glyphs_.reset();
    data_.queue().finish(data_);
    gl::glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Unit 0 is unbound second so that it is also left as the active unit.
    gl::glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The background is an 0xAARRGGBB word, unlike the colours gl_color_floats takes: 0xFF204060 gives
// red 32/255, green 64/255, blue 96/255 and alpha 1.
void gl_render_context::start_from(uint32_t background) {
    const float color[4] = {float((background >> 16) & 0xFF) / 255, float((background >> 8) & 0xFF) / 255,
                            float(background & 0xFF) / 255, float(background >> 24) / 255};
    data_.queue().clear_with(color);
}

// Must follow every change of the state's clip, since the queue and OpenGL keep their own copies.
// The scissor box is measured from the bottom: in a height of 600, a clip from y 100 to 150 starts
// at 450 and is 50 high. Negative sizes are an OpenGL error, so they become 0.
void gl_render_context::apply_clip() {
    const pixel_rect c = state_.clip();
    data_.queue().set_clip(c);
    glScissor(c.x0, static_cast<GLint>(std::trunc(size_.y - c.y1)), std::max(0, c.x1 - c.x0),
              std::max(0, c.y1 - c.y0));
}

void gl_render_context::draw_rect(rect* r, const rect_style& style) {
    // Leaves before the conversion, so the caller's rectangle stays in user coordinates in this
    // one case.
    if (style.texture == -1)
        return;
    *r = state_.to_pixels(*r);
    if (style.texture && (style.source_min.x > style.source_max.x || style.source_min.y > style.source_max.y))
        return;
    rect p = *r;
    // Only fills are clamped; cutting a textured rectangle here would squeeze its whole source
    // area into what is left.
    if (!style.texture) {
        // Clamped on the CPU, a fill no longer needs the scissor: it can stay batched across clips.
        const pixel_rect c = state_.clip();
        p = {std::max(p.x0, double(c.x0)), std::max(p.y0, double(c.y0)), std::min(p.x1, double(c.x1)),
             std::min(p.y1, double(c.y1))};
    }
    // Flipping swaps the roles of the edges: the lower edge on screen, y1, becomes the smaller y.
    const rect flipped{p.x0, flip(p.y1), p.x1, flip(p.y0)};
    const double texture_scale = state_.scale().x * ui_scale;
    if (rects_) {
        rects_->add(flipped, style, texture_scale);
        return;
    }
    gl_rect_batch once(data_);
    once.add(flipped, style, texture_scale);
}

// Chooses the simplest of four programs that shows the shape. Besides r, the caller's radii and
// border widths are scaled in place to pixels, so passing the same arrays again would scale them
// twice.
void gl_render_context::draw_rounded_rect(rect* r, rgba8 fill, float* radii, border_style* border) {
    const bool rounded = radii && (radii[0] != 0 || radii[1] != 0 || radii[2] != 0 || radii[3] != 0);
    bool bordered = false;
    // One side with both a positive width and some alpha is enough; otherwise the border is left
    // out altogether.
    if (border)
        for (int i = 0; i < 4; ++i)
            bordered = bordered || (border->widths[i] > 0 && border->colors[i].alpha() > 0);
    const gl_program_slot slot = rounded && bordered ? gl_program_slot::rect_rounded_bordered
                                 : rounded           ? gl_program_slot::rect_rounded
                                 : bordered          ? gl_program_slot::rect_bordered
                                                     : gl_program_slot::rect;
    *r = snap_rect(1.0, state_.to_pixels(*r));
    const float k = static_cast<float>(state_.scale().x);
    if (radii)
        for (int i = 0; i < 4; ++i)
            radii[i] *= k;
    if (border)
        for (float& width : border->widths)
            width *= k;
    gl_shaped_rect shaped;
    shaped.x = static_cast<float>(r->x0);
    shaped.y = static_cast<float>(flip(r->y1));
    shaped.width = static_cast<float>(r->x1 - r->x0);
    shaped.height = static_cast<float>(r->y1 - r->y0);
    gl_color_floats(fill.value, true, shaped.tint);
    if (rounded) {
        // The shader's corner order has the last two radii swapped relative to the caller's.
        const float order[4] = {radii[0], radii[1], radii[3], radii[2]};
        std::copy(order, order + 4, shaped.radii);
    }
    if (bordered) {
        std::copy(border->widths, border->widths + 4, shaped.borders);
        // Left, top, right, bottom from the style's top, right, bottom, left.
        const int sides[4] = {3, 0, 1, 2};
        for (int i = 0; i < 4; ++i)
            gl_color_floats(rgba_of_argb(border->colors[sides[i]].value), true, shaped.border_colors[i]);
    }
    if (slot == gl_program_slot::rect_rounded)
        queue_rounded_rect(data_, shaped);
    else
        queue_shaped_rect(data_, slot, shaped);
}

// Snapped to whole pixels like the shaped rectangles. The cell size goes to the shader as given,
// without the transform's scale.
void gl_render_context::draw_checkerboard(rect* r, rgba8 front, rgba8 back, float cell_size) {
    *r = snap_rect(1.0, state_.to_pixels(*r));
    data_.queue().flush(data_);
    gl_program& p = program(data_, gl_program_slot::checkerboard);
    p.set_vec2("position", static_cast<float>(r->x0), static_cast<float>(flip(r->y1)));
    p.set_vec2("size", static_cast<float>(r->x1 - r->x0), static_cast<float>(r->y1 - r->y0));
    p.set_color("front_color", front.value, false);
    p.set_color("back_color", back.value, false);
    p.set_float("checkerboard_size", cell_size);
    data_.draw_quad();
}

// Common end of the three glyph calls. bound1 and bound2 are x positions already in pixels and go
// unused by the plain mode, which passes zeros. The tint is not premultiplied here.
void gl_render_context::draw_glyph_run(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                       bool suppress, gl_glyph_mode mode, float bound1, float bound2) {
    if (!font || !font->font || !run || run->count == 0)
        return;
    const vec2 pen = state_.to_pixels(origin);
    const vec2 at{pen.x, flip(pen.y)};
    const float tint[4] = {static_cast<float>(color.red()) / 255, static_cast<float>(color.green()) / 255,
                           static_cast<float>(color.blue()) / 255, static_cast<float>(color.alpha()) / 255};
    if (glyphs_) {
        glyphs_->add_run(font, run, at, tint, suppress, rendering_params_index_, mode, bound1, bound2);
        return;
    }
    // Null only without a font, which was ruled out above; the batch ends with this statement's
    // scope.
    if (std::unique_ptr<gl_glyph_cache_batch> once = make_glyph_batch(font, mode))
        once->add_run(run, tint, at, suppress, rendering_params_index_, bound1, bound2);
}

void gl_render_context::draw_glyphs(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                    bool suppress_color_glyphs) {
    draw_glyph_run(font, origin, color, run, suppress_color_glyphs, gl_glyph_mode::plain, 0, 0);
}

void gl_render_context::draw_glyphs_faded(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                          bool suppress_color_glyphs, float fade_start, float fade_end) {
    // The band is measured from the run's origin, as the raster context and the labels take it.
    const double x0 = state_.to_pixels(vec2{origin.x + fade_start, 0}).x;
    // With the origin at x 100, a fade from 40 to 60 and a plain scale of 2, the band is 280 to
    // 320.
    const double x1 = state_.to_pixels(vec2{origin.x + fade_end, 0}).x;
    draw_glyph_run(font, origin, color, run, suppress_color_glyphs, gl_glyph_mode::faded,
                   static_cast<float>(x0), static_cast<float>(x1));
}

void gl_render_context::draw_glyphs_clipped(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                            bool suppress_color_glyphs, float clip_start, float clip_end) {
    // Unlike the fade band, these bounds are positions in user coordinates, not offsets from the
    // run: 40 to 60 at a plain scale of 2 is 80 to 120 wherever the run starts.
    const double x0 = state_.to_pixels(vec2{clip_start, 0}).x;
    const double x1 = state_.to_pixels(vec2{clip_end, 0}).x;
    draw_glyph_run(font, origin, color, run, suppress_color_glyphs, gl_glyph_mode::clipped,
                   static_cast<float>(x0), static_cast<float>(x1));
}

// From a vertical scale of 1 up, glyphs come from the cache rasterised for that scale; below it,
// from the reduced images. The small batch is told only whether it clips, so a faded run reaches
// it as an unclipped one.
std::unique_ptr<gl_glyph_cache_batch> gl_render_context::make_glyph_batch(px_font* font, gl_glyph_mode mode) {
    if (!font || !font->font)
        return nullptr;
    const double sy = state_.scale().y;
    gl_render_data_loader& loader = *data_.loader();
    if (sy >= 1)
        return std::make_unique<gl_atlas_glyph_batch>(loader.glyph_cache_for(font->font.get(), sy), data_,
                                                      mode);
    // Keeps the size within the tables the small cache has. A line height of 16 at scale 0.25
    // gives 4, at 0.8 it gives 12 and is held to 6, and at 0.05 it gives 0 and is raised to 2.
    const int pixel_size =
        std::clamp(static_cast<int>(std::floor(font->font->metrics().line_height * sy)), 2, 6);
    return std::make_unique<gl_small_glyph_batch>(loader.small_glyph_cache_for(font->font.get()), data_, sy,
                                                  pixel_size, mode == gl_glyph_mode::clipped);
}

// A count of 2 means a line; any other count reads four points as a curve. A batch is given the x
// scale once, when it is made.
void gl_render_context::add_line_primitive(const vec2* points, int count, const line_style& style) {
    std::unique_ptr<gl_line_batch> once;
    gl_line_batch* batch = lines_.get();
    if (!batch) {
        once = std::make_unique<gl_line_batch>(data_, state_.scale().x);
        batch = once.get();
    }
    if (count == 2)
        batch->add_line(points[0], points[1], style);
    else
        batch->add_bezier(points[0], points[1], points[2], points[3], style);
}

void gl_render_context::draw_line(vec2* p0, vec2* p1, const line_style& style) {
    *p0 = state_.to_pixels(*p0);
    *p1 = state_.to_pixels(*p1);
    // Ends are rounded to whole pixels for drawing only; the caller gets the unrounded positions.
    // Curves are not rounded.
    const vec2 points[2] = {{std::round(p0->x), std::round(flip(p0->y))},
                            {std::round(p1->x), std::round(flip(p1->y))}};
    add_line_primitive(points, 2, style);
}

void gl_render_context::draw_bezier(vec2* p0, vec2* p1, vec2* p2, vec2* p3, const line_style& style) {
    vec2 points[4];
    vec2* given[4] = {p0, p1, p2, p3};
    for (int i = 0; i < 4; ++i) {
        *given[i] = state_.to_pixels(*given[i]);
        points[i] = {given[i]->x, flip(given[i]->y)};
    }
    add_line_primitive(points, 4, style);
}

void gl_render_context::draw_polyline(const vec2* points, uint32_t count, rgba8 color, float width) {
    if (count < 2 || !points)
        return;
    std::vector<vec2> pixels;
    pixels.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const vec2 p = state_.to_pixels(points[i]);
        pixels.push_back({p.x, flip(p.y)});
    }
    const std::vector<vec2> strip = gl_polygon::polyline_strip(pixels, width * state_.scale().x);
    // The strip is drawn at once, so whatever the queue still holds has to reach the frame before
    // it.
    data_.queue().flush(data_);
    gl_program& p = program(data_, gl_program_slot::polygon);
    p.set_color("tint", color.value, true);
    gl::glBindVertexArray(data_.polygon_vertex_array());
    // The vertex array does not remember the array-buffer binding, so the buffer is bound
    // separately before the upload.
    gl::glBindBuffer(GL_ARRAY_BUFFER, data_.loader()->polygon_buffer);
    data_.upload_polygon_vertices(strip, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(strip.size()));
}

// Draws the fill as triangles over the outer ring, then the stroke as a closed band between that
// ring and an inner one, so the stroke lies inside the outline and on top of the fill.
void gl_render_context::draw_polygon(const vec2* points, uint32_t count, rgba8 fill, rgba8 stroke,
                                     float stroke_width, float corner_size, corner_kind corners) {
    if (!points || count == 0)
        return;
    const double s = stroke_width * state_.scale().x;
    const double c = corner_size * state_.scale().x;
    std::vector<vec2> ring;
    ring.reserve(count);
    // Reversed: the stroke's inner ring then lies inside for points listed clockwise on screen.
    for (uint32_t i = count; i-- > 0;) {
        const vec2 p = state_.to_pixels(points[i]);
        ring.push_back({p.x, flip(p.y)});
    }
    // Larger scales get smoother corners: scale 0.5 adds no inner point, 1.5 adds one and 2 adds
    // two, making four points per corner.
    const int inner_points = static_cast<int>(std::trunc(state_.scale().x + 2)) - 2;
    ring = gl_polygon::shape_corners(ring, corners, c, std::max(0, inner_points));
    // An opaque stroke in the fill's own colour would change nothing. A translucent one still
    // shows where it covers the fill, so it is kept.
    const bool stroke_wanted = s > 0 && !(fill.value == stroke.value && stroke.alpha() == 255);
    std::vector<vec2> inner;
    if (stroke_wanted) {
        const size_t n = ring.size();
        inner.reserve(n);
        for (size_t i = 0; i < n; ++i)
            inner.push_back(gl_polygon::miter_point(ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n], s));
    }
    // 16-bit indices cannot reach past 65,535 vertices: wrapped indices would join unrelated
    // vertices into stray triangles.
    if (ring.size() + inner.size() > gl_max_indexed_vertices) {
        static bool logged = false;
        if (!logged)
            log_text("OpenGL: a polygon of more than 65535 vertices is not drawn");
        logged = true;
        return;
    }
    // Happens when bevelling or rounding had fewer than three points, or dropped every corner.
    if (ring.empty())
        return;
    data_.queue().flush(data_);
    gl_program& p = program(data_, gl_program_slot::polygon);
    gl::glBindVertexArray(data_.polygon_vertex_array());
    gl::glBindBuffer(GL_ARRAY_BUFFER, data_.loader()->polygon_buffer);
    // Room for both rings is made up front, because the inner one is later written behind the
    // outer one at offset n.
    data_.reserve_polygon_vertices(ring.size() + inner.size());
    const std::vector<uint16_t> triangles = triangulate_ring(ring);
    data_.upload_polygon_vertices(ring, 0);
    // With no triangles only the fill is skipped; the stroke can still be drawn.
    if (!triangles.empty()) {
        data_.upload_polygon_indices(triangles);
        p.set_color("tint", fill.value, true);
        data_.draw_polygon_elements(static_cast<int>(triangles.size()), GL_TRIANGLES);
    }
    // inner is either empty or as long as ring, so k is 0 or n.
    const size_t n = ring.size(), k = std::min(ring.size(), inner.size());
    if (!stroke_wanted || k <= 2)
        return;
    std::vector<uint16_t> strip;
    strip.reserve(2 * k + 2);
    // Alternates inner and outer vertices and ends on the first pair to close the band. For four
    // corners the indices are 4, 0, 5, 1, 6, 2, 7, 3, 4, 0. Inner first keeps the triangles
    // counter-clockwise, so culling does not remove them.
    for (size_t i = 0; i < k; ++i)
        strip.insert(strip.end(), {static_cast<uint16_t>(n + i), static_cast<uint16_t>(i)});
    strip.insert(strip.end(), {static_cast<uint16_t>(n), 0});
    data_.upload_polygon_vertices(inner, n);
    data_.upload_polygon_indices(strip);
    p.set_color("tint", stroke.value, true);
    data_.draw_polygon_elements(static_cast<int>(strip.size()), GL_TRIANGLE_STRIP);
}

// The end points go through the same transform and flip as the rectangle, so the gradient moves
// and scales with it. Neither is snapped to pixels.
void gl_render_context::draw_linear_gradient(rect* r, vec2* point1, vec2* point2, rgba8 color1,
                                             rgba8 color2) {
    *r = state_.to_pixels(*r);
    *point1 = state_.to_pixels(*point1);
    *point2 = state_.to_pixels(*point2);
    data_.queue().flush(data_);
    gl_program& p = program(data_, gl_program_slot::gradient);
    p.set_vec2("position", static_cast<float>(r->x0), static_cast<float>(flip(r->y1)));
    p.set_vec2("size", static_cast<float>(r->x1 - r->x0), static_cast<float>(r->y1 - r->y0));
    p.set_vec2("point1", static_cast<float>(point1->x), static_cast<float>(flip(point1->y)));
    p.set_color("color1", color1.value, true);
    p.set_vec2("point2", static_cast<float>(point2->x), static_cast<float>(flip(point2->y)));
    p.set_color("color2", color2.value, true);
    data_.draw_quad();
}

void gl_render_context::clip_rect(rect r) {
    state_.clip_rect(r);
    apply_clip();
}

// Pushes exactly one entry per call, also when the batches are kept, so that saved_ stays level
// with the state's own stack.
void gl_render_context::save(bool keep_batches) {
    state_.save();
    saved_batches entry;
    // Moving leaves all three pointers empty, so drawing inside the saved state starts batches of
    // its own.
    if (!keep_batches)
        entry.batches = suspended_batches{std::move(glyphs_), std::move(rects_), std::move(lines_)};
    saved_.push_back(std::move(entry));
}

void gl_render_context::restore() {
    // An extra restore is ignored, and the state is not popped either.
    if (saved_.empty())
        return;
    if (saved_.back().batches) {
        // The batches opened inside the saved state draw here, still under its clip.
        suspended_batches& outer = *saved_.back().batches;
        glyphs_ = std::move(outer.glyphs);
        rects_ = std::move(outer.rects);
        lines_ = std::move(outer.lines);
    }
    // The state and clip go back only after the inner batches are gone; restoring first would draw
    // them under the outer clip.
    saved_.pop_back();
    state_.restore();
    apply_clip();
}

// There is no pixel memory to hand out here: out is emptied and callers have to draw through the
// context instead.
bool gl_render_context::access_pixels(pixel_access& out) {
    out = {};
    return false;
}

std::uintptr_t gl_render_context::invoke(std::uintptr_t, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                                         std::uintptr_t d, px_render_invoke_function function) {
    // The function may draw with OpenGL itself: what was asked for before it draws first.
    data_.queue().flush(data_);
    // The function's result is passed back unchanged; the unnamed first argument is ignored.
    return function(this, a, b, c, d);
}

// Nested brackets share one batch: an inner begin only raises the count, and the matching ends
// lower it until the last one destroys the batch. Rectangles and lines work the same way.
void gl_render_context::begin_glyph_batch() {
    if (glyphs_)
        ++glyphs_->open_count;
    else
        glyphs_ = std::make_unique<gl_glyph_batch_set>(*this);
}

void gl_render_context::end_glyph_batch() {
    close_bracket(glyphs_);
}

// Inside save without keep_batches this opens a new batch, even if an outer bracket is still
// parked.
void gl_render_context::begin_rect_batch() {
    if (rects_)
        ++rects_->open_count;
    else
        rects_ = std::make_unique<gl_rect_batch>(data_);
}

void gl_render_context::end_rect_batch() {
    close_bracket(rects_);
}

// Lines added later use the scale in force here, when the first opener made the batch.
void gl_render_context::begin_line_batch() {
    if (lines_)
        ++lines_->open_count;
    else
        lines_ = std::make_unique<gl_line_batch>(data_, state_.scale().x);
}

void gl_render_context::end_line_batch() {
    close_bracket(lines_);
}
