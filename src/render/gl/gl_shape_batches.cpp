// The rect and line batches: instance records of fills, textured and rounded rectangles, straight
// lines and cubic curves, all queued for the frame.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/gl_api.h"
#include "render/gl/gl_batches.h"
#include "render/gl/gl_programs.h"
#include "render/gl/gl_render_data.h"

// Turns shapes into flat float records for the window's draw queue, each with a key naming its
// program and a box around its pixels. The queue functions add records at once; gl_rect_batch and
// gl_line_batch first gather them by texture or line kind, and pass a group on when it is full or
// the batch is destroyed. A batched shape can therefore reach the queue after shapes that were
// queued directly later on. The batches premultiply colours, while the queue functions take the
// tint as given.
static_assert(gl_max_glyph_instances <= gl_max_queued_quads && gl_max_rect_instances <= gl_max_queued_quads &&
                  gl_max_shaped_rect_instances <= gl_max_queued_quads &&
                  gl_max_corner_instances <= gl_max_queued_quads,
              "a step's draw fits the quad indices");

namespace {

// Red at alpha 51 becomes (0.2, 0, 0, 0.2).
void premultiplied(rgba8 color, float out[4]) {
    const float a = static_cast<float>(color.alpha()) / 255;
    out[0] = static_cast<float>(color.red()) / 255 * a;
    out[1] = static_cast<float>(color.green()) / 255 * a;
    out[2] = static_cast<float>(color.blue()) / 255 * a;
    out[3] = a;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
float round_away(double v) {
    return static_cast<float>(std::round(v));
}

// The eight floats are tint, then x, y, width and height, the layout queue_solid_rect and
// gl_rect_batch::add both write.
gl_draw_key solid_key(bool opaque) {
    gl_draw_key key;
    key.kind = gl_draw_kind::solid_rects;
    key.slot = gl_program_slot::filled_rect;
    key.floats = 8;
    key.max_per_draw = gl_max_rect_instances;
    key.opaque = opaque;
    return key;
}

bool whole(float v) {
    return v == std::floor(v);
}

} // namespace

void queue_shaped_rect(gl_render_data& data, gl_program_slot slot, const gl_shaped_rect& r) {
    static_assert(sizeof(gl_shaped_rect) == 32 * sizeof(float), "eight texels, no padding");
    gl_draw_key key;
    key.kind = gl_draw_kind::shaped_rects;
    key.slot = slot;
    key.floats = 32;
    key.max_per_draw = gl_max_shaped_rect_instances;
    float record[32];
    // The struct is the record itself, so its field order is the order of the floats queued, and
    // the key's float count has to match its size.
    std::memcpy(record, &r, sizeof record);
    data.queue().add_quad(key, record, r.x, r.y, r.width, r.height);
}

// Empty and negative sizes are dropped here, which queue_rounded_rect relies on when its corners
// leave no room between them. Only a tint alpha of exactly 1, which colour alpha 255 gives, makes
// the key opaque.
void queue_solid_rect(gl_render_data& data, const float tint[4], double x, double y, double w, double h) {
    if (w <= 0 || h <= 0)
        return;
    const float record[8] = {tint[0],
                             tint[1],
                             tint[2],
                             tint[3],
                             static_cast<float>(x),
                             static_cast<float>(y),
                             static_cast<float>(w),
                             static_cast<float>(h)};
    data.queue().add_quad(solid_key(tint[3] == 1.0f), record, x, y, w, h);
}

void queue_corner_square(gl_render_data& data, const gl_corner_square& c) {
    static_assert(sizeof(gl_corner_square) == 16 * sizeof(float), "four texels, no padding");
    gl_draw_key key;
    key.kind = gl_draw_kind::shaped_rects;
    key.slot = gl_program_slot::rect_corner;
    key.floats = 16;
    key.max_per_draw = gl_max_corner_instances;
    float record[16];
    std::memcpy(record, &c, sizeof record);
    data.queue().add_quad(key, record, c.x, c.y, c.side, c.side);
}

void queue_rounded_rect(gl_render_data& data, const gl_shaped_rect& r) {
    // The corner squares are as wide as the largest radius, in whole pixels: a pixel lies wholly in
    // one piece, and every sample of a pixel outside the squares is inside the shape.
    const float side = std::ceil(std::max({r.radii[0], r.radii[1], r.radii[2], r.radii[3]}));
    const bool on_pixels = whole(r.x) && whole(r.y) && whole(r.width) && whole(r.height);
    // Off the pixel grid, without any radius, or with squares that would overlap, the shape stays
    // one record. At 100 by 40, radius 20 still splits since 2 * 20 is not above 40, while radius
    // 21 does not.
    if (!on_pixels || side <= 0 || 2 * side > r.width || 2 * side > r.height) {
        queue_shaped_rect(data, gl_program_slot::rect_rounded, r);
        return;
    }
    const double x = r.x, y = r.y, w = r.width, h = r.height;
    // Radii in the program's order (top-left, top-right, bottom-left, bottom-right) and the corner
    // squares' bottom-left corners.
    const double corner_x[4] = {x, x + w - side, x, x + w - side};
    const double corner_y[4] = {y + h - side, y + h - side, y, y};
    for (int i = 0; i < 4; ++i) {
        // A sharp corner still needs its square filled, because the cross below leaves out all
        // four.
        if (r.radii[i] == 0) {
            queue_solid_rect(data, r.tint, corner_x[i], corner_y[i], side, side);
            continue;
        }
        // The corner's box and centre where the whole rectangle has them, measured from the same
        // corner: the samples fall as they fall there.
        const float r_i = r.radii[i];
        const bool left = i % 2 == 0, top = i < 2;
        gl_corner_square corner;
        corner.x = static_cast<float>(corner_x[i]);
        corner.y = static_cast<float>(corner_y[i]);
        corner.side = side;
        corner.radius = r_i;
        std::copy(r.tint, r.tint + 4, corner.tint);
        // Left, bottom, right and top of the radius-sized box, relative to the square's
        // bottom-left corner with y up. For side 10 and radius 6 the top-right corner gets (4, 4,
        // 10, 10) with its centre at (4, 4), and the top-left gets (0, 4, 6, 10) with its centre
        // at (6, 4).
        const float box[4] = {left ? 0 : side - r_i, top ? side - r_i : 0, left ? r_i : side,
                              top ? side : r_i};
        std::copy(box, box + 4, corner.box);
        corner.center[0] = left ? r_i : side - r_i;
        corner.center[1] = top ? side - r_i : r_i;
        queue_corner_square(data, corner);
    }
    // Then a cross of three fills that do not overlap: the middle column and the two sides between
    // the corners (overlapping fills would shade the middle twice). After the corners: a fill queued
    // first would cover the corners in the queue's bookkeeping once it joins a neighbouring fill,
    // and push them into a draw of their own.
    queue_solid_rect(data, r.tint, x + side, y, w - 2 * side, h);
    queue_solid_rect(data, r.tint, x, y + side, side, h - 2 * side);
    queue_solid_rect(data, r.tint, x + w - side, y + side, side, h - 2 * side);
}

// Whatever is left goes to the queue here, solid fills before textured ones, so the order between
// the two within one batch is not kept. The render data has to outlive the batch.
gl_rect_batch::~gl_rect_batch() {
    if (solid_count_)
        draw_solid();
    for (textured_chunk& chunk : chunks_)
        if (chunk.count)
            draw(chunk);
}

void gl_rect_batch::add(const rect& r, const rect_style& style, double texture_scale) {
    float tint[4];
    premultiplied(style.color, tint);
    const float placed[4] = {static_cast<float>(r.x0), static_cast<float>(r.y0),
                             static_cast<float>(r.x1 - r.x0), static_cast<float>(r.y1 - r.y0)};
    // Texture 0 means a plain fill.
    if (style.texture == 0) {
        // A full group is passed on before the new record goes in, so the count never exceeds what
        // one draw takes.
        if (solid_count_ == gl_max_rect_instances)
            draw_solid();
        solid_.insert(solid_.end(), tint, tint + 4);
        solid_.insert(solid_.end(), placed, placed + 4);
        ++solid_count_;
        return;
    }
    // The 0.01 of slack keeps scales a hair above 1 or 2 on the smaller image: 2.005 picks variant
    // 1, 2.5 picks variant 2.
    int variant = texture_scale > 2.01 ? 2 : texture_scale > 1.01 ? 1 : 0;
    const gl_texture& texture = data_.texture_for(static_cast<uint32_t>(style.texture), variant);
    if (!texture.name)
        return;
    // Computed after texture_for, which may have lowered the variant: source coordinates are in 1x
    // units and must be scaled to the image really uploaded.
    const double k = variant + 1;
    const int32_t repeat = style.repeat ? 1 : 0;
    textured_chunk* chunk = nullptr;
    // One group per pair of texture and repeat flag, since the flag selects another program in
    // draw.
    for (textured_chunk& c : chunks_)
        if (c.texture_id == style.texture && c.repeat == repeat)
            chunk = &c;
    if (chunk && chunk->count == gl_max_rect_instances)
        draw(*chunk);
    if (!chunk) {
        chunk = &chunks_.emplace_back();
        chunk->texture_id = style.texture;
        chunk->repeat = repeat;
    }
    // The GL name and size follow the texture: a reload between calls uploads a new image.
    chunk->name = texture.name;
    chunk->width = texture.width;
    chunk->height = texture.height;
    // Source y runs down from the top, but the upload flipped the rows, so the rectangle is
    // measured from the bottom. With height 64 and k = 2, a source from (0, 0) to (16, 8) becomes
    // x 0, y 64 - 16 = 48, width 32, height 16.
    const float source[4] = {static_cast<float>(style.source_min.x * k),
                             static_cast<float>(texture.height - style.source_max.y * k),
                             static_cast<float>((style.source_max.x - style.source_min.x) * k),
                             static_cast<float>((style.source_max.y - style.source_min.y) * k)};
    chunk->instances.insert(chunk->instances.end(), tint, tint + 4);
    chunk->instances.insert(chunk->instances.end(), placed, placed + 4);
    chunk->instances.insert(chunk->instances.end(), source, source + 4);
    ++chunk->count;
}

void gl_rect_batch::draw_solid() {
    gl_draw_queue& queue = data_.queue();
    for (uint64_t i = 0; i < solid_count_; ++i) {
        const float* record = solid_.data() + i * 8;
        // The key is made per record, as opaque and translucent fills share this buffer.
        queue.add_quad(solid_key(record[3] == 1.0f), record, record[4], record[5], record[6], record[7]);
    }
    solid_count_ = 0;
    solid_.clear();
}

void gl_rect_batch::draw(textured_chunk& chunk) {
    gl_draw_key key;
    key.kind = gl_draw_kind::textured_rects;
    key.slot =
        chunk.repeat ? gl_program_slot::filled_rect_textured_repeated : gl_program_slot::filled_rect_textured;
    // Tint, placement and source rectangle, four floats each.
    key.floats = 12;
    key.max_per_draw = gl_max_rect_instances;
    key.texture = chunk.name;
    key.texture_width = static_cast<float>(chunk.width);
    key.texture_height = static_cast<float>(chunk.height);
    gl_draw_queue& queue = data_.queue();
    for (uint64_t i = 0; i < chunk.count; ++i) {
        const float* record = chunk.instances.data() + i * 12;
        queue.add_quad(key, record, record[4], record[5], record[6], record[7]);
    }
    // The group stays in the list with its texture and repeat flag, so the next add finds it and
    // reuses its storage.
    chunk.count = 0;
    chunk.instances.clear();
}

// Leftovers are queued kind by kind, straight lines before curves, not in the order they were
// added.
gl_line_batch::~gl_line_batch() {
    for (int kind = 0; kind < buffer_count; ++kind)
        if (buffers_[kind].count)
            draw(kind);
}

// Returns the zeroed floats of a new record at the buffer's end. The pointer holds only until the
// next call for the same kind, which may move or clear the storage.
float* gl_line_batch::next_instance(int kind) {
    buffer& b = buffers_[kind];
    const size_t floats = static_cast<size_t>(floats_per_instance[kind]);
    if (b.count == gl_max_line_instances)
        draw(kind);
    ++b.count;
    b.instances.resize(b.instances.size() + floats, 0.0f);
    return b.instances.data() + b.instances.size() - floats;
}

void gl_line_batch::add_line(vec2 p0, vec2 p1, const line_style& style) {
    const int kind = static_cast<int>(style.kind);
    // The kind indexes the buffers, and 3 and up belong to the curves.
    if (kind < 0 || kind > 2)
        return;
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A line of no length has no direction: nothing to draw.
    if (length == 0)
        return;
    const double ux = dx / length, uy = dy / length;
    const double width = style.width * scale_;
    float tint[4];
    premultiplied(style.color, tint);
    float* out = next_instance(kind);
    // After the tint come the vector along the line, the vector across it, and the starting
    // corner. From (10, 20) to (50, 20) at width 2 they are (40, 0), (0, 2) and (10, 19), so the
    // quad covers y 19 to 21. Rounding the half-width offset keeps such a line on whole pixels at
    // odd widths too: width 3 starts at 18 and ends at 21.
    const float values[12] = {tint[0],
                              tint[1],
                              tint[2],
                              tint[3],
                              static_cast<float>(ux * length),
                              static_cast<float>(uy * length),
                              static_cast<float>(-uy * width),
                              static_cast<float>(ux * width),
                              static_cast<float>(p0.x + std::round(uy * width / 2)),
                              static_cast<float>(p0.y + std::round(-ux * width / 2)),
                              kind == 2 ? static_cast<float>(width) : 0.0f,
                              kind == 2 ? static_cast<float>(length) : 0.0f};
    std::memcpy(out, values, sizeof values);
    if (kind == 1) {
        // Length, start y, dash period and dash length, the last two in multiples of the width: 3
        // on and 1 off at width 2 give 8 and 6. They need a record of at least 16 floats for this
        // kind.
        const float stipple[4] = {static_cast<float>(length), static_cast<float>(p0.y),
                                  static_cast<float>((style.stipple_on + style.stipple_off) * width),
                                  static_cast<float>(style.stipple_on * width)};
        std::memcpy(out + 12, stipple, sizeof stipple);
    }
}

void gl_line_batch::add_bezier(vec2 p0, vec2 p1, vec2 p2, vec2 p3, const line_style& style) {
    const bool stippled = style.kind == line_kind::stippled;
    // Gives 3 for antialiased, 4 for plain, 5 for antialiased stippled and 6 for stippled,
    // matching the slots table in draw. Any style kind other than stippled draws as a solid curve.
    const int kind = 3 + (stippled ? 2 : 0) + (style.antialias ? 0 : 1);
    const float width = round_away(scale_ * style.width);
    float tint[4];
    premultiplied(style.color, tint);
    float* out = next_instance(kind);
    // Tint, the four control points and the width; the three zeros fill the record up to 16
    // floats.
    const float values[16] = {tint[0],
                              tint[1],
                              tint[2],
                              tint[3],
                              static_cast<float>(p0.x),
                              static_cast<float>(p0.y),
                              static_cast<float>(p1.x),
                              static_cast<float>(p1.y),
                              static_cast<float>(p2.x),
                              static_cast<float>(p2.y),
                              static_cast<float>(p3.x),
                              static_cast<float>(p3.y),
                              width,
                              0,
                              0,
                              0};
    std::memcpy(out, values, sizeof values);
    if (!stippled)
        return;
    // The curve's length is estimated as the sum of six chords, so a bent curve comes out slightly
    // short. Control points evenly spaced from x 0 to 60 on a line give six chords of 10, the
    // exact 60.
    double length = 0;
    vec2 previous = p0;
    float t = 0;
    for (int step = 1; step <= 6; ++step) {
        t += 1.0f / 6;
        // Adding 1/6 six times in float may overshoot 1, and the clamp keeps the last point from
        // passing p3.
        const double s = std::min(1.0f, t), r = 1 - s;
        const vec2 q{r * r * r * p0.x + 3 * r * r * s * p1.x + 3 * r * s * s * p2.x + s * s * s * p3.x,
                     r * r * r * p0.y + 3 * r * r * s * p1.y + 3 * r * s * s * p2.y + s * s * s * p3.y};
        length += std::hypot(q.x - previous.x, q.y - previous.y);
        previous = q;
    }
    const float stipple[4] = {static_cast<float>(length), static_cast<float>(scale_ * p0.y),
                              (style.stipple_on + style.stipple_off) * width, style.stipple_on * width};
    std::memcpy(out + 16, stipple, sizeof stipple);
}

void gl_line_batch::draw(int kind) {
    // Indexed by the kind numbers that add_line and add_bezier choose, so the order must stay in
    // step with them.
    static constexpr gl_program_slot slots[buffer_count] = {
        gl_program_slot::line,
        gl_program_slot::line_stippled,
        gl_program_slot::line_squiggle,
        gl_program_slot::bezier_line_antialiased,
        gl_program_slot::bezier_line,
        gl_program_slot::bezier_line_antialiased_stippled,
        gl_program_slot::bezier_line_stippled,
    };
    buffer& b = buffers_[kind];
    gl_draw_key key;
    key.kind = kind < 3 ? gl_draw_kind::lines : gl_draw_kind::curves;
    key.slot = slots[kind];
    key.floats = static_cast<uint32_t>(floats_per_instance[kind]);
    key.max_per_draw = gl_max_line_instances;
    key.parameter = kind == 2  ? round_away(scale_)
                    : kind < 3 ? 0.0f
                               : static_cast<float>(std::min(std::trunc(scale_ * 10), 128.0));
    // Each instance joins the queue with the box its pixels lie in: a line's quad is the unit
    // square through its transform, a curve stays within its control points' box widened by half
    // its width and the antialiased fringe.
    gl_draw_queue& queue = data_.queue();
    for (uint64_t i = 0; i < b.count; ++i) {
        const float* r = b.instances.data() + i * key.floats;
        double x0, y0, x1, y1;
        if (kind < 3) {
            // The extremes of the parallelogram's four corners, as either vector may point in a
            // negative direction.
            x0 = std::min({r[8], r[8] + r[4], r[8] + r[6], r[8] + r[4] + r[6]});
            x1 = std::max({r[8], r[8] + r[4], r[8] + r[6], r[8] + r[4] + r[6]});
            y0 = std::min({r[9], r[9] + r[5], r[9] + r[7], r[9] + r[5] + r[7]});
            y1 = std::max({r[9], r[9] + r[5], r[9] + r[7], r[9] + r[5] + r[7]});
        } else {
            // At width 3 the reach is 2.5, so control points from x 0 to 30 give a box from -2.5
            // to 32.5.
            const double reach = r[12] / 2.0 + 1;
            x0 = std::min({r[4], r[6], r[8], r[10]}) - reach;
            x1 = std::max({r[4], r[6], r[8], r[10]}) + reach;
            y0 = std::min({r[5], r[7], r[9], r[11]}) - reach;
            y1 = std::max({r[5], r[7], r[9], r[11]}) + reach;
        }
        queue.add_quad(key, r, x0, y0, x1 - x0, y1 - y0);
    }
    // Needed because next_instance goes on filling the same buffer after a full one was queued.
    b.count = 0;
    b.instances.clear();
}
