// Small drawing helpers shared by controls and both render contexts: whole-texture styles, two-colour
// gradients along a rectangle, and border tests.
#pragma once

#include "render/px_render_context.h"

#include <cstdint>

// Draws the whole 1x image of the texture untinted (opaque white); the source size is (0, 0) for an
// id the texture cache does not hold.
void texture_rect_style(rect_style& out, std::int32_t texture, bool repeat);
void tinted_texture_rect_style(rect_style& out, rgba8 color, std::int32_t texture, bool repeat);

// color1 along the top edge, color2 along the bottom edge.
void draw_vertical_gradient(px_render_context& context, rect r, rgba8 color1, rgba8 color2);
// color1 at the left edge, color2 at the right edge.
void draw_horizontal_gradient(px_render_context& context, rect r, rgba8 color1, rgba8 color2);

// A side is visible when its width is above 0 and its colour's alpha byte is not 0.
bool has_visible_border(const border_style& border);
// Every side wider than 0 has the same width, and every visible side the same colour and tag. A
// border with no side wider than 0 is uniform.
bool has_uniform_border(const border_style& border);
