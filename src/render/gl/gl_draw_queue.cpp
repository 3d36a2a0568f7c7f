// The draw queue: steps of one kind each, the tile grid that says which steps cover a pixel, and the
// draws of a flush.
#include "render/gl/gl_draw_queue.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_data.h"

namespace {

constexpr int queue_tile_shift = 5;
// How far back an instance looks for a step of its kind: past that it starts a step of its own.
constexpr int64_t queue_search_depth = 64;

bool pixel_rects_touch(const pixel_rect& a, const pixel_rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool same_pixel_rect(const pixel_rect& a, const pixel_rect& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

bool same_draw_key(const gl_draw_key& a, const gl_draw_key& b) {
    return a.kind == b.kind && a.slot == b.slot && a.texture == b.texture &&
           a.texture_width == b.texture_width && a.texture_height == b.texture_height &&
           a.per_channel == b.per_channel && a.opaque == b.opaque;
}

} // namespace

void gl_draw_queue::begin(int width, int height, pixel_rect base_clip) {
    for (size_t i = 0; i < used_; ++i) {
        steps_[i].count = 0;
        steps_[i].records.clear();
    }
    used_ = 0;
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    tile_columns_ = (width_ >> queue_tile_shift) + 1;
    tile_rows_ = (height_ >> queue_tile_shift) + 1;
    tiles_.resize(static_cast<size_t>(tile_columns_) * static_cast<size_t>(tile_rows_));
    for (std::vector<tile_entry>& tile : tiles_)
        tile.clear();
    base_clip_ = base_clip;
    clip_ = base_clip;
    clear_pending_ = true;
    std::fill(std::begin(clear_color_), std::end(clear_color_), 0.0f);
}

void gl_draw_queue::clear_with(const float color[4]) {
    std::copy(color, color + 4, clear_color_);
}

int64_t gl_draw_queue::last_step_touching(const pixel_rect& bounds) const {
    const int tx0 = std::clamp(bounds.x0, 0, width_) >> queue_tile_shift;
    const int tx1 = std::clamp(bounds.x1 - 1, 0, width_) >> queue_tile_shift;
    const int ty0 = std::clamp(bounds.y0, 0, height_) >> queue_tile_shift;
    const int ty1 = std::clamp(bounds.y1 - 1, 0, height_) >> queue_tile_shift;
    int64_t last = -1;
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx)
            for (const tile_entry& e : tiles_[static_cast<size_t>(ty) * tile_columns_ + tx])
                if (e.step > last && pixel_rects_touch(e.bounds, bounds))
                    last = e.step;
    return last;
}

void gl_draw_queue::remember(uint32_t step, const pixel_rect& bounds) {
    const int tx0 = std::clamp(bounds.x0, 0, width_) >> queue_tile_shift;
    const int tx1 = std::clamp(bounds.x1 - 1, 0, width_) >> queue_tile_shift;
    const int ty0 = std::clamp(bounds.y0, 0, height_) >> queue_tile_shift;
    const int ty1 = std::clamp(bounds.y1 - 1, 0, height_) >> queue_tile_shift;
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            std::vector<tile_entry>& tile = tiles_[static_cast<size_t>(ty) * tile_columns_ + tx];
            // The newest entry of the same step grows to cover the next glyph of a run (a bounding
            // box only ever says too much): a run stays one entry.
            if (!tile.empty()) {
                tile_entry& last = tile.back();
                if (last.step == step && bounds.x0 >= last.bounds.x0 && bounds.x0 <= last.bounds.x1 &&
                    bounds.y0 < last.bounds.y1 && last.bounds.y0 < bounds.y1) {
                    last.bounds = {last.bounds.x0, std::min(last.bounds.y0, bounds.y0),
                                   std::max(last.bounds.x1, bounds.x1), std::max(last.bounds.y1, bounds.y1)};
                    continue;
                }
            }
            tile.push_back({step, bounds});
        }
}

void gl_draw_queue::add(const gl_draw_key& key, const float* record, pixel_rect bounds) {
    const bool covers_base = bounds.x0 <= base_clip_.x0 && bounds.y0 <= base_clip_.y0 &&
                             bounds.x1 >= base_clip_.x1 && bounds.y1 >= base_clip_.y1;
    if (clear_pending_ && used_ == 0 && key.kind == gl_draw_kind::solid_rects && key.opaque &&
        same_pixel_rect(clip_, base_clip_) && covers_base) {
        // A solid record starts with its tint.
        std::copy(record, record + 4, clear_color_);
        return;
    }
    const pixel_rect visible = intersect_pixel_rects(bounds, clip_);
    if (visible.empty())
        return;
    // Wholly inside the clip, the scissor changes nothing: the base clip lets it join any step.
    const pixel_rect scissor = same_pixel_rect(visible, bounds) ? base_clip_ : clip_;
    const int64_t barrier = last_step_touching(visible);
    const int64_t lowest = std::max(barrier, static_cast<int64_t>(used_) - queue_search_depth);
    int64_t target = -1;
    for (int64_t i = static_cast<int64_t>(used_) - 1; i >= lowest && i >= 0; --i) {
        const step& s = steps_[static_cast<size_t>(i)];
        if (same_draw_key(s.key, key) && same_pixel_rect(s.scissor, scissor)) {
            target = i;
            break;
        }
    }
    if (target < 0) {
        if (used_ == steps_.size())
            steps_.emplace_back();
        step& fresh = steps_[used_];
        fresh.key = key;
        fresh.scissor = scissor;
        fresh.count = 0;
        fresh.records.clear();
        target = static_cast<int64_t>(used_++);
    }
    step& s = steps_[static_cast<size_t>(target)];
    s.records.insert(s.records.end(), record, record + key.floats);
    ++s.count;
    remember(static_cast<uint32_t>(target), visible);
}

