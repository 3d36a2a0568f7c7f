// The program table and how its shaders are assembled, compiled, cached and linked.
#include "render/gl/gl_programs.h"

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_errors.h"
#include "render/gl/gl_render_data_loader.h"
#include "render/gl/shader_sources.h"

namespace {

// Turns a fixed table of shader variants into linked OpenGL programs held by the loader.
// load_gl_programs walks the slots, builds a vertex and a fragment shader for each row through
// build_shader_source, and links them into the program of the same slot. Rows sharing a shader
// text differ only in their defines. Shaders are cached in the loader under the row's name plus a
// stage suffix, so names must be unique. The accessors index by slot without checking the range.
struct program_row {
    const char* name;
    std::vector<const char*> defines;
    const char* vertex;
    const char* fragment;
};

// Rows must stand in the order of gl_program_slot, because the slot value is the index. The array
// type does not catch a missing row: the last one would just be left with null pointers.
const std::array<program_row, gl_program_count>& program_table() {
    using namespace shader_text;
    static const std::array<program_row, gl_program_count> table{{
        {"rect", {}, rect_vertex, rect_fragment},
        {"rect_rounded", {"ROUNDED"}, rect_vertex, rect_fragment},
        {"rect_bordered", {"BORDERED"}, rect_vertex, rect_fragment},
        {"rect_rounded_bordered", {"ROUNDED", "BORDERED"}, rect_vertex, rect_fragment},
        {"filled_rect", {}, instanced_rect_vertex, instanced_rect_fragment},
        {"filled_rect_textured", {"TEXTURED"}, instanced_rect_vertex, instanced_rect_fragment},
        {"filled_rect_textured_repeated",
         {"TEXTURED", "REPEAT"},
         instanced_rect_vertex,
         instanced_rect_fragment},
        {"checkerboard ", {}, checkerboard_vertex, checkerboard_fragment},
        {"glyph", {}, glyph_vertex, glyph_fragment},
        {"glyph_colored", {"COLORED"}, glyph_vertex, glyph_fragment},
        {"glyph_faded", {"FADED"}, glyph_vertex, glyph_fragment},
        {"glyph_faded_colored", {"FADED", "COLORED"}, glyph_vertex, glyph_fragment},
        {"glyph_clipped", {"CLIPPED"}, glyph_vertex, glyph_fragment},
        {"glyph_clipped_colored", {"CLIPPED", "COLORED"}, glyph_vertex, glyph_fragment},
        {"glyph_subpixel", {"SUBPIXEL_INTERP"}, glyph_vertex, glyph_fragment},
        {"glyph_clipped_subpixel", {"CLIPPED", "SUBPIXEL_INTERP"}, glyph_vertex, glyph_fragment},
        {"line", {}, line_vertex, line_fragment},
        {"line_stippled", {"STIPPLED"}, line_vertex, line_fragment},
        {"line_squiggle", {"SQUIGGLE"}, line_vertex, line_fragment},
        {"bezier_line", {}, bezier_vertex, line_fragment},
        {"bezier_line_stippled", {"STIPPLED"}, bezier_vertex, line_fragment},
        {"bezier_line_antialiased", {"ANTIALIAS"}, bezier_vertex, line_fragment},
        {"bezier_line_antialiased_stippled", {"ANTIALIAS", "STIPPLED"}, bezier_vertex, line_fragment},
        {"polygon", {}, view_space_vertex, solid_fragment},
        {"gradient", {}, gradient_vertex, gradient_fragment},
        {"rect_corner", {}, corner_vertex, corner_fragment},
    }};
    return table;
}

gl_program& program_at(gl_render_data_loader& loader, gl_program_slot slot) {
    return loader.programs[static_cast<size_t>(slot)];
}

} // namespace

const char* gl_program_name(gl_program_slot slot) {
    return program_table()[static_cast<size_t>(slot)].name;
}

bool build_shader_source(gl_render_data_loader& loader, const std::string& name, uint32_t stage,
                         const std::vector<const char*>& defines, const char* text, uint32_t& shader,
                         std::string& error) {
    // The name alone is the key, so one name must always stand for the same stage, defines and
    // text. A hit reports success without asking whether the shader compiled; one that failed
    // earlier then makes the link fail.
    if (auto found = loader.shaders.find(name); found != loader.shaders.end()) {
        shader = found->second;
        return true;
    }
    // GLSL wants the version directive before anything else, so the shader text carries none and
    // the defines come between the two.
    std::string header = "#version 410\n";
    for (const char* define : defines)
        header += std::string("#define ") + define + "\n";
    header += "#define MAX_GLYPH_INSTANCES " + std::to_string(8192) + "\n";
    header += "#define MAX_STENCIL_QUAD_INSTANCES " + std::to_string(128) + "\n";
    shader = gl::glCreateShader(stage);
    // Cached before compiling: a shader that fails stays under its name and is not compiled again.
    loader.shaders[name] = shader;
    return compile_gl_shader(shader, {header.c_str(), text}, name, error);
}

// Safe to repeat: slots with an id are skipped, so a call after a failure keeps the programs
// already linked. A false return leaves the later slots unbuilt.
bool load_gl_programs(gl_render_data_loader& loader, std::string& error) {
    const auto& table = program_table();
    for (size_t slot = 0; slot < gl_program_count; ++slot) {
        gl_program& program = loader.programs[slot];
        if (program.id != 0)
            continue;
        const program_row& row = table[slot];
        // A copy, since the table is shared and constant while the extra define depends on the
        // loader.
        std::vector<const char*> defines = row.defines;
        // Without dual-source blending a fragment shader cannot output a separate alpha for each
        // colour channel, so every program is told to do without.
        if (!loader.dual_source)
            defines.push_back("NO_THREE_CHANNEL_ALPHA");
        uint32_t vertex = 0;
        uint32_t fragment = 0;
        if (!build_shader_source(loader, std::string(row.name) + ".vert", GL_VERTEX_SHADER, defines,
                                 row.vertex, vertex, error))
            return false;
        if (!build_shader_source(loader, std::string(row.name) + ".frag", GL_FRAGMENT_SHADER, defines,
                                 row.fragment, fragment, error))
            return false;
        if (!link_gl_program(program.id, {vertex, fragment}, row.name, error))
            return false;
    }
    return true;
}

// Kind 1 and colored gives glyph_faded_colored; kind 7 and not colored falls to the plain glyph
// slot. The two subpixel slots are never returned here.
gl_program_slot glyph_program_slot(bool colored, int kind) {
    switch (kind) {
    case 1:
        return colored ? gl_program_slot::glyph_faded_colored : gl_program_slot::glyph_faded;
    case 2:
        return colored ? gl_program_slot::glyph_clipped_colored : gl_program_slot::glyph_clipped;
    default:
        return colored ? gl_program_slot::glyph_colored : gl_program_slot::glyph;
    }
}

gl_program& glyph_program_for(gl_render_data_loader& loader, bool colored, int kind) {
    return program_at(loader, glyph_program_slot(colored, kind));
}

std::array<gl_program, gl_program_count>& all_programs(gl_render_data_loader& loader) {
    return loader.programs;
}
