// One OpenGL program of the renderer: its name, its cache of uniform locations and the uniform
// setters the batches and the render context use.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

// A packed colour (bytes red, green, blue, alpha) as four floats, premultiplied by its alpha when asked.
void gl_color_floats(uint32_t rgba, bool premultiply, float out[4]);

class gl_program {
public:
    gl_program() = default;
    gl_program(const gl_program&) = delete;
    gl_program& operator=(const gl_program&) = delete;
    // Deletes the program when it was made.
    ~gl_program();

    // The OpenGL program name; 0 while not built.
    uint32_t id = 0;

    // The location of a uniform, asked of OpenGL once per name and cached (also -1). The name must
    // live as long as the program: the cache keeps the pointer (string literals).
    int32_t uniform_location(const char* name);

    // Each acts on the current program (glUseProgram first).
    void set_float(const char* name, float value);
    void set_vec2(const char* name, float x, float y);
    void set_point(const char* name, vec2 point);
    void set_vec4(const char* name, float x, float y, float z, float w);
    void set_int(const char* name, int32_t value);
    void set_uint(const char* name, uint32_t value);
    // A packed colour (bytes red, green, blue, alpha), premultiplied by its alpha when asked.
    void set_color(const char* name, uint32_t rgba, bool premultiply);

    size_t cached_uniforms() const { return entries_; }
    size_t cache_slots() const { return slots_.size(); }

private:
    struct slot {
        const char* name = nullptr;
        int32_t location = -1;
    };
    // The slot holding the name, or the empty slot where it would go.
    slot& find(const char* name);
    void grow();

    std::vector<slot> slots_;
    size_t entries_ = 0;
};
