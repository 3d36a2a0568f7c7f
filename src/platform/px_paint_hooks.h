// Where the render library plugs its render contexts into window painting. The platform layer never
// depends on the render library: the render library installs these hooks at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/geometry.h"

class px_render_context;

// Frees a render context through the function of the library that made it: the platform layer cannot
// see the context's type. Without a function the context is not owned and nothing is freed.
struct px_render_context_deleter {
    void (*destroy)(px_render_context* context) = nullptr;
    void operator()(px_render_context* context) const {
        if (destroy)
            destroy(context);
    }
};
using px_render_context_ptr = std::unique_ptr<px_render_context, px_render_context_deleter>;

// A frame's back buffer: premultiplied BGRA words (0xAARRGGBB), rows stride pixels apart.
struct px_raster_target {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

struct px_paint_hooks {
    // A render context over the back buffer for one frame: bounds is the painted area in pixels,
    // scale the client scale. Null when no context can be made.
    px_render_context_ptr (*create_raster_context)(const px_raster_target& target, const rect& bounds,
                                                   double scale, int rendering_params_index) = nullptr;
    // A window's OpenGL data: its share group's programs, buffers and textures, shared with the data
    // of another window of the group when given. Called with the window's context current; null with
    // the error text set when the data cannot be made. Without these hooks windows stay raster.
    void* (*create_gl_data)(void* shared_with, std::string& error) = nullptr;
    // Called with a context of the window's share group current.
    void (*destroy_gl_data)(void* data) = nullptr;
    // A render context over an OpenGL window's bound frame buffer (width x height pixels) for one
    // frame, with its GL data: clip is the painted area in pixels, cleared to the background (a
    // premultiplied 0xAARRGGBB word). Called with the window's context current; the context is
    // destroyed, drawing what it still holds, before the frame is copied to the window. Without it
    // the painted area only shows the background. The frame buffer generation changes whenever the
    // buffer's pixels were made or drawn apart from these contexts (0: unknown); while it stays,
    // the buffer holds what the last context left.
    px_render_context_ptr (*create_gl_context)(void* gl_data, int width, int height, const pixel_rect& clip,
                                               double scale, int rendering_params_index, uint32_t background,
                                               uint64_t frame_buffer_generation) = nullptr;
    // Frame timing: called when a paint starts and when it has been copied to the window.
    void (*frame_started)() = nullptr;
    void (*frame_finished)() = nullptr;
};

// Installs the hooks (a copy is kept). Without them a paint only fills the dirty area with the
// window's background colour.
void px_set_paint_hooks(const px_paint_hooks& hooks);
const px_paint_hooks& px_get_paint_hooks();
