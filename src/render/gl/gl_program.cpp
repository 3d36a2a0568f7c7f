// The program record: uniform locations in a small open-addressing table keyed by name.
#include "render/gl/gl_program.h"

#include <cstring>

#include "core/memory/hash.h"
#include "platform/gl/gl_api.h"

namespace {

// Resolves uniform names to locations and sets uniform values through them. Every setter goes
// through uniform_location, which tries the table first and asks OpenGL only on a miss. The
// table's size is zero or a power of two, and a quarter of it or more stays empty, which is what
// lets the probing in find end. A name the program lacks is cached as -1, a location OpenGL
// silently ignores when a value is set.
size_t start_index(const char* name, size_t mask) {
    return static_cast<size_t>(mx3_hash(name, std::strlen(name), 7)) & mask;
}

} // namespace

gl_program::~gl_program() {
    if (id != 0 && gl::glDeleteProgram)
        gl::glDeleteProgram(id);
}

// The table must not be empty, since the mask comes from its size. Steps of 1, 2, 3 and so on
// visit every slot of a power-of-two table, so a free slot is always reached.
gl_program::slot& gl_program::find(const char* name) {
    const size_t mask = slots_.size() - 1;
    size_t index = start_index(name, mask);
    for (size_t probe = 1;; ++probe) {
        slot& candidate = slots_[index];
        if (!candidate.name || std::strcmp(candidate.name, name) == 0)
            return candidate;
        index = (index + probe) & mask;
    }
}

void gl_program::grow() {
    std::vector<slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 2 : old.size() * 2, slot{});
    // The mask has changed, so each name is placed afresh instead of copied by position.
    for (const slot& s : old) {
        if (s.name)
            find(s.name) = s;
    }
}

int32_t gl_program::uniform_location(const char* name) {
    if (!slots_.empty()) {
        const slot& found = find(name);
        if (found.name)
            return found.location;
    }
    const int32_t location = gl::glGetUniformLocation(id, name);
    // Grows when one more entry would pass three quarters full: 4 slots take a third entry (12 <
    // 12 fails), but the fourth makes 12 < 16 and doubles them to 8.
    if (3 * slots_.size() < 4 * entries_ + 4)
        grow();
    // Searched only after grow, which moves the slots.
    slot& free_slot = find(name);
    free_slot.name = name;
    free_slot.location = location;
    ++entries_;
    return location;
}

void gl_program::set_float(const char* name, float value) {
    gl::glUniform1f(uniform_location(name), value);
}

void gl_program::set_vec2(const char* name, float x, float y) {
    gl::glUniform2f(uniform_location(name), x, y);
}

void gl_program::set_point(const char* name, vec2 point) {
    gl::glUniform2f(uniform_location(name), static_cast<float>(point.x), static_cast<float>(point.y));
}

void gl_program::set_vec4(const char* name, float x, float y, float z, float w) {
    gl::glUniform4f(uniform_location(name), x, y, z, w);
}

void gl_program::set_int(const char* name, int32_t value) {
    gl::glUniform1i(uniform_location(name), value);
}

void gl_program::set_uint(const char* name, uint32_t value) {
    gl::glUniform1ui(uniform_location(name), value);
}

void gl_color_floats(uint32_t rgba, bool premultiply, float out[4]) {
    float r = float(rgba & 0xFF) / 255;
    float g = float((rgba >> 8) & 0xFF) / 255;
    float b = float((rgba >> 16) & 0xFF) / 255;
    const float a = float(rgba >> 24) / 255;
    if (premultiply) {
        r *= a;
        g *= a;
        b *= a;
    }
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}

void gl_program::set_color(const char* name, uint32_t rgba, bool premultiply) {
    float c[4];
    gl_color_floats(rgba, premultiply, c);
    gl::glUniform4f(uniform_location(name), c[0], c[1], c[2], c[3]);
}
