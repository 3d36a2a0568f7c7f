// OpenGL error texts and log lines for failed calls, shader compilations, program links and
// debug-output messages.
#include "platform/gl/gl_errors.h"

#include "core/base/log.h"
#include "platform/gl/gl_api.h"

namespace {

// What is left of a compiler or linker log once its trailing line ends, blanks and NULs are gone.
std::string trimmed_log(std::string log) {
    // Works from the end only, so line breaks inside a log of several lines stay: "a\nb\n"
    // followed by a NUL becomes "a\nb".
    while (!log.empty()) {
        const char last = log.back();
        if (last != '\r' && last != '\n' && last != '\t' && last != ' ' && last != '\0')
            break;
        log.pop_back();
    }
    return log;
}

// Logs (and on failure reports) a compile or link log; `prefix` is "GL Shader 'name' " or the program's.
// A failure without a log (or with one of only blanks) is reported as an unknown error.
void report_log(std::string log, bool succeeded, const std::string& prefix, const char* success_words,
                const char* failure_words, std::string& error) {
    // Trimming comes before the empty test, so a log holding only a NUL or a line end counts as no
    // log at all.
    log = trimmed_log(std::move(log));
    if (log.empty()) {
        if (!succeeded)
            log_stream() << prefix << failure_words << " due to unknown error.";
        return;
    }
    // Drivers may write warnings even when they succeed; those are logged, but the error text is
    // left alone.
    if (succeeded) {
        log_stream() << prefix << success_words << ": " << log;
        return;
    }
    error = log;
    log_stream() << prefix << failure_words << ": " << log;
}

// The driver's log of a shader or program, empty when it has none.
std::string read_log(uint32_t object, GLint length, void (*read)(GLuint, GLsizei, GLsizei*, GLchar*)) {
    // A length of 0 means there is no log, and the read is skipped.
    if (length <= 0)
        return {};
    // OpenGL's log length includes the closing NUL, so the string ends with one after the read;
    // trimmed_log takes it off.
    std::string log(static_cast<size_t>(length), '\0');
    read(object, length, nullptr, log.data());
    return log;
}

// Looks up a name in a table for consecutive codes starting at `first`. The last entry is the
// fallback, so `count` includes it: with 7 names, offsets 0 to 5 are known codes. Testing value >=
// first beforehand keeps the unsigned subtraction from wrapping.
const char* debug_name(uint32_t value, uint32_t first, const char* const* names, uint32_t count) {
    if (value >= first && value - first < count - 1)
        return names[value - first];
    return names[count - 1];
}

// Has the calling convention the driver expects and passes the message on to the public function,
// which is declared without OpenGL types.
void GLAPIENTRY debug_callback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                               const GLchar* message, const void* user_data) {
    gl_debug_message_callback(source, type, id, severity, length, message, user_data);
}

} // namespace

// Returns an empty string, not null, for other codes; report_gl_error relies on this to choose its
// "unknown" wording.
const char* gl_error_name(uint32_t code) {
    switch (code) {
    case 0x0500:
        return "GL_INVALID_ENUM";
    case 0x0501:
        return "GL_INVALID_VALUE";
    case 0x0502:
        return "GL_INVALID_OPERATION";
    case 0x0503:
        return "GL_STACK_OVERFLOW";
    case 0x0504:
        return "GL_STACK_UNDERFLOW";
    case 0x0505:
        return "GL_OUT_OF_MEMORY";
    case 0x0506:
        return "GL_INVALID_FRAMEBUFFER_OPERATION_EXT";
    case 0x8031:
        return "GL_TABLE_TOO_LARGE";
    default:
        return "";
    }
}

// glGetError clears the error it returns, so each call consumes one, and an error left by earlier
// calls is reported here as well.
bool check_gl_error(std::string* error) {
    return report_gl_error(glGetError(), error);
}

bool report_gl_error(uint32_t code, std::string* error) {
    if (code == GL_NO_ERROR)
        return false;
    const std::string name = gl_error_name(code);
    if (!name.empty()) {
        if (error)
            *error = name;
        log_stream() << "glGetError: " << name;
        return true;
    }
    // The number is decimal: code 0x0507 has no name above and gives "Unknown Error (1287)".
    if (error)
        *error = "Unknown Error (" + std::to_string(code) + ")";
    log_stream() << "glGetError, unknown: " << code;
    return true;
}

