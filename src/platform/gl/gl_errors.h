// Turning the OpenGL state into error texts and log lines: pending errors, shader and program logs,
// and the debug-output messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads one pending OpenGL error: false when there is none. Otherwise logs it and, with an error text
// given, sets the text to its name ("Unknown Error (N)" for a code without one).
bool check_gl_error(std::string* error = nullptr);
// What check_gl_error does with the code it read: false for 0, else the log line and error text.
bool report_gl_error(uint32_t code, std::string* error);
// The name of an OpenGL error code; empty for a code without one.
const char* gl_error_name(uint32_t code);

// Compiles the sources (each ending at its NUL) into the shader; the compiler's log becomes the error
// text when it fails. `name` is the shader's name in log lines.
bool compile_gl_shader(uint32_t shader, const std::vector<const char*>& sources, const std::string& name,
                       std::string& error);
// Creates a program (its name lands in program_id at once), attaches the shaders and links them.
bool link_gl_program(uint32_t& program_id, const std::vector<uint32_t>& shaders, const std::string& name,
                     std::string& error);

// Turns on synchronous debug output with low-severity messages, logged by gl_debug_message_callback.
// Once per new context, when GL debugging is on for the process.
void gl_debug_callback_setup();
void gl_debug_message_callback(uint32_t source, uint32_t type, uint32_t id, uint32_t severity, int32_t length,
                               const char* message, const void* user_data);
