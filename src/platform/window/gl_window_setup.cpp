// Giving a window its OpenGL context: the config before the window exists, then the surface, the
// context shared with the first GL window that accepts it, the version check, the entry points and
// the share group's data; one failure turns OpenGL off for the process. Also the teardown.
#include <cstdlib>

#include "core/base/log.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/gl_errors.h"
#include "platform/gl/gl_window.h"
#include "platform/px_dialog.h"
#include "platform/px_paint_hooks.h"
#include "platform/px_platform.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

// Set by report_failure and read by gl_window_wanted, which then refuses every new window before
// it touches EGL. Windows that already have their context keep it. Only reset_gl_failure clears
// the flag.
bool gl_failed = false;

// glGetString gives null when it fails, for instance with no current context. The empty text
// returned instead reads as version 0.0, so the version check refuses it.
std::string text_of(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

// The first two dot-separated pieces of the version text, read as decimal numbers.
bool version_at_least_4_1(const std::string& version) {
    const size_t dot = version.find('.');
    const long major = std::strtol(version.c_str(), nullptr, 10);
    // strtol stops at the first character that is no digit: "4.6.0" gives 4 and 6 and passes,
    // "4.10" gives 4 and 10 and passes, while "4" has no dot, counts as 4.0 and fails. Text that
    // starts with a word reads as 0 and fails too.
    const long minor = dot == std::string::npos ? 0 : std::strtol(version.c_str() + dot + 1, nullptr, 10);
    return major > 4 || (major == 4 && minor >= 1);
}

// A resumable search: from is left one past the window returned, so calling again with the same
// variable goes on to the next one. Windows without a context are passed over, as they have
// nothing to share.
px_window_t* other_gl_window(const px_window_t* window, size_t& from) {
    for (; from < px_window_list.size(); ++from) {
        px_window_t* other = px_window_list[from];
        if (other != window && other->gl && other->gl->egl.context)
            return px_window_list[from++];
    }
    return nullptr;
}

bool other_gl_windows_exist(const px_window_t* window) {
    size_t from = 0;
    return other_gl_window(window, from) != nullptr;
}

// Logs the failure, shows the one message box and keeps every later window from trying OpenGL.
void report_failure(px_window_t* window, const std::string& log_line, const std::string& reason) {
    log_stream() << log_line;
    gl_failed = true;
    px_show_error_message(window, "Failed to initialize OpenGL rendering:\n" + reason);
}

// Undoes a setup that stopped at any step, and is also the last step of the teardown. The context
// is released first because EGL puts off destroying what is still current. The display is closed
// only once no other window holds a context. The reference gl dangles after the reset.
void drop_gl(px_window_t* window) {
    px_window_gl& gl = *window->gl;
    egl_release_current();
    egl_destroy(gl.egl.surface, gl.egl.context);
    window->gl.reset();
    window->uses_opengl = false;
    if (!other_gl_windows_exist(window))
        egl_close();
}

void log_context_information(const std::string& version) {
    log_stream() << "OpenGL Context Information:";
    log_stream() << "  GL API Version: " << version;
    log_stream() << "  GLSL Version: " << text_of(GL_SHADING_LANGUAGE_VERSION);
    log_stream() << "  Vendor: " << text_of(GL_VENDOR);
    log_stream() << "  Renderer: " << text_of(GL_RENDERER);
}

// Everything after the surface: false with the log line and the reason for the message box.
bool make_context(px_window_t* window, std::string& log_line, std::string& reason) {
    px_window_gl& gl = *window->gl;
    px_window_t* shared_from = nullptr;
    size_t from = 0;
    // A driver may refuse to share with one context and accept another, so each GL window is tried
    // in list order until one works. If none does, the context is created on its own below.
    while (px_window_t* other = other_gl_window(window, from)) {
        gl.egl.context = egl_create_context(gl.egl.config, other->gl->egl.context);
        if (gl.egl.context) {
            shared_from = other;
            break;
        }
    }
    if (!gl.egl.context)
        gl.egl.context = egl_create_context(gl.egl.config, nullptr);
    if (!gl.egl.context) {
        reason = egl_error_text();
        log_line = "Failed to create OpenGL Context: " + reason;
        return false;
    }
    // The version query, the function loading and the data creation below all need a current
    // context. A false return from any of them leaves this one current and stored in gl.egl, for
    // drop_gl to release and destroy.
    if (!egl_make_current(gl.egl.surface, gl.egl.context)) {
        reason = egl_error_text();
        log_line = "Failed to create OpenGL Context: " + reason;
        return false;
    }
    const std::string version =
        gl_test_overrides().version.empty() ? text_of(GL_VERSION) : gl_test_overrides().version;
    if (!version_at_least_4_1(version)) {
        reason = log_line = "Driver does not support required OpenGL version 4.1";
        return false;
    }
    // Logged only for a context that shares with no other, so further windows of a share group do
    // not repeat it.
    if (!shared_from)
        log_context_information(version);
    std::string error;
    gl_proc_lookup lookup = gl_test_overrides().lookup ? gl_test_overrides().lookup : egl_proc_lookup;
    if (!load_gl_functions(error, lookup)) {
        log_line = "Failed to load OpenGL functions: " + error;
        reason = error;
        return false;
    }
    // Reached when every existing context refused to share. This is no failure: the window goes on
    // with data of its own, because create_gl_data is then given null.
    if (!shared_from && other_gl_windows_exist(window))
        log_stream() << "OpenGL: Failed to create a shared context";
    if (gl_debug_logging)
        gl_debug_callback_setup();
    gl.data = px_get_paint_hooks().create_gl_data(shared_from ? shared_from->gl->data : nullptr, error);
    if (!gl.data) {
        log_line = "OpenGL: Error on data initialization: " + error;
        reason = error;
        return false;
    }
    gl.vendor_is_intel = text_of(GL_VENDOR) == "Intel";
    // In EGL the swap interval belongs to the surface that is current, so this has to come before
    // gl_window_setup releases the context.
    egl_no_swap_interval();
    return true;
}

} // namespace

