// OpenGL error texts and log lines: pending errors, shader and program logs, and debug output.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_errors.h"
#include "platform/support/gl_test_context.h"
#include "support/log_capture.h"

namespace {

using test_support::drain_gl_errors;
using test_support::log_capture;

// Checks how OpenGL failures turn into log lines, error texts and return values. One context is
// created for the whole suite and shared by its tests, and pending errors are drained before each
// of them, so a test starts with none left over. A test opens a log capture before the call it
// examines and then compares the captured lines with the returned text. The entry points in gl are
// shared pointers, so a test that replaces one must put it back before the next test needs the
// real driver.
class gl_errors : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so no GL call in it
        // runs without a usable context.
        ASSERT_TRUE(context->ready());
        drain_gl_errors();
    }

    static void SetUpTestSuite() { context = std::make_unique<test_support::gl_test_context>(); }
    // Destroys the context at the end of the suite instead of leaving it to static destruction at
    // program exit.
    static void TearDownTestSuite() { context.reset(); }

    static inline std::unique_ptr<test_support::gl_test_context> context;
};

TEST_F(gl_errors, a_pending_error_is_read_once_and_named) {
    log_capture log;
    EXPECT_FALSE(check_gl_error()) << "nothing pending";
    // An unknown capability changes no state and only records an error, which stays pending until
    // it is read.
    glEnable(0x1234);
    std::string error;
    EXPECT_TRUE(check_gl_error(&error));
    EXPECT_EQ(error, "GL_INVALID_ENUM");
    EXPECT_TRUE(log.contains("glGetError: GL_INVALID_ENUM"));
    // Cleared so that the check below can tell an untouched text from the one left by the first
    // call.
    error.clear();
    EXPECT_FALSE(check_gl_error(&error)) << "one call takes the one pending error";
    EXPECT_TRUE(error.empty());
}

