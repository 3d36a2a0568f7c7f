// The EGL display, configs, contexts and surfaces behind OpenGL windows.
#include "platform/gl/egl_session.h"

#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace {

// The display in use. An X11 display is terminated with its last context, before its connection
// closes; the surfaceless one stays for the process, so the driver is loaded once (and its memory
// stays reachable to leak checkers).
EGLDisplay display = EGL_NO_DISPLAY;
// Set by the first successful surfaceless open and not reset afterwards, so later opens reuse it
// without initialising again.
EGLDisplay surfaceless_display = EGL_NO_DISPLAY;
EGLDisplay x11_display = EGL_NO_DISPLAY;
// The kind of display the latest egl_open asked for. egl_choose_config reads it to pick pbuffer or
// window configs, so the open must come first.
bool surfaceless = false;
// The X connection that x11_display was opened on, compared by address to tell whether the display
// can be reused.
void* opened_for = nullptr;

// Releases the current context first, because EGL keeps a context or surface alive past
// eglTerminate while it is current. `display` is not touched here; egl_close clears it afterwards.
void terminate_x11_display() {
    eglMakeCurrent(x11_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(x11_display);
    x11_display = EGL_NO_DISPLAY;
    opened_for = nullptr;
}

const char* egl_error_name(EGLint code) {
    switch (code) {
    case EGL_SUCCESS:
        return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
        return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE:
        return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP:
        return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
        return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE:
        return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST:
        return "EGL_CONTEXT_LOST";
    default:
        return "unknown error";
    }
}

// Reads one attribute of a config on the display in use; a failed query yields 0.
EGLint config_value(EGLConfig config, EGLint attribute) {
    EGLint value = 0;
    eglGetConfigAttrib(display, config, attribute, &value);
    return value;
}

} // namespace

// eglGetError also resets the stored error to EGL_SUCCESS, so call this once, straight after the
// call that failed and before another EGL call.
std::string egl_error_text() {
    return egl_error_name(eglGetError());
}

// Reuses the cached display of the requested kind when there is one, otherwise opens and
// initialises a new one. The cached handles are assigned only after eglInitialize succeeds, so a
// failed open is tried again by the next call.
bool egl_open(const gl_native_display& native, std::string& error) {
    surfaceless = native.x11_display == nullptr;
    if (surfaceless && surfaceless_display != EGL_NO_DISPLAY) {
        display = surfaceless_display;
        return true;
    }
    // A second window on the same X connection shares the display; a different connection falls
    // through to a fresh open.
    if (!surfaceless && x11_display != EGL_NO_DISPLAY && opened_for == native.x11_display) {
        display = x11_display;
        return true;
    }
    // Only one X11 display is kept at a time, so moving to another connection ends the old display
    // together with its contexts and surfaces.
    if (!surfaceless && x11_display != EGL_NO_DISPLAY)
        terminate_x11_display();
    const EGLenum platform = surfaceless ? EGL_PLATFORM_SURFACELESS_MESA : EGL_PLATFORM_X11_KHR;
    void* native_display = surfaceless ? EGL_DEFAULT_DISPLAY : native.x11_display;
    EGLDisplay opened = eglGetPlatformDisplay(platform, native_display, nullptr);
    EGLint major = 0, minor = 0;
    if (opened == EGL_NO_DISPLAY || !eglInitialize(opened, &major, &minor)) {
        error = egl_error_text();
        return false;
    }
    display = opened;
    if (surfaceless) {
        surfaceless_display = opened;
    } else {
        x11_display = opened;
        opened_for = native.x11_display;
    }
    return true;
}

void egl_close() {
    if (display == EGL_NO_DISPLAY)
        return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // Only the X11 display is terminated. A surfaceless one stays initialised in
    // surfaceless_display, and the next egl_open puts it back into `display`.
    if (display == x11_display)
        terminate_x11_display();
    display = EGL_NO_DISPLAY;
}

