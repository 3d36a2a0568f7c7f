// A window's GL data: creating its vertex arrays and the group's shared buffers, per-frame set-up,
// draws and the uploads of polygons and instances.
#include "render/gl/gl_render_data.h"

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_errors.h"

namespace {

// Pair k sits at x = k, so 129 pairs span 0 to 128 and the longest bezier strip has 128 segments:
// 2 * 128 + 2 = 258 vertices, the whole buffer.
constexpr int strip_pairs = 129;

// Captures the buffer now bound to GL_ARRAY_BUFFER into the bound vertex array, so both must be
// bound first. Later changes of the array buffer binding don't affect what the vertex array reads.
void point_attribute_at_zero() {
    gl::glEnableVertexAttribArray(0);
    gl::glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
}

// A buffer bound to the target, made with `bytes` of no data when the group has none yet.
bool bind_or_make_buffer(uint32_t& buffer, uint64_t& capacity, uint32_t target, uint64_t bytes,
                         std::string& error) {
    // A buffer the group already has keeps its contents and its recorded capacity; `bytes` counts
    // only for a new one.
    if (buffer) {
        gl::glBindBuffer(target, buffer);
        return true;
    }
    gl::glGenBuffers(1, &buffer);
    gl::glBindBuffer(target, buffer);
    capacity = bytes;
    gl::glBufferData(target, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
    return !check_gl_error(&error);
}

} // namespace

// The first four vertices are (0,1), (0,0), (1,1), (1,0), a unit square, so the same buffer serves
// single quads and bezier strips.
std::vector<float> gl_strip_vertices() {
    std::vector<float> vertices;
    vertices.reserve(strip_pairs * 4);
    for (int k = 0; k < strip_pairs; ++k) {
        // (k, 1) before (k, 0): every triangle of the strip turns counter-clockwise with y up.
        vertices.insert(vertices.end(), {float(k), 1.0f, float(k), 0.0f});
    }
    return vertices;
}

// Two triangles per quad that share the edge between its second and third vertex: quad 1 gives 4,
// 5, 6 and 6, 5, 7.
std::vector<uint16_t> gl_quad_indices(int quads) {
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>(quads) * 6);
    for (int k = 0; k < quads; ++k) {
        // The narrowing holds up to 16384 quads, whose last index is 4 * 16383 + 3 = 65535.
        const auto first = static_cast<uint16_t>(4 * k);
        indices.insert(indices.end(), {first, static_cast<uint16_t>(first + 1),
                                       static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 2),
                                       static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 3)});
    }
    return indices;
}

// Makes no GL calls; init does the GL work and has to succeed before anything is drawn.
gl_render_data::gl_render_data(std::shared_ptr<gl_render_data_loader> loader) : loader_(std::move(loader)) {}

bool gl_render_data::init(std::string& error) {
    if (!load_gl_programs(*loader_, error))
        return false;
    // The strip comes before the polygon because both bind GL_ARRAY_BUFFER and the polygon buffer
    // has to be the one left bound. The quad step leaves that binding alone, and the instance
    // groups use GL_TEXTURE_BUFFER.
    if (!make_strip_vertex_array(error) || !make_polygon_vertex_array(error) ||
        !make_quad_vertex_array(error))
        return false;
    for (const gl_instance_kind kind : {gl_instance_kind::glyphs, gl_instance_kind::rects,
                                        gl_instance_kind::lines, gl_instance_kind::stencil_quads}) {
        if (!make_instance_group(kind, error))
            return false;
    }
    return true;
}

bool gl_render_data::make_strip_vertex_array(std::string& error) {
    gl::glGenVertexArrays(1, &strip_vertex_array_);
    gl::glBindVertexArray(strip_vertex_array_);
    // The buffer belongs to the loader and is filled once; a later window only binds it, while
    // each window makes its own vertex array, since GL doesn't share those between contexts.
    if (!loader_->strip_buffer) {
        const std::vector<float> strip = gl_strip_vertices();
        gl::glGenBuffers(1, &loader_->strip_buffer);
        gl::glBindBuffer(GL_ARRAY_BUFFER, loader_->strip_buffer);
        gl::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(strip.size() * sizeof(float)), strip.data(),
                         GL_STATIC_DRAW);
        if (check_gl_error(&error))
            return false;
    } else {
        gl::glBindBuffer(GL_ARRAY_BUFFER, loader_->strip_buffer);
    }
    point_attribute_at_zero();
    return !check_gl_error(&error);
}

