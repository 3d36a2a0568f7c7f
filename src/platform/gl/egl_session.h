// The process's EGL display over the window system's connection (X11, or surfaceless for headless
// windows), its configs, contexts and surfaces. Handles are opaque here so that EGL stays inside
// this folder.
#pragma once

#include <cstdint>
#include <string>

struct egl_handles {
    void* config = nullptr;
    void* context = nullptr;
    void* surface = nullptr;
};

// Where windows get their surfaces: an X11 connection (Display*) or, with none, surfaceless Mesa with
// pbuffer surfaces standing in for windows.
struct gl_native_display {
    void* x11_display = nullptr;
};

// The display, initialised on first use; false (with EGL's error name in error) when EGL cannot be had.
bool egl_open(const gl_native_display& native, std::string& error);
// Once no context uses the display: an X11 display is terminated (its connection may close next).
void egl_close();

// A config for a window: with an X11 display, one whose visual has alpha when transparent; visual_id
// takes the X visual to create the window with (0 for surfaceless).
bool egl_choose_config(bool transparent, void*& config, uint32_t& visual_id, std::string& error);
// An OpenGL 4.1 core context sharing objects with share_with (may be null); null when refused.
void* egl_create_context(void* config, void* share_with);
// A surface on the X window, or a pbuffer of the size for surfaceless displays; null on failure.
void* egl_create_window_surface(void* config, unsigned long x_window);
void* egl_create_pbuffer(void* config, int width, int height);
// Whether the surface keeps its contents across swaps (then only dirty areas need copying).
bool egl_preserve_swaps(void* config, void* surface);
bool egl_make_current(void* surface, void* context);
void egl_release_current();
void egl_swap(void* surface);
// Swaps of the current surface do not wait for the display.
void egl_no_swap_interval();
void egl_destroy(void* surface, void* context);
// The name of EGL's last error ("EGL_BAD_MATCH"), which stands for the system's error text.
std::string egl_error_text();