// Asks EGL for the matching configs, then picks by exact alpha size, since EGL's own matching is
// too loose for that.
bool egl_choose_config(bool transparent, void*& config, uint32_t& visual_id, std::string& error) {
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = egl_error_text();
        return false;
    }
    // The colour and alpha sizes are minimums, not exact values: an alpha size of 0 also admits
    // configs with 8 alpha bits, which is why the loop below looks again.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 surfaceless ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 transparent ? 8 : 0,
                                 EGL_NONE};
    EGLint count = 0;
    // With no output array, this call only counts the matches, so that the vector can be sized for
    // the second call.
    if (!eglChooseConfig(display, attributes, nullptr, 0, &count)) {
        error = egl_error_text();
        return false;
    }
    // Finding no match is a success to EGL and leaves no error to name, hence a text of its own.
    // It also keeps configs.front() below from reading an empty vector.
    if (count == 0) {
        error = "No EGL config offers OpenGL with 8-bit colour";
        return false;
    }
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(display, attributes, configs.data(), count, &count);
    // Opaque windows take a config without alpha (the screen's usual visual); transparent ones need
    // the 32-bit visual with alpha.
    EGLConfig chosen = configs.front();
    // Takes the first exact match in EGL's order. With alpha sizes 8, 0, 0 an opaque window gets
    // the second config and a transparent one the first; with no exact match the first config
    // stands.
    for (EGLConfig candidate : configs) {
        const EGLint alpha = config_value(candidate, EGL_ALPHA_SIZE);
        if ((transparent && alpha == 8) || (!transparent && alpha == 0)) {
            chosen = candidate;
            break;
        }
    }
    config = chosen;
    visual_id = surfaceless ? 0 : static_cast<uint32_t>(config_value(chosen, EGL_NATIVE_VISUAL_ID));
    return true;
}

// The bound API decides what kind of context eglCreateContext makes, and the binding is per
// thread, so it is set again here instead of relying on egl_choose_config.
void* egl_create_context(void* config, void* share_with) {
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 4,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 1,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    eglBindAPI(EGL_OPENGL_API);
    EGLContext context =
        eglCreateContext(display, config, share_with ? share_with : EGL_NO_CONTEXT, attributes);
    return context == EGL_NO_CONTEXT ? nullptr : context;
}

void* egl_create_window_surface(void* config, unsigned long x_window) {
    EGLNativeWindowType native = x_window;
    EGLSurface surface = eglCreateWindowSurface(display, config, native, nullptr);
    return surface == EGL_NO_SURFACE ? nullptr : surface;
}

// Sizes below 1 are raised to 1, so a window of 0 by 300 gets a 1 by 300 pbuffer and still has a
// surface to make current.
void* egl_create_pbuffer(void* config, int width, int height) {
    const EGLint attributes[] = {EGL_WIDTH, width > 0 ? width : 1, EGL_HEIGHT, height > 0 ? height : 1,
                                 EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, attributes);
    return surface == EGL_NO_SURFACE ? nullptr : surface;
}

// EGL accepts preserved swaps only for configs that carry this bit, so it is checked before
// asking. False means the contents cannot be relied on after a swap.
bool egl_preserve_swaps(void* config, void* surface) {
    if (!(config_value(config, EGL_SURFACE_TYPE) & EGL_SWAP_BEHAVIOR_PRESERVED_BIT))
        return false;
    return eglSurfaceAttrib(display, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED) == EGL_TRUE;
}

// The same surface serves for drawing and reading. A null surface is passed as EGL_NO_SURFACE.
bool egl_make_current(void* surface, void* context) {
    return eglMakeCurrent(display, surface ? surface : EGL_NO_SURFACE, surface ? surface : EGL_NO_SURFACE,
                          context) == EGL_TRUE;
}

void egl_release_current() {
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// EGL applies the interval to the surface current on the calling thread, so egl_make_current has
// to come first.
void egl_no_swap_interval() {
    eglSwapInterval(display, 0);
}

void egl_swap(void* surface) {
    eglSwapBuffers(display, surface);
}

// Call this before egl_close, which clears `display` and turns this into a no-op. Either handle
// may be null, as after a half-finished set-up. EGL defers destroying anything still current until
// it is released.
void egl_destroy(void* surface, void* context) {
    if (display == EGL_NO_DISPLAY)
        return;
    if (surface)
        eglDestroySurface(display, surface);
    if (context)
        eglDestroyContext(display, context);
}