void gl_draw_queue::add_quad(const gl_draw_key& key, const float* record, double x, double y, double w,
                             double h) {
    // Rasterised pixels have their centres inside the quad: the whole pixels around it hold them.
    const double left = std::min(x, x + w), right = std::max(x, x + w);
    const double bottom = std::min(y, y + h), top = std::max(y, y + h);
    const pixel_rect bounds{
        static_cast<int32_t>(std::floor(left)), static_cast<int32_t>(height_ - std::ceil(top)),
        static_cast<int32_t>(std::ceil(right)), static_cast<int32_t>(height_ - std::floor(bottom))};
    add(key, record, bounds);
}

void gl_draw_queue::flush(gl_render_data& data) {
    if (clear_pending_) {
        clear_pending_ = false;
        glClearColor(clear_color_[0], clear_color_[1], clear_color_[2], clear_color_[3]);
        glScissor(base_clip_.x0, height_ - base_clip_.y1, std::max(0, base_clip_.x1 - base_clip_.x0),
                  std::max(0, base_clip_.y1 - base_clip_.y0));
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(clip_.x0, height_ - clip_.y1, std::max(0, clip_.x1 - clip_.x0),
                  std::max(0, clip_.y1 - clip_.y0));
    }
    if (used_ == 0)
        return;
    for (size_t i = 0; i < used_; ++i) {
        step& s = steps_[i];
        const pixel_rect& c = s.scissor;
        glScissor(c.x0, height_ - c.y1, std::max(0, c.x1 - c.x0), std::max(0, c.y1 - c.y0));
        draw(data, s);
        s.count = 0;
        s.records.clear();
    }
    used_ = 0;
    for (std::vector<tile_entry>& tile : tiles_)
        tile.clear();
    glScissor(clip_.x0, height_ - clip_.y1, std::max(0, clip_.x1 - clip_.x0),
              std::max(0, clip_.y1 - clip_.y0));
}

void gl_draw_queue::draw(gl_render_data& data, step& s) {
    const gl_draw_key& key = s.key;
    gl_program& program = all_programs(*data.loader())[static_cast<size_t>(key.slot)];
    gl::glUseProgram(program.id);
    const bool glyphs = key.kind == gl_draw_kind::glyphs;
    if (key.per_channel)
        glBlendFunc(GL_SRC1_COLOR, GL_ONE_MINUS_SRC1_COLOR);
    if (key.opaque)
        glDisable(GL_BLEND);
    // Glyphs sample their atlas on unit 0 and read instances on unit 1; rectangles the other way.
    const uint32_t texture_unit = glyphs ? GL_TEXTURE0 : GL_TEXTURE1;
    const uint32_t instance_unit = glyphs ? GL_TEXTURE1 : GL_TEXTURE0;
    if (key.texture) {
        gl::glActiveTexture(texture_unit);
        glBindTexture(GL_TEXTURE_2D, key.texture);
        program.set_int("tex", glyphs ? 0 : 1);
        if (glyphs)
            program.set_float("texture_size", key.texture_width);
        else
            program.set_vec2("texture_size", key.texture_width, key.texture_height);
    }
    program.set_int("instances", glyphs ? 1 : 0);
    gl::glActiveTexture(instance_unit);
    for (uint64_t first = 0; first < s.count; first += key.max_per_draw) {
        const uint64_t count = std::min<uint64_t>(key.max_per_draw, s.count - first);
        const float* records = s.records.data() + first * key.floats;
        const size_t bytes = count * key.floats * sizeof(float);
        if (glyphs)
            data.upload_glyph_instances(records, bytes);
        else
            data.upload_rect_instances(records, bytes);
        data.draw_quads(static_cast<int>(count));
    }
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    if (key.texture) {
        gl::glActiveTexture(texture_unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl::glActiveTexture(GL_TEXTURE0);
    if (key.per_channel)
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (key.opaque)
        glEnable(GL_BLEND);
}
