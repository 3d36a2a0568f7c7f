// The GLSL texts. View space is in device pixels with its origin at the bottom-left and y up; every
// vertex stage maps it to clip space through the frame size `viewport`. Outputs are premultiplied.
#include "render/gl/shader_sources.h"

namespace shader_text {

// Rectangles with optional rounded corners and borders (mitred where two colours meet), drawn many at
// a time: eight texels per instance (position and size, tint, radii, border widths, then the left,
// top, right and bottom border colours).
const char* const rect_vertex = R"glsl(
uniform vec2 viewport;
uniform samplerBuffer instances;
flat out vec2 size;
flat out vec4 tint;
#ifdef ROUNDED
flat out vec4 radii;
#endif
#ifdef BORDERED
flat out vec4 borders;
flat out vec4 border_color_left;
flat out vec4 border_color_top;
flat out vec4 border_color_right;
flat out vec4 border_color_bottom;
#endif
#if defined(ROUNDED) || defined(BORDERED)
out vec2 local_position;
#endif
void main() {
    int record = gl_VertexID >> 2;
    int corner = gl_VertexID & 3;
    vec2 a_position = vec2(float(corner >> 1), float(1 - (corner & 1)));
    int base = record * 8;
    vec4 placed = texelFetch(instances, base);
    size = placed.zw;
    tint = texelFetch(instances, base + 1);
#ifdef ROUNDED
    radii = texelFetch(instances, base + 2);
#endif
#ifdef BORDERED
    borders = texelFetch(instances, base + 3);
    border_color_left = texelFetch(instances, base + 4);
    border_color_top = texelFetch(instances, base + 5);
    border_color_right = texelFetch(instances, base + 6);
    border_color_bottom = texelFetch(instances, base + 7);
#endif
    vec2 local = a_position * size;
#if defined(ROUNDED) || defined(BORDERED)
    local_position = local;
#endif
    vec2 view_position = placed.xy + local;
    gl_Position = vec4(view_position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// With neither define each pixel is simply the tint; otherwise eight hard in-or-out samples are
// averaged, so three samples outside a rounded corner leave 5/8 of the premultiplied tint. Radii
// are read as top-left, top-right, bottom-left, bottom-right, with the last two swapped against
// draw_rounded_rect's order; borders run top, right, bottom, left. The mitre is the line between
// outer and inner corner in the sample's quadrant. Radius 10 with a left border of 2 and a top
// border of 4 gives inner radii 8 and 6. near_corner's 0.5 margin must cover the largest sample
// offset, 0.375, or skipped pixels would lose curve edges.
const char* const rect_fragment = R"glsl(
flat in vec2 size;
flat in vec4 tint;
#ifdef ROUNDED
flat in vec4 radii;
#endif
#ifdef BORDERED
flat in vec4 borders;
flat in vec4 border_color_left;
flat in vec4 border_color_top;
flat in vec4 border_color_right;
flat in vec4 border_color_bottom;
#endif
#if defined(ROUNDED) || defined(BORDERED)
in vec2 local_position;
#endif
out vec4 frag_color;

#if defined(ROUNDED) || defined(BORDERED)
// Which side of the line from a to b the point lies on.
float side(vec2 a, vec2 b, vec2 p) {
    return (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x);
}

float inside_box(vec2 p, vec2 low, vec2 high) {
    return (all(greaterThanEqual(p, low)) && all(lessThan(p, high))) ? 1.0 : 0.0;
}

vec4 decoration(vec4 c, vec2 p) {
    vec2 TL = vec2(0.0, size.y);
    vec2 TR = size;
    vec2 BL = vec2(0.0);
    vec2 BR = vec2(size.x, 0.0);
#ifdef BORDERED
    float bt = borders.x;
    float br = borders.y;
    float bb = borders.z;
    float bl = borders.w;
    vec2 inner_size = size - vec2(br + bl, bt + bb);
    vec2 inner_offset = vec2(bl, bb);
    vec2 inner_position = p - inner_offset;
    vec2 inner_center = inner_offset + inner_size / 2.0;
    vec2 ITL = inner_offset + vec2(0.0, inner_size.y);
    vec2 ITR = inner_offset + inner_size;
    vec2 IBL = inner_offset;
    vec2 IBR = inner_offset + vec2(inner_size.x, 0.0);
    float on_top = step(inner_center.y, p.y);
    float on_right = step(inner_center.x, p.x);
    float on_bottom = 1.0 - on_top;
    float on_left = 1.0 - on_right;
    float q_tl = on_top * on_left;
    float q_tr = on_top * on_right;
    float q_bl = on_bottom * on_left;
    float q_br = on_bottom * on_right;
    vec4 first = (q_tl + q_tr) * border_color_top + q_bl * border_color_left + q_br * border_color_right;
    vec4 second = (q_bl + q_br) * border_color_bottom + q_tl * border_color_left + q_tr * border_color_right;
    vec2 clip0 = q_tl * TL + q_bl * BL + q_tr * ITR + q_br * IBR;
    vec2 clip1 = q_tl * ITL + q_bl * IBL + q_tr * TR + q_br * BR;
    vec4 border_color = side(clip0, clip1, p) >= 0.0 ? second : first;
    float d_in = length(max(max(-inner_position, inner_position - inner_size), vec2(0.0)));
    float on_border = d_in > 0.0 ? 1.0 : 0.0;
#endif
#ifdef ROUNDED
    float r0 = radii.x;
    float r1 = radii.y;
    float r2 = radii.z;
    float r3 = radii.w;
    vec2 tl_lower = vec2(0.0, size.y - r0);
    vec2 tl_upper = vec2(r0, size.y);
    vec2 tl_low = tl_lower;
    vec2 tl_high = tl_upper;
    vec2 tr_upper = TR - vec2(r1, 0.0);
    vec2 tr_lower = TR - vec2(0.0, r1);
    vec2 tr_low = TR - vec2(r1);
    vec2 tr_high = TR;
    vec2 bl_lower = vec2(r2, 0.0);
    vec2 bl_upper = vec2(0.0, r2);
    vec2 bl_low = BL;
    vec2 bl_high = vec2(r2);
    vec2 br_upper = vec2(size.x, r3);
    vec2 br_lower = vec2(size.x - r3, 0.0);
    vec2 br_low = br_lower;
    vec2 br_high = br_upper;
    float tl_outside = 1.0;
    float tr_outside = 1.0;
    float bl_outside = 1.0;
    float br_outside = 1.0;
#ifdef BORDERED
    tl_lower.x += bl;
    tl_upper.y -= bt;
    tr_upper.y -= bt;
    tr_lower.x -= br;
    bl_upper.x += bl;
    bl_lower.y += bb;
    br_upper.x -= br;
    br_lower.y += bb;
    tl_outside = (r0 >= bl || r0 >= bt) ? 1.0 : 0.0;
    tr_outside = (r1 >= bt || r1 >= br) ? 1.0 : 0.0;
    bl_outside = (r2 >= bl || r2 >= bb) ? 1.0 : 0.0;
    br_outside = (r3 >= br || r3 >= bb) ? 1.0 : 0.0;
#endif
    float in_tl = inside_box(p, tl_low, tl_high) * ((side(tl_lower, tl_upper, p) <= 0.0 || tl_outside == 0.0) ? 1.0 : 0.0);
    float in_tr = inside_box(p, tr_low, tr_high) * ((side(tr_upper, tr_lower, p) <= 0.0 || tr_outside == 0.0) ? 1.0 : 0.0);
    float in_bl = inside_box(p, bl_low, bl_high) * ((side(bl_lower, bl_upper, p) <= 0.0 || bl_outside == 0.0) ? 1.0 : 0.0);
    float in_br = inside_box(p, br_low, br_high) * ((side(br_upper, br_lower, p) <= 0.0 || br_outside == 0.0) ? 1.0 : 0.0);
    float in_corner = clamp(in_tl + in_tr + in_bl + in_br, 0.0, 1.0);
    float radius = in_tl * r0 + in_tr * r1 + in_bl * r2 + in_br * r3;
    vec2 corner_center = in_tl * (TL + vec2(r0, -r0)) + in_tr * (TR - vec2(r1)) + in_bl * (BL + vec2(r2)) +
                         in_br * (BR + vec2(-r3, r3));
    float dist = length(corner_center - p);
#endif
#if defined(ROUNDED) && !defined(BORDERED)
    float outside = (in_corner > 0.0 && dist >= radius) ? 1.0 : 0.0;
    return c * (1.0 - outside);
#elif defined(BORDERED) && !defined(ROUNDED)
    return on_border == 0.0 ? c : border_color;
#else
    vec2 corner_border = q_tl * vec2(bl, bt) + q_tr * vec2(br, bt) + q_bl * vec2(bl, bb) + q_br * vec2(br, bb);
    vec2 inner_radii = max(vec2(radius) - corner_border, vec2(0.0));
    vec2 from_center = p - corner_center;
    float ellipse = (from_center.x * from_center.x) / (inner_radii.x * inner_radii.x) +
                    (from_center.y * from_center.y) / (inner_radii.y * inner_radii.y);
    float inner = ellipse <= 1.0 ? 1.0 : 0.0;
    float border_in_corner = dist <= radius ? 1.0 - inner : 0.0;
    vec4 rounded_color = inner * c + border_in_corner * border_color;
    vec4 unrounded_color = on_border == 0.0 ? c : border_color;
    return mix(unrounded_color, rounded_color, in_corner);
#endif
}
#endif

#if defined(ROUNDED) && !defined(BORDERED)
// What decoration() derives from the size and radii alone, worked out once per pixel instead of once
// per sample: the corner boxes, the lines that cut them and the corners' centres.
vec2 tl_lower_point, tl_upper_point, tr_upper_point, tr_lower_point, tr_low_point, bl_lower_point,
    bl_upper_point, bl_high_point, br_upper_point, br_lower_point;
vec2 tl_center, tr_center, bl_center, br_center;

void prepare_corners() {
    vec2 TL = vec2(0.0, size.y);
    vec2 TR = size;
    vec2 BL = vec2(0.0);
    vec2 BR = vec2(size.x, 0.0);
    tl_lower_point = vec2(0.0, size.y - radii.x);
    tl_upper_point = vec2(radii.x, size.y);
    tr_upper_point = TR - vec2(radii.y, 0.0);
    tr_lower_point = TR - vec2(0.0, radii.y);
    tr_low_point = TR - vec2(radii.y);
    bl_lower_point = vec2(radii.z, 0.0);
    bl_upper_point = vec2(0.0, radii.z);
    bl_high_point = vec2(radii.z);
    br_upper_point = vec2(size.x, radii.w);
    br_lower_point = vec2(size.x - radii.w, 0.0);
    tl_center = TL + vec2(radii.x, -radii.x);
    tr_center = TR - vec2(radii.y);
    bl_center = BL + vec2(radii.z);
    br_center = BR + vec2(-radii.w, radii.w);
}

// decoration() of a rounded rectangle without borders, from the prepared corners.
vec4 rounded_sample(vec4 c, vec2 p) {
    float in_tl = inside_box(p, tl_lower_point, tl_upper_point) * (side(tl_lower_point, tl_upper_point, p) <= 0.0 ? 1.0 : 0.0);
    float in_tr = inside_box(p, tr_low_point, size) * (side(tr_upper_point, tr_lower_point, p) <= 0.0 ? 1.0 : 0.0);
    float in_bl = inside_box(p, vec2(0.0), bl_high_point) * (side(bl_lower_point, bl_upper_point, p) <= 0.0 ? 1.0 : 0.0);
    float in_br = inside_box(p, br_lower_point, br_upper_point) * (side(br_upper_point, br_lower_point, p) <= 0.0 ? 1.0 : 0.0);
    float in_corner = clamp(in_tl + in_tr + in_bl + in_br, 0.0, 1.0);
    float radius = in_tl * radii.x + in_tr * radii.y + in_bl * radii.z + in_br * radii.w;
    vec2 corner_center = in_tl * tl_center + in_tr * tr_center + in_bl * bl_center + in_br * br_center;
    float dist = length(corner_center - p);
    float outside = (in_corner > 0.0 && dist >= radius) ? 1.0 : 0.0;
    return c * (1.0 - outside);
}
#endif

void main() {
#if defined(ROUNDED) || defined(BORDERED)
    // Half of a 4 x 4 grid of samples, a quarter pixel apart.
    const vec2 offsets[8] = vec2[8](vec2(-0.375, 0.125), vec2(-0.125, 0.375), vec2(0.125, 0.375),
                                    vec2(0.375, 0.375), vec2(-0.125, -0.125), vec2(-0.375, -0.375),
                                    vec2(0.375, -0.125), vec2(0.375, -0.375));
#if defined(ROUNDED) && !defined(BORDERED)
    // Away from the corners every sample gives the tint: such pixels skip the samples.
    vec2 p = local_position;
    bool near_corner = (p.x < radii.x + 0.5 && p.y > size.y - radii.x - 0.5) ||
                       (p.x > size.x - radii.y - 0.5 && p.y > size.y - radii.y - 0.5) ||
                       (p.x < radii.z + 0.5 && p.y < radii.z + 0.5) ||
                       (p.x > size.x - radii.w - 0.5 && p.y < radii.w + 0.5);
    int samples = near_corner ? 8 : 0;
    prepare_corners();
    vec4 sum = vec4(0.0);
    for (int i = 0; i < samples; ++i)
        sum += rounded_sample(tint, local_position + offsets[i]);
    frag_color = samples == 0 ? tint : sum / 8.0;
#else
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i)
        sum += decoration(tint, local_position + offsets[i]);
    frag_color = sum / 8.0;
#endif
#else
    frag_color = tint;
#endif
}
)glsl";

// The corner squares of rounded rectangles drawn in pieces: four texels per square (position, side
// and radius; tint; the box of the square the corner's curve cuts, low and high; the curve's
// centre), in the square's own coordinates. A sample in the box lies outside the shape when it is
// as far from the centre as the radius: what the rounded rectangle program finds for the same
// samples of the whole rectangle, with a fraction of its work on every pixel.
const char* const corner_vertex = R"glsl(
uniform vec2 viewport;
uniform samplerBuffer instances;
flat out vec4 tint;
flat out vec4 box;
flat out vec2 center;
flat out float radius;
out vec2 local_position;
void main() {
    int record = gl_VertexID >> 2;
    int corner = gl_VertexID & 3;
    vec2 a_position = vec2(float(corner >> 1), float(1 - (corner & 1)));
    int base = record * 4;
    vec4 placed = texelFetch(instances, base);
    tint = texelFetch(instances, base + 1);
    box = texelFetch(instances, base + 2);
    center = texelFetch(instances, base + 3).xy;
    radius = placed.w;
    local_position = a_position * placed.z;
    vec2 view_position = placed.xy + local_position;
    gl_Position = vec4(view_position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// Both tests must hold before a sample turns transparent: being far from the centre is not enough
// outside the box, where the square is plain fill. For a bottom-left corner with box (0, 0) to (8,
// 8), centre (8, 8) and radius 8, a sample at (1, 1) is about 9.9 away and drops out, while (3, 3)
// is about 7.1 away and keeps the tint. A distance equal to the radius counts as outside, and the
// box includes its low edges but not its high ones. Offsets and comparisons have to stay in step
// with rect_fragment, or corners drawn in pieces would differ from whole rectangles.
const char* const corner_fragment = R"glsl(
flat in vec4 tint;
flat in vec4 box;
flat in vec2 center;
flat in float radius;
in vec2 local_position;
out vec4 frag_color;
void main() {
    // The rounded rectangle program's samples, summed as it sums them.
    const vec2 offsets[8] = vec2[8](vec2(-0.375, 0.125), vec2(-0.125, 0.375), vec2(0.125, 0.375),
                                    vec2(0.375, 0.375), vec2(-0.125, -0.125), vec2(-0.375, -0.375),
                                    vec2(0.375, -0.125), vec2(0.375, -0.375));
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        vec2 q = local_position + offsets[i];
        bool in_box = all(greaterThanEqual(q, box.xy)) && all(lessThan(q, box.zw));
        sum += (in_box && length(center - q) >= radius) ? vec4(0.0) : tint;
    }
    frag_color = sum / 8.0;
}
)glsl";

// Rectangles drawn many at a time, tinted and optionally textured (stretched or tiled).
const char* const instanced_rect_vertex = R"glsl(
uniform vec2 viewport;
uniform samplerBuffer instances;
#ifdef TEXTURED
uniform vec2 texture_size;
const int texels = 3;
#else
const int texels = 2;
#endif
flat out vec4 v_tint;
#if defined(TEXTURED) && !defined(REPEAT)
out vec2 uv;
#endif
#ifdef REPEAT
out vec2 local_position;
flat out vec2 v_size;
flat out vec4 v_source;
#endif
void main() {
    int record = gl_VertexID >> 2;
    int corner = gl_VertexID & 3;
    vec2 a_position = vec2(float(corner >> 1), float(1 - (corner & 1)));
    int base = record * texels;
    v_tint = texelFetch(instances, base);
    vec4 placed = texelFetch(instances, base + 1);
    vec2 local = a_position * placed.zw;
    vec2 view_position = placed.xy + local;
#ifdef TEXTURED
    vec4 source = texelFetch(instances, base + 2);
#ifdef REPEAT
    local_position = local;
    v_size = placed.zw;
    v_source = source;
#else
    uv = (source.xy + a_position * source.zw) / texture_size;
#endif
#endif
    gl_Position = vec4(view_position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// REPEAT needs TEXTURED defined too, since that declares the sampler. Tiling wraps in pixels
// before dividing by the texture size, so a tile can be any region of a larger texture. In a
// rectangle 50 high with a region 20 high, a pixel 5 above the bottom is 45 below the top and
// reads 5 rows into the third tile. The region's width and height are divisors of mod and must not
// be zero. The final flip means the tiled variant counts the region's y from the v = 1 edge,
// whereas the stretched one counts it from v = 0, so records are not interchangeable between them.
const char* const instanced_rect_fragment = R"glsl(
flat in vec4 v_tint;
#ifdef TEXTURED
uniform sampler2D tex;
#endif
#if defined(TEXTURED) && !defined(REPEAT)
in vec2 uv;
#endif
#ifdef REPEAT
uniform vec2 texture_size;
in vec2 local_position;
flat in vec2 v_size;
flat in vec4 v_source;
#endif
out vec4 frag_color;
void main() {
    vec4 color = v_tint;
#if defined(TEXTURED) && !defined(REPEAT)
    color *= texture(tex, uv);
#elif defined(REPEAT)
    // Tiles are anchored at the top edge.
    vec2 flipped = vec2(local_position.x, v_size.y - local_position.y);
    vec2 texel_position = v_source.xy + mod(flipped, v_source.zw);
    vec2 tiled_uv = texel_position / texture_size;
    tiled_uv.y = 1.0 - tiled_uv.y;
    color *= texture(tex, tiled_uv);
#endif
    frag_color = color;
}
)glsl";

// Position and size are uniforms here, not instance records, so each rectangle needs its own draw.
// As a_position runs from 0 to 1, uv counts cells from the rectangle's bottom-left corner: a 40 by
// 20 rectangle with cells of 8 spans 5 by 2.5, leaving the partial cells at the right and top. The
// pattern therefore moves with the rectangle instead of staying fixed to the frame. The cell size
// is a divisor and must not be zero, and it must be in the same device pixels as the size.
const char* const checkerboard_vertex = R"glsl(
layout(location = 0) in vec2 a_position;
uniform vec2 viewport;
uniform vec2 position;
uniform vec2 size;
uniform float checkerboard_size;
out vec2 uv;
void main() {
    uv = (a_position * size) / checkerboard_size;
    vec2 view_position = position + a_position * size;
    gl_Position = vec4(view_position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// The parity of the cell's column plus row picks the colour: uv (0.5, 0.5) sums to 0 and gives the
// front colour, (1.2, 0.5) sums to 1 and gives the back colour, and (1.2, 1.7) sums to 2 and is
// front again. The bottom-left cell is thus front. is_back is exactly 0 or 1, so the weighted sum
// selects one colour and never blends the two; cell edges stay hard. Both colours are written as
// given and have to arrive premultiplied.
const char* const checkerboard_fragment = R"glsl(
uniform vec4 front_color;
uniform vec4 back_color;
in vec2 uv;
out vec4 frag_color;
void main() {
    float is_back = mod(floor(uv.x) + floor(uv.y), 2.0);
    frag_color = is_back * back_color + (1.0 - is_back) * front_color;
}
)glsl";

// Glyphs from an atlas of per-channel coverage, for dual-source blending.
const char* const glyph_vertex = R"glsl(
uniform vec2 viewport;
uniform samplerBuffer instances;
uniform float texture_size;
out vec2 uv;
flat out vec4 v_tint;
#if defined(FADED) || defined(CLIPPED) || defined(SUBPIXEL_INTERP)
out float view_x;
#endif
#if defined(FADED) || defined(CLIPPED)
flat out vec2 v_range;
#endif
#ifdef SUBPIXEL_INTERP
flat out float left_edge;
flat out float right_edge;
flat out float subpixel;
#endif
void main() {
    int record = gl_VertexID >> 2;
    int corner = gl_VertexID & 3;
    vec2 a_position = vec2(float(corner >> 1), float(1 - (corner & 1)));
    int base = record * 3;
    v_tint = texelFetch(instances, base);
    vec4 placed = texelFetch(instances, base + 1);
    vec4 source = texelFetch(instances, base + 2);
    vec2 position = placed.xy;
    vec2 size = placed.zw;
#ifdef SUBPIXEL_INTERP
    left_edge = position.x;
    right_edge = position.x + size.x;
    subpixel = position.x - floor(position.x);
    position.x = floor(position.x);
    size.x += 1.0;
#endif
    uv = (source.xy + a_position * size) / texture_size;
    vec2 view_position = position + a_position * size;
#if defined(FADED) || defined(CLIPPED) || defined(SUBPIXEL_INTERP)
    view_x = view_position.x;
#endif
#if defined(FADED) || defined(CLIPPED)
    v_range = source.zw;
#endif
    gl_Position = vec4(view_position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// SUBPIXEL_INTERP shifts a glyph by a fraction of a pixel by mixing each texel with its left
// neighbour. A glyph 4 wide at x = 10.25 covers pixels 10 to 14: pixel 10 takes 0.75 of the first
// column, pixel 14 takes 0.25 of the last, and the two inside tests zero whichever texel lies
// beyond the glyph, keeping atlas neighbours out. FADED needs its start below its end, as
// smoothstep is undefined otherwise; a range of 100 to 120 halves coverage at 110. CLIPPED
// includes both ends. With NO_THREE_CHANNEL_ALPHA there is one output, and green coverage serves
// all channels.
const char* const glyph_fragment = R"glsl(
uniform sampler2D tex;
uniform float texture_size;
in vec2 uv;
flat in vec4 v_tint;
#if defined(FADED) || defined(CLIPPED) || defined(SUBPIXEL_INTERP)
in float view_x;
#endif
#if defined(FADED) || defined(CLIPPED)
flat in vec2 v_range;
#endif
#ifdef SUBPIXEL_INTERP
flat in float left_edge;
flat in float right_edge;
flat in float subpixel;
#endif
#ifdef NO_THREE_CHANNEL_ALPHA
out vec4 frag_color;
#else
layout(location = 0, index = 0) out vec4 frag_color;
layout(location = 0, index = 1) out vec4 frag_coverage;
#endif
void main() {
    vec4 color;
    vec4 coverage;
#if defined(COLORED)
    color = texture(tex, uv) * v_tint.a;
    coverage = vec4(color.a);
#elif defined(SUBPIXEL_INTERP)
    float inside_right = ceil(view_x) <= right_edge ? 1.0 : 0.0;
    float inside_left = left_edge <= floor(view_x) ? 1.0 : 0.0;
    vec4 a = texture(tex, uv) * inside_right;
    vec4 b = texture(tex, vec2(uv.x - 1.0 / texture_size, uv.y)) * inside_left;
    color = v_tint;
    coverage = mix(a, b, subpixel) * v_tint.a;
#else
    color = v_tint;
    coverage = texture(tex, uv) * v_tint.a;
#endif
#ifdef FADED
    coverage *= 1.0 - smoothstep(v_range.x, v_range.y, view_x);
#endif
#ifdef CLIPPED
    coverage *= (v_range.x <= view_x && view_x <= v_range.y) ? 1.0 : 0.0;
#endif
#ifdef NO_THREE_CHANNEL_ALPHA
    frag_color = color * coverage.g;
#else
    frag_color = color;
    frag_coverage = coverage;
#endif
}
)glsl";

// Straight lines: a 3 x 2 transform maps the unit square onto the line's quad.
const char* const line_vertex = R"glsl(
layout(location = 0) in vec2 a_position;
uniform vec2 viewport;
uniform samplerBuffer instances;
#ifdef STIPPLED
const int texels = 4;
out float stipple_pos;
flat out vec2 v_stipple;
#else
const int texels = 3;
#endif
#ifdef SQUIGGLE
out vec2 line_pos;
flat out float v_width;
#endif
flat out vec4 v_tint;
void main() {
    int base = gl_InstanceID * texels;
    v_tint = texelFetch(instances, base);
    vec4 m0 = texelFetch(instances, base + 1);
    vec4 m1 = texelFetch(instances, base + 2);
    mat3x2 transform = mat3x2(m0.rg, m0.ba, m1.rg);
    vec2 view_position = transform * vec3(a_position, 1.0);
#ifdef SQUIGGLE
    line_pos = vec2(a_position.x * m1.a, a_position.y * m1.b);
    v_width = m1.b;
#endif
#ifdef STIPPLED
    vec4 stipple = texelFetch(instances, base + 3);
    stipple_pos = (stipple.y + a_position.x * stipple.x) / stipple.z;
    v_stipple = stipple.zw;
#endif
    gl_Position = vec4(view_position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// Cubic Bezier curves, tessellated along the shared strip.
const char* const bezier_vertex = R"glsl(
layout(location = 0) in vec2 a_position;
uniform vec2 viewport;
uniform samplerBuffer instances;
uniform uint segments;
#ifdef STIPPLED
const int texels = 5;
out float stipple_pos;
flat out vec2 v_stipple;
#else
const int texels = 4;
#endif
#ifdef ANTIALIAS
flat out float v_line_width;
out float across;
#endif
flat out vec4 v_tint;
void main() {
    int base = gl_InstanceID * texels;
    v_tint = texelFetch(instances, base);
    vec4 p01 = texelFetch(instances, base + 1);
    vec4 p23 = texelFetch(instances, base + 2);
    float width = texelFetch(instances, base + 3).r;
    vec2 p0 = p01.xy;
    vec2 p1 = p01.zw;
    vec2 p2 = p23.xy;
    vec2 p3 = p23.zw;
    float t = a_position.x / float(segments);
    float u = 1.0 - t;
    vec2 point = p0 * u * u * u + 3.0 * p1 * u * u * t + 3.0 * p2 * u * t * t + p3 * t * t * t;
    vec2 tangent = -3.0 * p0 * u * u + 3.0 * p1 * (1.0 - 4.0 * t + 3.0 * t * t) +
                   3.0 * p2 * (2.0 * t - 3.0 * t * t) + 3.0 * p3 * t * t;
    vec2 normal = vec2(-tangent.y, tangent.x);
    float half_width = width / 2.0;
#ifdef ANTIALIAS
    half_width += 0.5;
#endif
    float offset = (a_position.y * 2.0 - 1.0) * half_width;
    vec2 view_position = point + offset * normalize(normal);
#ifdef ANTIALIAS
    v_line_width = width;
    across = offset;
#endif
#ifdef STIPPLED
    vec4 stipple = texelFetch(instances, base + 4);
    stipple_pos = (stipple.y + t * stipple.x) / stipple.z;
    v_stipple = stipple.zw;
#endif
    gl_Position = vec4(view_position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// Serves both line_vertex and bezier_vertex, but SQUIGGLE inputs come only from the first and
// ANTIALIAS inputs only from the second. v_stipple holds the period and then the drawn length, so
// 5 and 3 draw while the fraction is below 0.6. For a squiggle in a quad 5 high with a stroke of
// 1, the stroke's centre swings between 0.5 and 4.5 and so stays within the quad; the quad must be
// higher than the stroke, or mod gets a zero or negative period. Antialiasing gives half coverage
// at the nominal edge and none half a pixel beyond, which is why bezier_vertex widens its strip by
// 0.5.
const char* const line_fragment = R"glsl(
flat in vec4 v_tint;
#ifdef STIPPLED
in float stipple_pos;
flat in vec2 v_stipple;
#endif
#ifdef SQUIGGLE
uniform float squiggle_width;
in vec2 line_pos;
flat in float v_width;
#endif
#ifdef ANTIALIAS
flat in float v_line_width;
in float across;
#endif
out vec4 frag_color;
void main() {
    vec4 color = v_tint;
#ifdef STIPPLED
    if (fract(stipple_pos) >= v_stipple.y / v_stipple.x)
        color *= 0.0;
#endif
#ifdef SQUIGGLE
    // A triangle wave of the stroke's thickness between the quad's edges.
    float period = v_width - squiggle_width;
    float wave_y = abs(period - mod(line_pos.x - 0.5, 2.0 * period));
    float half_stroke = squiggle_width / 2.0;
    color *= abs(wave_y + half_stroke - line_pos.y) <= half_stroke ? 1.0 : 0.0;
#endif
#ifdef ANTIALIAS
    color *= smoothstep(-0.5, 0.5, v_line_width / 2.0 - abs(across));
#endif
    frag_color = color;
}
)glsl";

// Polygons whose vertices are already in view space.
const char* const view_space_vertex = R"glsl(
layout(location = 0) in vec2 a_position;
uniform vec2 viewport;
void main() {
    gl_Position = vec4(a_position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// Takes nothing from the vertex stage but the position, so it links with any of the vertex texts.
// The colour is a uniform, which means that shapes of different colours cannot share a draw. It is
// written unchanged and must already be premultiplied: half-transparent red is (0.5, 0, 0, 0.5).
// Edges get no smoothing here, and with blending on, triangles that overlap would darken or
// thicken a translucent fill where they meet, so the geometry should cover each pixel once.
const char* const solid_fragment = R"glsl(
uniform vec4 tint;
out vec4 frag_color;
void main() {
    frag_color = tint;
}
)glsl";

// Linear gradients between two points.
const char* const gradient_vertex = R"glsl(
layout(location = 0) in vec2 a_position;
uniform vec2 viewport;
uniform vec2 position;
uniform vec2 size;
out vec2 view_position;
void main() {
    view_position = position + a_position * size;
    gl_Position = vec4(view_position / viewport * 2.0 - 1.0, 0.0, 1.0);
}
)glsl";

// Projects the pixel onto the line from point1 to point2; the first division makes the direction a
// unit vector and the second turns the projected distance into a fraction. From (0, 0) to (100,
// 0), a pixel at (25, 40) projects to 25 and gets t = 0.25, whatever its y. The clamp extends the
// end colours past both points. The points must be in view space with y up, like view_position,
// and must differ, because their distance is a divisor. Mixing premultiplied colours keeps a fade
// to transparent in hue: halfway from opaque red it is (0.5, 0, 0, 0.5).
const char* const gradient_fragment = R"glsl(
uniform vec2 point1;
uniform vec2 point2;
uniform vec4 color1;
uniform vec4 color2;
in vec2 view_position;
out vec4 frag_color;
void main() {
    vec2 diff = point2 - point1;
    float dist = length(diff);
    float t = clamp(dot(view_position - point1, diff / dist) / dist, 0.0, 1.0);
    frag_color = mix(color1, color2, t);
}
)glsl";

} // namespace shader_text
