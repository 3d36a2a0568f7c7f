// The UI scale (the user's "ui_scale" preference) and snapping of coordinates to device pixels.
// Results are reproduced bit for bit: themes and layouts are written against them.
#pragma once

#include "platform/geometry.h"

struct px_window_t;

// The process-wide UI scale, 1.0 at start. Main thread.
extern double ui_scale;

// R(y): the nearest integer, computed as floor(y + h) (ceil(y - h) below 0) with h = 0.5 - 2^-52.
double snap_round(double y);

// R(x * ui_scale): a whole number of layout units.
double ui_scaled(double x);

vec2 snap_point(double scale, vec2 p);
rect snap_rect(double scale, rect r);
// Covers every device pixel the input touches.
rect snap_rect_outward(double scale, rect r);

// Snap with the window's own scale in the per-monitor DPI modes, else with the system scale.
double snap_value_for_window(const px_window_t* window, double v);
vec2 snap_point_for_window(const px_window_t* window, vec2 p);

// Stores a "ui_scale" setting read from the global settings: a value outside 0.1..4 keeps the
// previous scale; a change of 1e-10 or more logs "UI scale: ". Answers whether it was stored.
bool apply_ui_scale_setting(double value);
