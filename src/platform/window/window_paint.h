// Inside the platform layer: painting a window's damaged area through the render library's hooks.
#pragma once

struct px_window_t;

// Paints the window's damaged area.
void px_paint_window(px_window_t* window);

// Frees the shared raster back buffer.
void release_back_buffer();

// Whether the shared raster back buffer holds pixels: it is freed after 2 s without a raster paint.
bool raster_back_buffer_held();
