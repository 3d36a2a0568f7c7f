// Painting an OpenGL window: the frame is drawn into the window's frame buffer and its dirty
// rectangles are blitted to the window's surface, then swapped (or, for headless windows, read back
// from the frame buffer).
#include <algorithm>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_window.h"
#include "platform/pixel_access.h"
#include "platform/px_paint_hooks.h"
#include "platform/px_timeouts.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

constexpr int framebuffer_release_ms = 2000;

// Surfaceless displays stand a pbuffer of the client size in for the window.
bool fit_pbuffer(px_window_gl& gl, int width, int height) {
    if (gl.surface_width == width && gl.surface_height == height)
        return true;
    egl_release_current();
    egl_destroy(gl.egl.surface, nullptr);
    gl.egl.surface = egl_create_pbuffer(gl.egl.config, width, height);
    gl.surface_width = width;
    gl.surface_height = height;
    return gl.egl.surface != nullptr;
}

void clear_to_background(const px_window_t* window, const std::vector<pixel_rect>& areas, int height) {
    const uint32_t pixel = premultiplied_pixel(window->background).value;
    glClearColor(float((pixel >> 16) & 0xFF) / 255, float((pixel >> 8) & 0xFF) / 255,
                 float(pixel & 0xFF) / 255, float(pixel >> 24) / 255);
    glEnable(GL_SCISSOR_TEST);
    for (const pixel_rect& area : areas) {
        glScissor(area.x0, height - area.y1, area.width(), area.height());
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

// Asks the driver to write read rows top first; false when it cannot (asked once per window, an
// unknown name being the answer).
bool read_rows_top_first(px_window_gl& gl) {
    if (gl.pack_invert < 0)
        return false;
    glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    if (gl.pack_invert == 0)
        gl.pack_invert = glGetError() == GL_NO_ERROR ? 1 : -1;
    return gl.pack_invert > 0;
}

// Copies the rectangles of the window's frame buffer into its snapshot, top row first. OpenGL gives
// the bottom row first: the driver turns the rows over while reading when it can, else each
// rectangle's rows are turned over in place.
void read_back(px_window_t* window, px_window_gl& gl, const std::vector<pixel_rect>& rects, int width,
               int height) {
    gl.read_back.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    gl::glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    const bool top_first = read_rows_top_first(gl);
    for (const pixel_rect& r : rects) {
        uint32_t* first_row = gl.read_back.data() + static_cast<size_t>(r.y0) * width + r.x0;
        glReadPixels(r.x0, height - r.y1, r.width(), r.height(), GL_BGRA, GL_UNSIGNED_BYTE, first_row);
        if (top_first)
            continue;
        for (int top = 0, bottom = r.height() - 1; top < bottom; ++top, --bottom) {
            uint32_t* upper = first_row + static_cast<size_t>(top) * width;
            std::swap_ranges(upper, upper + r.width(), first_row + static_cast<size_t>(bottom) * width);
        }
    }
    if (top_first)
        glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    px_state.backend->present(window, gl.read_back.data(), width, height, width, rects);
}

// The window's handler paints the rectangles' bounds, whole, through the render library's OpenGL
// context; false when there is no such context. The context clears all of the bounds, and the frame
// buffer must hold the whole frame for the next one (which may keep its unchanged tiles, or have it
// all blitted), so nothing in the bounds is left out. The context goes (drawing what its batches
// hold) before the blit.
bool paint_frame(px_window_t* window, px_window_gl& gl, const std::vector<pixel_rect>& rects, int width,
                 int height, double scale) {
    const px_paint_hooks& hooks = px_get_paint_hooks();
    if (!hooks.create_gl_context || !window->handler || rects.empty())
        return false;
    pixel_rect bounds = rects.front();
    for (const pixel_rect& r : rects)
        bounds = unite_pixel_rects(bounds, r);
    px_render_context_ptr context =
        hooks.create_gl_context(gl.data, width, height, bounds, scale, 0,
                                premultiplied_pixel(window->background).value, gl.framebuffer_generation);
    if (!context)
        return false;
    const rect bounds_dip{bounds.x0 / scale, bounds.y0 / scale, bounds.x1 / scale, bounds.y1 / scale};
    window->handler->paint(context.get(), bounds_dip, &bounds_dip, 1);
    return true;
}

} // namespace

void gl_paint_window(px_window_t* window, const std::vector<pixel_rect>& areas, const rect&,
                     const std::vector<rect>&, double scale) {
    px_window_gl& gl = *window->gl;
    const int width = window->client_width;
    const int height = window->client_height;
    const bool has_window_surface = !gl.pbuffer;
    if (!has_window_surface && !fit_pbuffer(gl, width, height))
        return;
    if (!egl_make_current(gl.egl.surface, gl.egl.context))
        return;
    if (!gl.framebuffer) {
        gl.framebuffer_width = 0;
        gl.framebuffer_height = 0;
        gl::glGenFramebuffers(1, &gl.framebuffer);
        gl::glGenRenderbuffers(1, &gl.renderbuffer);
        gl.framebuffer_release =
            px_set_cancellable_timeout([window] { gl_free_framebuffer(window); }, framebuffer_release_ms);
    }
    std::vector<pixel_rect> rects = areas;
    if (gl.framebuffer_width != width || gl.framebuffer_height != height) {
        gl.framebuffer_width = width;
        gl.framebuffer_height = height;
        gl::glBindRenderbuffer(GL_RENDERBUFFER, gl.renderbuffer);
        gl::glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        ++gl.framebuffer_generation;
        // The new storage holds nothing yet: the whole frame is painted.
        rects = {{0, 0, width, height}};
    }
    gl::glBindFramebuffer(GL_FRAMEBUFFER, gl.framebuffer);
    gl::glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.renderbuffer);
    gl.framebuffer_used = true;
    glViewport(0, 0, width, height);
    if (!paint_frame(window, gl, rects, width, height, scale)) {
        clear_to_background(window, rects, height);
        ++gl.framebuffer_generation;
    }
    // The handler may have closed the window (and freed its OpenGL side) while painting.
    if (!px_window_alive(window)) {
        egl_release_current();
        return;
    }

    if (has_window_surface) {
        // A window surface that does not keep its contents across swaps gets the whole frame.
        const std::vector<pixel_rect> blits =
            gl.preserved ? rects : std::vector<pixel_rect>{{0, 0, width, height}};
        gl::glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        for (const pixel_rect& r : blits)
            gl::glBlitFramebuffer(r.x0, height - r.y1, r.x1, height - r.y0, r.x0, height - r.y1, r.x1,
                                  height - r.y0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        egl_swap(gl.egl.surface);
    } else {
        // The pbuffer only stands in for a window: the snapshot is read from the frame buffer itself,
        // without a copy through the pbuffer.
        read_back(window, gl, rects, width, height);
    }
    glFlush();
    egl_release_current();
}