bool gl_render_data::make_polygon_vertex_array(std::string& error) {
    gl::glGenVertexArrays(1, &polygon_vertex_array_);
    gl::glBindVertexArray(polygon_vertex_array_);
    // 512 bytes hold 64 vertices of two floats, and the 256 bytes of the index buffer hold 128
    // indices; the uploads enlarge both when needed.
    if (!bind_or_make_buffer(loader_->polygon_buffer, loader_->polygon_capacity, GL_ARRAY_BUFFER, 512, error))
        return false;
    point_attribute_at_zero();
    if (check_gl_error(&error))
        return false;
    // The element binding is recorded in the bound vertex array.
    if (!bind_or_make_buffer(loader_->index_buffer, loader_->index_capacity, GL_ELEMENT_ARRAY_BUFFER, 256,
                             error))
        return false;
    // From here GL_ARRAY_BUFFER stays the polygon buffer: the polygon uploads rely on it.
    return !check_gl_error(&error);
}

bool gl_render_data::make_quad_vertex_array(std::string& error) {
    static_assert(gl_max_queued_quads * 4 <= 65536, "16-bit indices reach every vertex");
    gl::glGenVertexArrays(1, &quad_vertex_array_);
    gl::glBindVertexArray(quad_vertex_array_);
    // No attributes: the vertex stage places each vertex from its number alone. The element binding
    // is recorded in the bound vertex array.
    if (loader_->quad_index_buffer) {
        gl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, loader_->quad_index_buffer);
    } else {
        const std::vector<uint16_t> indices = gl_quad_indices(gl_max_queued_quads);
        gl::glGenBuffers(1, &loader_->quad_index_buffer);
        gl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, loader_->quad_index_buffer);
        gl::glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                         indices.data(), GL_STATIC_DRAW);
    }
    return !check_gl_error(&error);
}

// Makes two buffers for the kind, each with a texture through which shaders read it, so that
// upload_instances can alternate between them. Pairs that exist already are kept.
bool gl_render_data::make_instance_group(gl_instance_kind kind, std::string& error) {
    gl_instance_group& group = loader_->instance_groups[static_cast<size_t>(kind)];
    const uint64_t bytes = gl_render_data_loader::instance_group_sizes[static_cast<size_t>(kind)];
    bool failed = false;
    for (int pair = 0; pair < 2 && !failed; ++pair) {
        if (group.buffers[pair])
            continue;
        gl::glGenBuffers(1, &group.buffers[pair]);
        glGenTextures(1, &group.textures[pair]);
        gl::glBindBuffer(GL_TEXTURE_BUFFER, group.buffers[pair]);
        glBindTexture(GL_TEXTURE_BUFFER, group.textures[pair]);
        failed = check_gl_error(&error);
        if (!failed) {
            gl::glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, group.buffers[pair]);
            failed = check_gl_error(&error);
        }
        if (!failed) {
            gl::glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
            failed = check_gl_error(&error);
        }
    }
    // One failure drops both pairs, even one that was complete. The zeroed names keep the shared
    // group from pointing at deleted objects and let a later call make them again.
    if (failed) {
        for (int pair = 0; pair < 2; ++pair) {
            if (group.buffers[pair])
                gl::glDeleteBuffers(1, &group.buffers[pair]);
            if (group.textures[pair])
                glDeleteTextures(1, &group.textures[pair]);
            group.buffers[pair] = group.textures[pair] = 0;
        }
    }
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    gl::glBindBuffer(GL_TEXTURE_BUFFER, 0);
    return !failed;
}

// A uniform is set on the program in use, hence glUseProgram before each set_point. The programs
// come from the shared loader, so the viewport may still be that of another window's frame.
void gl_render_data::begin_frame(double width, double height) {
    loader_->flush_freed_textures();
    for (gl_program& program : all_programs(*loader_)) {
        gl::glUseProgram(program.id);
        program.set_point("viewport", {width, height});
    }
}

