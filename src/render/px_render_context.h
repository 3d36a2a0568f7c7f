// The one drawing interface every control paints through, with its records. Positions are in layout
// units; the context maps them to pixels with its transform and clips to an integer pixel rectangle.
#pragma once

#include "core/base/color.h"
#include "core/text/substring.h"
#include "platform/fx_font.h"
#include "platform/geometry.h"
#include "platform/pixel_access.h"

#include <cstdint>

struct px_font;

// What draw_rect draws: a fill, or a region of a texture tinted by the colour.
struct rect_style {
    rgba8 color;
    // A texture id; 0 draws a plain fill and -1 draws nothing.
    std::int32_t texture = 0;
    // Tile the region at its own pixel size instead of stretching it.
    bool repeat = false;
    // The region of the texture, in pixels of its 1x image.
    vec2 source_min;
    vec2 source_max;
};

// Borders of draw_rounded_rect; sides in the order top, right, bottom, left.
struct border_style {
    std::uint32_t side_tags[4] = {0, 0, 0, 0};
    float widths[4] = {0, 0, 0, 0};
    argb_color colors[4];
};

// How draw_polygon shapes the corners of its outline.
enum class corner_kind : std::int32_t {
    sharp = 0,
    rounded = 1,
    bevelled = 2,
};

enum class line_kind : std::int32_t {
    solid = 0,
    stippled = 1,
    // A zigzag under text, its height the line's width.
    squiggle = 2,
};

struct line_style {
    rgba8 color;
    float width = 1;
    bool antialias = false;
    line_kind kind = line_kind::solid;
    // Drawn and skipped lengths of a stipple period, in units of the line's width.
    float stipple_on = 3;
    float stipple_off = 2;
};

class px_render_context;
// The function `invoke` calls with the context and its four values.
using px_render_invoke_function = std::uintptr_t (*)(px_render_context* context, std::uintptr_t a,
                                                     std::uintptr_t b, std::uintptr_t c, std::uintptr_t d);

// Operations that take a rect or points by pointer rewrite them into pixels; draw_rounded_rect also
// scales the radii and border widths it is given. Callers pass copies. Drawing reports nothing: what
// cannot be drawn is skipped.
class px_render_context {
public:
    virtual ~px_render_context() = default;

    virtual void draw_rect(rect* r, const rect_style& style) = 0;
    // radii: top-left, top-right, bottom-right, bottom-left.
    virtual void draw_rounded_rect(rect* r, rgba8 fill, float* radii, border_style* border) = 0;
    virtual void draw_checkerboard(rect* r, rgba8 front, rgba8 back, float cell_size) = 0;
    // Shapes the text with the font and draws the run as draw_glyphs does; the same in every context.
    virtual void draw_text(px_font* font, vec2 origin, rgba8 color, substring text,
                           bool suppress_color_glyphs);
    virtual void draw_glyphs(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                             bool suppress_color_glyphs) = 0;
    virtual void draw_glyphs_faded(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                   bool suppress_color_glyphs, float fade_start, float fade_end) = 0;
    virtual void draw_glyphs_clipped(px_font* font, vec2 origin, rgba8 color, const fx_layout* run,
                                     bool suppress_color_glyphs, float clip_start, float clip_end) = 0;
    virtual void draw_line(vec2* p0, vec2* p1, const line_style& style) = 0;
    virtual void draw_bezier(vec2* p0, vec2* p1, vec2* p2, vec2* p3, const line_style& style) = 0;
    virtual void draw_polyline(const vec2* points, std::uint32_t count, rgba8 color, float width) = 0;
    // Points clockwise as seen on screen; corner_size is the length each rounded or bevelled corner
    // cuts from its two edges.
    virtual void draw_polygon(const vec2* points, std::uint32_t count, rgba8 fill, rgba8 stroke,
                              float stroke_width, float corner_size, corner_kind corners) = 0;
    virtual void draw_linear_gradient(rect* r, vec2* point1, vec2* point2, rgba8 color1, rgba8 color2) = 0;

    virtual void translate(double dx, double dy) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void clip_rect(rect r) = 0;
    // keep_batches matters to batching contexts only: true lets drawing inside the saved state join
    // the open batches.
    virtual void save(bool keep_batches) = 0;
    virtual void restore() = 0;
    virtual bool access_pixels(pixel_access& out) = 0;
    virtual vec2 get_translation() const = 0;
    virtual vec2 get_scale() const = 0;
    virtual pixel_rect get_clip() const = 0;
    virtual double device_scale() const = 0;
    virtual std::uintptr_t invoke(std::uintptr_t unused, std::uintptr_t a, std::uintptr_t b, std::uintptr_t c,
                                  std::uintptr_t d, px_render_invoke_function function) = 0;

    virtual bool supports_batching() const = 0;
    virtual void begin_glyph_batch() = 0;
    virtual void end_glyph_batch() = 0;
    virtual void begin_rect_batch() = 0;
    virtual void end_rect_batch() = 0;
    virtual void begin_line_batch() = 0;
    virtual void end_line_batch() = 0;
};
