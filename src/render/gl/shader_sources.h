// The GLSL texts of the renderer's programs: nine vertex and eight fragment texts, each serving a
// family of programs whose defines pick the variant. The version line and defines come first.
#pragma once

namespace shader_text {

extern const char* const rect_vertex;
extern const char* const rect_fragment;
extern const char* const corner_vertex;
extern const char* const corner_fragment;
extern const char* const instanced_rect_vertex;
extern const char* const instanced_rect_fragment;
extern const char* const checkerboard_vertex;
extern const char* const checkerboard_fragment;
extern const char* const glyph_vertex;
extern const char* const glyph_fragment;
extern const char* const line_vertex;
extern const char* const bezier_vertex;
extern const char* const line_fragment;
extern const char* const view_space_vertex;
extern const char* const solid_fragment;
extern const char* const gradient_vertex;
extern const char* const gradient_fragment;

} // namespace shader_text
