// The renderer's 26 OpenGL programs: their table (names, defines, shader texts), building them once
// per share group, and picking the glyph programs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/gl/gl_program.h"

class gl_render_data_loader;

constexpr size_t gl_program_count = 26;

// Slots of the table, in its order.
enum class gl_program_slot : size_t {
    rect,
    rect_rounded,
    rect_bordered,
    rect_rounded_bordered,
    filled_rect,
    filled_rect_textured,
    filled_rect_textured_repeated,
    checkerboard,
    glyph,
    glyph_colored,
    glyph_faded,
    glyph_faded_colored,
    glyph_clipped,
    glyph_clipped_colored,
    glyph_subpixel,
    glyph_clipped_subpixel,
    line,
    line_stippled,
    line_squiggle,
    bezier_line,
    bezier_line_stippled,
    bezier_line_antialiased,
    bezier_line_antialiased_stippled,
    polygon,
    gradient,
    rect_corner,
};

// The program's name as logs show it ("checkerboard " keeps its trailing blank).
const char* gl_program_name(gl_program_slot slot);

// Builds every program that has no id, in slot order (programs are compiled on first use); the first failure
// stops with its error text.
bool load_gl_programs(gl_render_data_loader& loader, std::string& error);
// The shader under that name from the loader's cache, else a new one compiled from the version line,
// the defines and the text.
bool build_shader_source(gl_render_data_loader& loader, const std::string& name, uint32_t stage,
                         const std::vector<const char*>& defines, const char* text, uint32_t& shader,
                         std::string& error);
// The glyph program for colour glyphs or coverage glyphs, plain (0), faded (1) or clipped (2); other
// kinds count as plain.
gl_program& glyph_program_for(gl_render_data_loader& loader, bool colored, int kind);
gl_program_slot glyph_program_slot(bool colored, int kind);
std::array<gl_program, gl_program_count>& all_programs(gl_render_data_loader& loader);