TEST_F(gl_errors, error_codes_become_names_or_unknown_texts_with_their_log_lines) {
    // Known codes give their name in both texts. An unknown one is printed in decimal, 0x1234 as
    // 4660, and its log line has a different form.
    const struct {
        uint32_t code;
        std::string error;
        std::string line;
    } cases[] = {
        {0x0500, "GL_INVALID_ENUM", "glGetError: GL_INVALID_ENUM"},
        {0x0505, "GL_OUT_OF_MEMORY", "glGetError: GL_OUT_OF_MEMORY"},
        {0x0506, "GL_INVALID_FRAMEBUFFER_OPERATION_EXT", "glGetError: GL_INVALID_FRAMEBUFFER_OPERATION_EXT"},
        {0x8031, "GL_TABLE_TOO_LARGE", "glGetError: GL_TABLE_TOO_LARGE"},
        {0x1234, "Unknown Error (4660)", "glGetError, unknown: 4660"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case lets the whole list be compared, so an extra line fails
        // too.
        log_capture log;
        std::string error;
        EXPECT_TRUE(report_gl_error(c.code, &error)) << c.code;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
        EXPECT_TRUE(report_gl_error(c.code, nullptr)) << "logged also without an error text";
    }
    // Code 0 means no error: the result is false and the caller's text is left as it was.
    std::string untouched = "kept";
    EXPECT_FALSE(report_gl_error(0, &untouched));
    EXPECT_EQ(untouched, "kept");
}

// Shader logs as a driver might write them: the fakes stand in for the driver's compiler.
std::string fake_log;
// The fakes must have the driver's plain function signatures and cannot carry state, so each case
// sets these globals before compiling.
GLint fake_status = GL_TRUE;

// Any query other than the compile status is answered as the log length, which in OpenGL counts
// the terminator: an empty log gives 1.
void GLAPIENTRY fake_get_shaderiv(GLuint, GLenum what, GLint* value) {
    *value = what == GL_COMPILE_STATUS ? fake_status : static_cast<GLint>(fake_log.size() + 1);
}
// Copying adds no terminator, so one is written after the text or, if the text is too long, in the
// last byte. The size must be at least 1, and the length output is left unwritten.
void GLAPIENTRY fake_shader_log(GLuint, GLsizei size, GLsizei*, GLchar* log) {
    fake_log.copy(log, static_cast<size_t>(size));
    log[std::min<size_t>(fake_log.size(), static_cast<size_t>(size) - 1)] = '\0';
}

TEST_F(gl_errors, shader_logs_become_log_lines_or_the_error_text) {
    // Trailing white space is cut, and a log of nothing else counts as empty. The error text is
    // filled only on failure, and stays empty when a failing driver gives no log, so callers must
    // go by the result.
    const struct {
        const char* log;
        bool compiles;
        bool result;
        std::string error;
        std::string line;
    } cases[] = {
        {"0:3(1): error: syntax error\n", false, false, "0:3(1): error: syntax error",
         "GL Shader 'probe.frag' compilation failed: 0:3(1): error: syntax error"},
        {"0:1(1): warning: unused\r\n\t ", true, true, "",
         "GL Shader 'probe.frag' compilation log: 0:1(1): warning: unused"},
        {" \n\t\r\n  ", true, true, "", ""},
        {"", false, false, "", "GL Shader 'probe.frag' compilation failed due to unknown error."},
    };
    // Saved because later tests compile with the real driver. The checks in the loop are
    // non-fatal, so a failed one still reaches the restoring lines.
    const auto real_iv = gl::glGetShaderiv;
    const auto real_log = gl::glGetShaderInfoLog;
    gl::glGetShaderiv = fake_get_shaderiv;
    gl::glGetShaderInfoLog = fake_shader_log;
    // Only the two queries are faked. The shader is a real object, compiled again for each case.
    const GLuint shader = gl::glCreateShader(GL_FRAGMENT_SHADER);
    for (const auto& c : cases) {
        log_capture log;
        fake_log = c.log;
        fake_status = c.compiles ? GL_TRUE : GL_FALSE;
        std::string error;
        const bool result =
            compile_gl_shader(shader, {"#version 410\n", "void main() {}\n"}, "probe.frag", error);
        EXPECT_EQ(result, c.result) << c.log;
        EXPECT_EQ(error, c.error) << c.log;
        if (c.line.empty())
            EXPECT_EQ(log.count_starting_with("GL Shader"), 0) << c.log;
        else
            EXPECT_TRUE(log.contains(c.line))
                << c.log << " logged: " << ::testing::PrintToString(log.lines());
    }
    gl::glGetShaderiv = real_iv;
    gl::glGetShaderInfoLog = real_log;
    gl::glDeleteShader(shader);
}

TEST_F(gl_errors, the_driver_reports_real_compile_failures_and_warnings) {
    log_capture log;
    const GLuint broken = gl::glCreateShader(GL_FRAGMENT_SHADER);
    std::string error;
    EXPECT_FALSE(
        compile_gl_shader(broken, {"#version 410\n", "void main() { nonsense }\n"}, "broken", error));
    EXPECT_FALSE(error.empty());
    // The wording differs between drivers, so the log line is checked against the returned text
    // instead of a fixed one.
    EXPECT_TRUE(log.contains("GL Shader 'broken' compilation failed: " + error));

    // GLSL asks only for a warning when an unsupported extension is requested with warn, so this
    // shader compiles and still produces a log.
    const GLuint warned = gl::glCreateShader(GL_FRAGMENT_SHADER);
    error.clear();
    EXPECT_TRUE(compile_gl_shader(
        warned,
        {"#version 410\n", "#extension GL_NO_SUCH_THING : warn\nout vec4 c;\nvoid main() { c = vec4(1); }\n"},
        "warned", error));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(log.count_starting_with("GL Shader 'warned' compilation log: "), 1)
        << ::testing::PrintToString(log.lines());
    EXPECT_FALSE(compile_gl_shader(0, {"x"}, "none", error)) << "no shader, no compilation";
    gl::glDeleteShader(broken);
    gl::glDeleteShader(warned);
}

TEST_F(gl_errors, a_failed_link_keeps_its_program_and_reports_its_log) {
    log_capture log;
    // A fragment shader alone whose input no vertex stage writes links, so call main twice instead.
    const GLuint a = gl::glCreateShader(GL_FRAGMENT_SHADER);
    const GLuint b = gl::glCreateShader(GL_FRAGMENT_SHADER);
    std::string error;
    ASSERT_TRUE(
        compile_gl_shader(a, {"#version 410\n", "out vec4 c;\nvoid main() { c = vec4(1); }\n"}, "a", error));
    ASSERT_TRUE(compile_gl_shader(b, {"#version 410\n", "void main() {}\n"}, "b", error));
    // Starts at zero, so a non-zero value after the failed link proves that a program was created
    // and handed back.
    uint32_t program = 0;
    EXPECT_FALSE(link_gl_program(program, {a, b}, "twice", error));
    EXPECT_NE(program, 0u) << "the record keeps the name it was given";
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(log.contains("GL Program 'twice' linking failed: " + error));
    // A failed link does not delete the program, so the caller has to.
    gl::glDeleteProgram(program);
    gl::glDeleteShader(a);
    gl::glDeleteShader(b);
}

TEST_F(gl_errors, debug_output_is_registered_when_offered_and_logged_in_five_lines) {
    {
        log_capture log;
        gl_debug_callback_setup();
        EXPECT_TRUE(log.contains("OpenGL: Registered debug callback"));
    }
    {
        log_capture log;
        const auto control = gl::glDebugMessageControlARB;
        // A null entry point stands for a driver without the extension. It is restored before the
        // check, so later code finds the real pointer whatever the outcome.
        gl::glDebugMessageControlARB = nullptr;
        gl_debug_callback_setup();
        gl::glDebugMessageControlARB = control;
        EXPECT_EQ(log.lines(), std::vector<std::string>{"OpenGL: DebugMessageControlARB not supported"});
    }
    // Source, type and severity are translated independently, and each has its own fallback to
    // Unknown, as the last case shows.
    const struct {
        uint32_t source, type, severity;
        std::vector<std::string> lines;
    } cases[] = {
        {0x8246,
         0x824C,
         0x9146,
         {"OpenGL Debug API:", "  Severity: High", "  Type: Error", "  Object ID: 7", "  Message: m"}},
        {0x824B,
         0x8251,
         0x9148,
         {"OpenGL Debug Other Source:", "  Severity: Low", "  Type: Other", "  Object ID: 7",
          "  Message: m"}},
        {0x1,
         0x9999,
         0x826B,
         {"OpenGL Debug Unknown Source:", "  Severity: Unknown", "  Type: Unknown", "  Object ID: 7",
          "  Message: m"}},
    };
    for (const auto& c : cases) {
        log_capture log;
        // Called directly, so no driver message is needed. The length of 99 does not match the
        // one-character text, and the expected line shows that the message is read up to its
        // terminator.
        gl_debug_message_callback(c.source, c.type, 7, c.severity, 99, "m", nullptr);
        EXPECT_EQ(log.lines(), c.lines);
    }
}

} // namespace
