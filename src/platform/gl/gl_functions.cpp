// Loading the OpenGL entry points by name, once per process.
#include "platform/gl/gl_api.h"

#include <EGL/egl.h>

namespace gl {
// The pointers and the lookup table both expand from GL_ENTRY_POINTS, so a row added there reaches
// both.
#define GL_DEFINE_ENTRY_POINT(required, type, name) type name = nullptr;
GL_ENTRY_POINTS(GL_DEFINE_ENTRY_POINT)
#undef GL_DEFINE_ENTRY_POINT
} // namespace gl

namespace {

bool loaded = false;

// Ties a name to its pointer; `slot` drops the function type so that one loop can fill them all.
struct entry_point {
    const char* name;
    void** slot;
    bool required;
};

// clang-format off
const entry_point entry_points[] = {
#define GL_TABLE_ROW(required, type, name) {#name, reinterpret_cast<void**>(&gl::name), required},
    GL_ENTRY_POINTS(GL_TABLE_ROW)
#undef GL_TABLE_ROW
};
// clang-format on

} // namespace

void* egl_proc_lookup(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool load_gl_functions(std::string& error, gl_proc_lookup lookup) {
    if (loaded)
        return true;
    for (const entry_point& entry : entry_points) {
        *entry.slot = lookup(entry.name);
        // A missing optional name just stays null. A missing required one leaves `loaded` false,
        // with earlier pointers already filled, and the next call starts again from the first row.
        if (!*entry.slot && entry.required) {
            error = std::string("Failed to load OpenGL function: ") + entry.name;
            return false;
        }
    }
    loaded = true;
    return true;
}

bool gl_functions_loaded() {
    return loaded;
}

void reset_gl_functions() {
    for (const entry_point& entry : entry_points)
        *entry.slot = nullptr;
    loaded = false;
}