// Fails on shader 0, on an OpenGL error or on a bad compile status. The shader object is not
// deleted on failure; it stays with the caller.
bool compile_gl_shader(uint32_t shader, const std::vector<const char*>& sources, const std::string& name,
                       std::string& error) {
    if (shader == 0)
        return false;
    // With a null length array, OpenGL reads each source up to its NUL.
    gl::glShaderSource(shader, static_cast<GLsizei>(sources.size()), sources.data(), nullptr);
    if (check_gl_error(&error))
        return false;
    gl::glCompileShader(shader);
    GLint status = GL_FALSE;
    GLint log_length = 0;
    gl::glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    gl::glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &log_length);
    report_log(read_log(shader, log_length, gl::glGetShaderInfoLog), status == GL_TRUE,
               "GL Shader '" + name + "' ", "compilation log", "compilation failed", error);
    // The OpenGL error is checked first, so a pending one is consumed even when the compile
    // failed. If there is one, its name replaces the compiler's log in `error`.
    return !check_gl_error(&error) && status == GL_TRUE;
}

// Follows the same steps as compile_gl_shader. Neither the program nor the shaders are deleted
// here, even on failure, so the caller can still free the program through program_id.
bool link_gl_program(uint32_t& program_id, const std::vector<uint32_t>& shaders, const std::string& name,
                     std::string& error) {
    program_id = gl::glCreateProgram();
    if (check_gl_error(&error))
        return false;
    // Errors are checked once after the loop, so a failed attachment does not stop the remaining
    // ones from being tried.
    for (const uint32_t shader : shaders)
        gl::glAttachShader(program_id, shader);
    if (check_gl_error(&error))
        return false;
    gl::glLinkProgram(program_id);
    GLint status = GL_FALSE;
    GLint log_length = 0;
    gl::glGetProgramiv(program_id, GL_LINK_STATUS, &status);
    gl::glGetProgramiv(program_id, GL_INFO_LOG_LENGTH, &log_length);
    report_log(read_log(program_id, log_length, gl::glGetProgramInfoLog), status == GL_TRUE,
               "GL Program '" + name + "' ", "linking log", "linking failed", error);
    return !check_gl_error(&error) && status == GL_TRUE;
}

void gl_debug_callback_setup() {
    // This entry point is optional in the load table, so its pointer may be null even after
    // load_gl_functions succeeded.
    if (!gl::glDebugMessageControlARB) {
        log_stream() << "OpenGL: DebugMessageControlARB not supported";
        return;
    }
    // Synchronous output makes the driver call back on the calling thread before the faulty OpenGL
    // call returns, so log lines appear in order and a breakpoint shows the culprit.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS_ARB);
    // Low-severity messages are off by default in this extension. The count of 0 with null ids
    // selects all messages of that severity.
    gl::glDebugMessageControlARB(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_LOW_ARB, 0, nullptr, GL_TRUE);
    // Both come from the same extension; without the callback there is nothing to register.
    if (gl::glDebugMessageCallbackARB)
        gl::glDebugMessageCallbackARB(debug_callback, nullptr);
    std::string error;
    if (check_gl_error(&error))
        log_stream() << "OpenGL: Error setting debug callback: " << error;
    else
        log_stream() << "OpenGL: Registered debug callback";
}

// Each table lists its names in the order of OpenGL's consecutive codes, with the fallback last. A
// source of 0x8248 is offset 2 from 0x8246, "Shader Compiler"; a severity of 0x9148 is offset 2
// from 0x9146, "Low".
void gl_debug_message_callback(uint32_t source, uint32_t type, uint32_t id, uint32_t severity, int32_t,
                               const char* message, const void*) {
    static const char* const sources[] = {"API",         "Window System", "Shader Compiler", "Third Party",
                                          "Application", "Other Source",  "Unknown Source"};
    static const char* const types[] = {"Error",       "Deprecated Behavior", "Undefined Behavior",
                                        "Portability", "Performance",         "Other",
                                        "Unknown"};
    static const char* const severities[] = {"High", "Medium", "Low", "Unknown"};
    log_stream() << "OpenGL Debug " << debug_name(source, 0x8246, sources, 7) << ":";
    log_stream() << "  Severity: " << debug_name(severity, 0x9146, severities, 4);
    log_stream() << "  Type: " << debug_name(type, 0x824C, types, 7);
    log_stream() << "  Object ID: " << id;
    log_stream() << "  Message: " << (message ? message : "");
}
