// A window's OpenGL side inside the platform layer: its context and surface, its share group's data
// (made by the render library through the paint hooks), and the frame buffer it paints into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/memory/ref_counted.h"
#include "platform/geometry.h"
#include "platform/gl/egl_session.h"

struct px_window_t;

struct px_window_gl {
    egl_handles egl;
    // The render library's data for this window (holding its share group's loader).
    void* data = nullptr;
    // Only the dirty rectangles go to the window when its surface keeps its contents across swaps.
    bool preserved = false;
    // A pbuffer stands in for the window on surfaceless displays: its size, and the pixels read back
    // from it for the window's snapshot.
    bool pbuffer = false;
    int surface_width = 0;
    int surface_height = 0;
    std::vector<uint32_t> read_back;
    // Whether the driver reads rows top first on request (GL_MESA_pack_invert): 0 not asked yet,
    // 1 yes, -1 no (the rows are then turned over after reading).
    int pack_invert = 0;
    uint32_t framebuffer = 0;
    uint32_t renderbuffer = 0;
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    // Changes whenever the frame buffer's pixels are made anew or drawn past the render library.
    uint64_t framebuffer_generation = 0;
    bool framebuffer_used = false;
    SP<ref_counted> framebuffer_release;
    bool vendor_is_intel = false;
};

// Before the window system's window exists: whether this window should try OpenGL (asked for, the
// render library's hooks installed, OpenGL not failed before) and, if so, the visual to create it
// with. False after reporting a failure; the window is then raster.
bool gl_window_wanted(uint32_t flags, void*& config, uint32_t& visual_id);
// After the window exists: the context, surface and GL data. On failure the window stays raster and
// OpenGL is off for the rest of the process.
void gl_window_setup(px_window_t* window, void* config);
// Paints the damaged areas through the frame buffer and copies them to the window.
void gl_paint_window(px_window_t* window, const std::vector<pixel_rect>& areas, const rect& bounds_dip,
                     const std::vector<rect>& dirty, double scale);
// Frees the frame buffer, the GL data, the surface and the context (before the window goes).
void gl_window_teardown(px_window_t* window);
// The frame buffer's release check: kept while painted since the last check, else freed.
void gl_free_framebuffer(px_window_t* window);

// Tests only: what the set-up reads from the driver can be replaced (a version text, an entry-point
// lookup), and the process-wide failure forgotten.
struct gl_setup_overrides {
    std::string version;
    void* (*lookup)(const char* name) = nullptr;
};
gl_setup_overrides& gl_test_overrides();
void reset_gl_failure();
bool gl_failed_in_process();