// The overrides live for the whole process and are changed through the returned reference. An
// empty version and an unset lookup mean that the driver's own are used.
gl_setup_overrides& gl_test_overrides() {
    static gl_setup_overrides overrides;
    return overrides;
}

void reset_gl_failure() {
    gl_failed = false;
}

bool gl_failed_in_process() {
    return gl_failed;
}

// Runs before the window is created, so a failure is reported without a window. config and
// visual_id are to be used only when this returns true. A missing flag, an earlier failure or a
// missing paint hook gives a plain false with no message.
bool gl_window_wanted(uint32_t flags, void*& config, uint32_t& visual_id) {
    const px_paint_hooks& hooks = px_get_paint_hooks();
    if (!(flags & px_window_opengl) || gl_failed || !hooks.create_gl_data || !hooks.destroy_gl_data)
        return false;
    std::string error;
    if (!egl_open(px_state.backend->gl_display(), error) ||
        !egl_choose_config(flags & px_window_transparent, config, visual_id, error)) {
        report_failure(nullptr, "Failed to find suitable pixel format: " + error, error);
        return false;
    }
    return true;
}

// The outcome is read from the window: on success window->gl is set, on failure it is null again
// and uses_opengl is false.
void gl_window_setup(px_window_t* window, void* config) {
    window->gl = std::make_unique<px_window_gl>();
    window->uses_opengl = true;
    px_window_gl& gl = *window->gl;
    gl.egl.config = config;
    const unsigned long native = px_state.backend->gl_native_window(window);
    // Without a native window the drawing goes to an off-screen buffer of the client size. That
    // size is recorded here because such a buffer does not follow the window when it is resized.
    if (native) {
        gl.egl.surface = egl_create_window_surface(config, native);
    } else {
        gl.egl.surface = egl_create_pbuffer(config, window->client_width, window->client_height);
        gl.pbuffer = true;
        gl.surface_width = window->client_width;
        gl.surface_height = window->client_height;
    }
    std::string log_line;
    std::string reason;
    if (!gl.egl.surface) {
        reason = egl_error_text();
        log_line = "Failed to set pixel format: " + reason;
    } else if (make_context(window, log_line, reason)) {
        gl.preserved = native && egl_preserve_swaps(gl.egl.config, gl.egl.surface);
        // No context stays current between uses; the teardown and gl_free_framebuffer make it
        // current again before their own GL calls.
        egl_release_current();
        return;
    }
    // The window is already without OpenGL when the message box appears, so whatever runs while it
    // is shown finds no half-built state. The texts were taken earlier, since EGL keeps only the
    // latest call's error.
    drop_gl(window);
    report_failure(window, log_line, reason);
}

void gl_window_teardown(px_window_t* window) {
    if (!window->gl)
        return;
    px_window_gl& gl = *window->gl;
    // The pending release would otherwise outlive the state it works on.
    px_cancel_timeout(gl.framebuffer_release);
    gl.framebuffer_release.reset();
    // GL objects can be deleted only in a current context. If that fails the deletions are
    // skipped, and drop_gl still destroys the context and the surface.
    if (egl_make_current(gl.egl.surface, gl.egl.context)) {
        if (gl.framebuffer)
            gl::glDeleteFramebuffers(1, &gl.framebuffer);
        if (gl.renderbuffer)
            gl::glDeleteRenderbuffers(1, &gl.renderbuffer);
        if (gl.data)
            px_get_paint_hooks().destroy_gl_data(gl.data);
    }
    gl.data = nullptr;
    drop_gl(window);
}

void gl_free_framebuffer(px_window_t* window) {
    if (!px_window_alive(window) || !window->gl)
        return;
    px_window_gl& gl = *window->gl;
    // The framebuffer goes only after a whole timer period without use. A set flag is cleared and
    // the timer started again; if nothing has set the flag by the next call, the framebuffer is
    // freed.
    if (gl.framebuffer_used) {
        gl.framebuffer_used = false;
        gl.framebuffer_release = px_set_cancellable_timeout([window] { gl_free_framebuffer(window); }, 2000);
        return;
    }
    if (egl_make_current(gl.egl.surface, gl.egl.context)) {
        gl::glDeleteFramebuffers(1, &gl.framebuffer);
        gl::glDeleteRenderbuffers(1, &gl.renderbuffer);
        egl_release_current();
    }
    // Zero means there is no framebuffer, so a later teardown does not delete these names a second
    // time.
    gl.framebuffer = 0;
    gl.renderbuffer = 0;
    gl.framebuffer_width = 0;
    gl.framebuffer_height = 0;
    gl.framebuffer_release.reset();
}