void gl_render_data::draw_quad() {
    gl::glBindVertexArray(strip_vertex_array_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void gl_render_data::draw_quads_instanced(int count) {
    gl::glBindVertexArray(strip_vertex_array_);
    gl::glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, count);
}

// Takes 1 to gl_max_queued_quads quads. The range end is inclusive: 3 quads use vertices 0 to 11
// and 18 indices.
void gl_render_data::draw_quads(int count) {
    gl::glBindVertexArray(quad_vertex_array_);
    gl::glDrawRangeElements(GL_TRIANGLES, 0, static_cast<GLuint>(4 * count - 1), 6 * count, GL_UNSIGNED_SHORT,
                            nullptr);
}

// Each segment adds one pair to the opening pair: 8 segments take 18 vertices per instance.
void gl_render_data::draw_bezier_strips(int segments, int count) {
    gl::glBindVertexArray(strip_vertex_array_);
    gl::glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 2 * segments + 2, count);
}

// Binds no vertex array itself: the polygon one must already be bound, as its element binding
// supplies the indices.
void gl_render_data::draw_polygon_elements(int index_count, uint32_t mode) {
    glDrawElements(mode, index_count, GL_UNSIGNED_SHORT, nullptr);
}

// Growing replaces the store and loses the vertices in it, so an outline uploaded in parts needs
// its total reserved before the first part. 64 vertices fit the initial 512 bytes; 65 need 520 and
// reallocate.
void gl_render_data::reserve_polygon_vertices(size_t count) {
    const uint64_t bytes = count * 8;
    if (bytes <= loader_->polygon_capacity)
        return;
    loader_->polygon_capacity = bytes;
    gl::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
}

void gl_render_data::upload_polygon_vertices(const std::vector<vec2>& points, size_t first_vertex) {
    reserve_polygon_vertices(first_vertex + points.size());
    std::vector<float> floats;
    floats.reserve(points.size() * 2);
    for (const vec2& point : points)
        floats.insert(floats.end(), {static_cast<float>(point.x), static_cast<float>(point.y)});
    gl::glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first_vertex * 8),
                        static_cast<GLsizeiptr>(floats.size() * sizeof(float)), floats.data());
}

// Writes from offset 0 into the element buffer of the bound vertex array. With the quad vertex
// array bound, it would overwrite the shared quad indices.
void gl_render_data::upload_polygon_indices(const std::vector<uint16_t>& indices) {
    const uint64_t bytes = indices.size() * sizeof(uint16_t);
    if (bytes > loader_->index_capacity) {
        loader_->index_capacity = bytes;
        gl::glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
    }
    gl::glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), indices.data());
}

void gl_render_data::upload_instances(gl_instance_kind kind, const void* data, size_t bytes) {
    gl_instance_group& group = loader_->instance_groups[static_cast<size_t>(kind)];
    // Taking turns keeps this upload off the buffer filled just before, which the GPU may still be
    // reading for an earlier draw.
    const int pair = group.next;
    group.next = 1 - pair;
    // The texture stays bound to the active texture unit for the draw that follows.
    glBindTexture(GL_TEXTURE_BUFFER, group.textures[pair]);
    gl::glBindBuffer(GL_TEXTURE_BUFFER, group.buffers[pair]);
    gl::glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, group.buffers[pair]);
    // The store doesn't grow here, so `bytes` must stay within the kind's entry in
    // instance_group_sizes.
    gl::glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void gl_render_data::upload_glyph_instances(const void* data, size_t bytes) {
    upload_instances(gl_instance_kind::glyphs, data, bytes);
}

void gl_render_data::upload_rect_instances(const void* data, size_t bytes) {
    upload_instances(gl_instance_kind::rects, data, bytes);
}

// Each kind keeps its own turn, so uploading lines leaves the glyph and rect buffers untouched.
void gl_render_data::upload_line_instances(const void* data, size_t bytes) {
    upload_instances(gl_instance_kind::lines, data, bytes);
}
