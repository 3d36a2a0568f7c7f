// One OpenGL window's view of its share group: the shared loader and the three vertex arrays that
// contexts cannot share; drawing, polygon and instance uploads go through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "render/gl/gl_draw_queue.h"
#include "render/gl/gl_render_data_loader.h"

class gl_render_data {
public:
    explicit gl_render_data(std::shared_ptr<gl_render_data_loader> loader);

    // Once, with the window's context current: the programs, the three vertex arrays and the
    // instance groups (what another window of the group made already is reused).
    bool init(std::string& error);
    // At each frame start: freed textures go, and every program learns the frame size.
    void begin_frame(double width, double height);

    void draw_quad();
    void draw_quads_instanced(int count);
    // Draws `count` quads of the queue's programs (at most gl_max_queued_quads), which place
    // vertex 4k + c at corner c of record k: indexed triangles rather than instances, so that
    // the vertices of a whole draw are shaded together.
    void draw_quads(int count);
    void draw_bezier_strips(int segments, int count);
    // The caller has bound the polygon vertex array.
    void draw_polygon_elements(int index_count, uint32_t mode);

    void reserve_polygon_vertices(size_t count);
    void upload_polygon_vertices(const std::vector<vec2>& points, size_t first_vertex);
    void upload_polygon_indices(const std::vector<uint16_t>& indices);

    // The caller has selected the texture unit of the `instances` sampler.
    void upload_glyph_instances(const void* data, size_t bytes);
    void upload_rect_instances(const void* data, size_t bytes);
    void upload_line_instances(const void* data, size_t bytes);

    const gl_texture& texture_for(uint32_t id, int& variant) { return loader_->texture_for(id, variant); }

    const std::shared_ptr<gl_render_data_loader>& loader() const { return loader_; }
    // The frame's queued glyph and rectangle instances; kept between frames for its storage.
    gl_draw_queue& queue() { return queue_; }
    uint32_t strip_vertex_array() const { return strip_vertex_array_; }
    uint32_t polygon_vertex_array() const { return polygon_vertex_array_; }

private:
    bool make_strip_vertex_array(std::string& error);
    bool make_polygon_vertex_array(std::string& error);
    bool make_quad_vertex_array(std::string& error);
    bool make_instance_group(gl_instance_kind kind, std::string& error);
    void upload_instances(gl_instance_kind kind, const void* data, size_t bytes);

    std::shared_ptr<gl_render_data_loader> loader_;
    uint32_t strip_vertex_array_ = 0;
    uint32_t polygon_vertex_array_ = 0;
    uint32_t quad_vertex_array_ = 0;
    gl_draw_queue queue_;
};

// The most quads one draw of the queue takes: the glyph batches' share.
constexpr int gl_max_queued_quads = 8192;
// Six indices per quad: the triangles (4k, 4k + 1, 4k + 2) and (4k + 2, 4k + 1, 4k + 3), turning
// as the strip's first two do.
std::vector<uint16_t> gl_quad_indices(int quads);

// The strip of 129 vertex pairs (k, 1), (k, 0): its first four vertices are the unit quad, its first
// 2s + 2 a strip of s segments.
std::vector<float> gl_strip_vertices();
