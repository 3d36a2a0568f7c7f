// The OpenGL 4.1 entry points the renderer calls through process-wide pointers, filled once by
// load_gl_functions. The OpenGL 1.1 names come straight from the GL library.
#pragma once

#include <string>

#include <GL/gl.h>
#include <GL/glext.h>

// Each row: whether the name is required, its pointer type, its name. The order is the order of the
// lookups: a missing required name stops the load, and nothing after it is asked for.
// clang-format off
#define GL_ENTRY_POINTS(X) \
    X(true, PFNGLACTIVETEXTUREPROC, glActiveTexture) \
    X(true, PFNGLATTACHSHADERPROC, glAttachShader) \
    X(true, PFNGLBINDBUFFERPROC, glBindBuffer) \
    X(true, PFNGLBINDBUFFERBASEPROC, glBindBufferBase) \
    X(true, PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
    X(true, PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) \
    X(true, PFNGLBINDVERTEXARRAYPROC, glBindVertexArray) \
    X(true, PFNGLBLENDEQUATIONPROC, glBlendEquation) \
    X(true, PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer) \
    X(true, PFNGLBUFFERDATAPROC, glBufferData) \
    X(true, PFNGLBUFFERSUBDATAPROC, glBufferSubData) \
    X(true, PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus) \
    X(true, PFNGLCOMPILESHADERPROC, glCompileShader) \
    X(true, PFNGLCREATEPROGRAMPROC, glCreateProgram) \
    X(true, PFNGLCREATESHADERPROC, glCreateShader) \
    X(false, PFNGLDEBUGMESSAGECALLBACKARBPROC, glDebugMessageCallbackARB) \
    X(false, PFNGLDEBUGMESSAGECONTROLARBPROC, glDebugMessageControlARB) \
    X(true, PFNGLDELETEBUFFERSPROC, glDeleteBuffers) \
    X(true, PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers) \
    X(true, PFNGLDELETEPROGRAMPROC, glDeleteProgram) \
    X(true, PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers) \
    X(true, PFNGLDELETESHADERPROC, glDeleteShader) \
    X(true, PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays) \
    X(true, PFNGLDRAWARRAYSINSTANCEDPROC, glDrawArraysInstanced) \
    X(true, PFNGLDRAWRANGEELEMENTSPROC, glDrawRangeElements) \
    X(true, PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
    X(true, PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer) \
    X(true, PFNGLGENBUFFERSPROC, glGenBuffers) \
    X(true, PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers) \
    X(true, PFNGLGENQUERIESPROC, glGenQueries) \
    X(true, PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers) \
    X(true, PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays) \
    X(true, PFNGLGETACTIVEUNIFORMBLOCKIVPROC, glGetActiveUniformBlockiv) \
    X(true, PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog) \
    X(true, PFNGLGETPROGRAMIVPROC, glGetProgramiv) \
    X(false, PFNGLGETQUERYOBJECTIVPROC, glGetQueryObjectiv) \
    X(false, PFNGLGETQUERYOBJECTUI64VPROC, glGetQueryObjectui64v) \
    X(true, PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) \
    X(true, PFNGLGETSHADERIVPROC, glGetShaderiv) \
    X(true, PFNGLGETUNIFORMBLOCKINDEXPROC, glGetUniformBlockIndex) \
    X(true, PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation) \
    X(true, PFNGLLINKPROGRAMPROC, glLinkProgram) \
    X(true, PFNGLMAPBUFFERRANGEPROC, glMapBufferRange) \
    X(false, PFNGLQUERYCOUNTERPROC, glQueryCounter) \
    X(true, PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage) \
    X(true, PFNGLSHADERSOURCEPROC, glShaderSource) \
    X(true, PFNGLTEXBUFFERPROC, glTexBuffer) \
    X(true, PFNGLTEXSTORAGE2DPROC, glTexStorage2D) \
    X(true, PFNGLUNIFORM1FPROC, glUniform1f) \
    X(true, PFNGLUNIFORM1IPROC, glUniform1i) \
    X(true, PFNGLUNIFORM1UIPROC, glUniform1ui) \
    X(true, PFNGLUNIFORM2FPROC, glUniform2f) \
    X(true, PFNGLUNIFORM3FPROC, glUniform3f) \
    X(true, PFNGLUNIFORM4FPROC, glUniform4f) \
    X(true, PFNGLUNIFORMBLOCKBINDINGPROC, glUniformBlockBinding) \
    X(true, PFNGLUNIFORMMATRIX3X2FVPROC, glUniformMatrix3x2fv) \
    X(true, PFNGLUNMAPBUFFERPROC, glUnmapBuffer) \
    X(true, PFNGLUSEPROGRAMPROC, glUseProgram) \
    X(true, PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)
// clang-format on

// The pointers, named after their entry points; none until loaded. Call them as gl::glUseProgram.
namespace gl {
#define GL_DECLARE_ENTRY_POINT(required, type, name) extern type name;
GL_ENTRY_POINTS(GL_DECLARE_ENTRY_POINT)
#undef GL_DECLARE_ENTRY_POINT
} // namespace gl

// Finds an entry point of the current context by name; null when the driver lacks it.
// A plain function: the GL loader's lookup, which has no state of its own.
using gl_proc_lookup = void* (*)(const char* name);
// The EGL lookup of the current context.
void* egl_proc_lookup(const char* name);

// Fills the pointers once per process (a context must be current). False with the first failure's
// text in error ("Failed to load OpenGL function: " and the name); a later call after a success
// returns true and asks for nothing.
bool load_gl_functions(std::string& error, gl_proc_lookup lookup = egl_proc_lookup);
bool gl_functions_loaded();
// Tests only: forgets the pointers so that the next load starts afresh.
void reset_gl_functions();
