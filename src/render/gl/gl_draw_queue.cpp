// The draw queue: steps of one kind each, the tile grid that says which steps cover a pixel, and the
// draws of a flush.
#include "render/gl/gl_draw_queue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_data.h"
#include "render/gl/gl_texture_epoch.h"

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
           a.per_channel == b.per_channel && a.opaque == b.opaque && a.parameter == b.parameter;
}

// Everything an instance's pixels depend on but the textures' contents: its program and state, the
// pixels it may touch and its record.
uint64_t instance_hash(const gl_draw_key& key, const pixel_rect& visible, const float* record) {
    uint64_t h =
        gl_tile_mix(uint64_t(key.kind) | uint64_t(key.slot) << 8 | uint64_t(key.per_channel) << 16 |
                        uint64_t(key.opaque) << 17 | uint64_t(key.floats) << 32,
                    uint64_t(key.texture) | uint64_t(std::bit_cast<uint32_t>(key.texture_width)) << 32);
    h = gl_tile_mix(h, uint64_t(std::bit_cast<uint32_t>(key.texture_height)) | uint64_t(uint32_t(visible.x0))
                                                                                   << 32);
    h = gl_tile_mix(h, uint64_t(uint32_t(visible.y0)) | uint64_t(uint32_t(visible.x1)) << 32);
    h = gl_tile_mix(h, uint64_t(uint32_t(visible.y1)) | uint64_t(std::bit_cast<uint32_t>(key.parameter))
                                                            << 32);
    for (uint32_t i = 0; i < key.floats; i += 2) {
        // Two floats a word; an odd last float alone.
        uint64_t words = 0;
        std::memcpy(&words, record + i, (i + 1 < key.floats ? 2 : 1) * sizeof(float));
        h = gl_tile_mix(h, words);
    }
    return h;
}

// Hands the records to `draw` in runs of at most the key's draw size: their start, bytes and count.
template <typename Draw>
void in_draws(const gl_draw_key& key, const float* records, uint64_t count, Draw draw) {
    for (uint64_t first = 0; first < count; first += key.max_per_draw) {
        const uint64_t n = std::min<uint64_t>(key.max_per_draw, count - first);
        draw(records + first * key.floats, n * key.floats * sizeof(float), static_cast<int>(n));
    }
}

} // namespace

void gl_draw_queue::reset_steps() {
    // Tile entries come with steps: without steps there is nothing to forget.
    if (used_ == 0)
        return;
    for (size_t i = 0; i < used_; ++i) {
        steps_[i].count = 0;
        steps_[i].records.clear();
        steps_[i].bounds.clear();
    }
    used_ = 0;
    for (std::vector<tile_entry>& tile : tiles_)
        tile.clear();
}

void gl_draw_queue::set_scissor(const pixel_rect& c) {
    glScissor(c.x0, height_ - c.y1, std::max(0, c.x1 - c.x0), std::max(0, c.y1 - c.y0));
}

void gl_draw_queue::begin(int width, int height, pixel_rect base_clip, uint64_t generation) {
    reset_steps();
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    tile_columns_ = (width_ >> queue_tile_shift) + 1;
    tile_rows_ = (height_ >> queue_tile_shift) + 1;
    tiles_.resize(static_cast<size_t>(tile_columns_) * static_cast<size_t>(tile_rows_));
    base_clip_ = base_clip;
    clip_ = base_clip;
    clear_pending_ = true;
    flushed_early_ = false;
    frame_tiles_.begin(width_, height_, base_clip, generation);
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
    const bool covers_base = pixel_rect_contains(bounds, base_clip_);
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
    if (frame_tiles_.tracking()) {
        s.bounds.push_back(visible);
        frame_tiles_.add(visible, instance_hash(key, visible, record));
    }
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

void gl_draw_queue::make_clear(const pixel_rect& area) {
    glClearColor(clear_color_[0], clear_color_[1], clear_color_[2], clear_color_[3]);
    set_scissor(area);
    glClear(GL_COLOR_BUFFER_BIT);
}

void gl_draw_queue::draw_steps(gl_render_data& data) {
    if (clear_pending_) {
        clear_pending_ = false;
        make_clear(base_clip_);
    }
    for (size_t i = 0; i < used_; ++i) {
        step& s = steps_[i];
        set_scissor(s.scissor);
        draw(data, s.key, s.records.data(), s.count);
    }
    reset_steps();
    set_scissor(clip_);
}

void gl_draw_queue::flush(gl_render_data& data) {
    // The caller draws under the clip next, past the queue: those tiles are neither reused nor kept.
    flushed_early_ = true;
    frame_tiles_.add_unknown(clip_);
    draw_steps(data);
}

void gl_draw_queue::finish(gl_render_data& data) {
    // Every pixel of a tile also depends on the clear under it and on what the textures hold.
    const auto bits = [](float v) { return uint64_t(std::bit_cast<uint32_t>(v)); };
    const uint64_t salt = gl_tile_mix(gl_tile_mix(bits(clear_color_[0]) | bits(clear_color_[1]) << 32,
                                                  bits(clear_color_[2]) | bits(clear_color_[3]) << 32),
                                      gl_texture_epoch());
    const gl_frame_tiles::plan plan = frame_tiles_.finish(salt, !flushed_early_);
    if (plan.everything) {
        draw_steps(data);
        return;
    }
    draw_areas(data, plan.areas);
}

// Each area is drawn whole, as the frame would draw it: its clear, then every instance that touches
// it, in queue order, under the area's scissor. Pixels outside the areas keep the earlier frame's.
void gl_draw_queue::draw_areas(gl_render_data& data, const std::vector<pixel_rect>& areas) {
    for (const pixel_rect& area : areas) {
        if (clear_pending_)
            make_clear(area);
        for (size_t i = 0; i < used_; ++i) {
            const step& s = steps_[i];
            const pixel_rect scissor = intersect_pixel_rects(s.scissor, area);
            if (scissor.empty())
                continue;
            area_records_.clear();
            uint64_t count = 0;
            for (uint64_t k = 0; k < s.count; ++k)
                if (pixel_rects_touch(s.bounds[k], area)) {
                    const float* record = s.records.data() + k * s.key.floats;
                    area_records_.insert(area_records_.end(), record, record + s.key.floats);
                    ++count;
                }
            if (count == 0)
                continue;
            set_scissor(scissor);
            draw(data, s.key, area_records_.data(), count);
        }
    }
    clear_pending_ = false;
    reset_steps();
    set_scissor(clip_);
}

void gl_draw_queue::draw(gl_render_data& data, const gl_draw_key& key, const float* all_records,
                         uint64_t count_all) {
    gl_program& program = all_programs(*data.loader())[static_cast<size_t>(key.slot)];
    gl::glUseProgram(program.id);
    if (key.kind == gl_draw_kind::lines || key.kind == gl_draw_kind::curves) {
        draw_lines(data, program, key, all_records, count_all);
        return;
    }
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
    in_draws(key, all_records, count_all, [&](const float* records, size_t bytes, int count) {
        if (glyphs)
            data.upload_glyph_instances(records, bytes);
        else
            data.upload_rect_instances(records, bytes);
        data.draw_quads(count);
    });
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

void gl_draw_queue::draw_lines(gl_render_data& data, gl_program& program, const gl_draw_key& key,
                               const float* all_records, uint64_t count_all) {
    gl::glActiveTexture(GL_TEXTURE0);
    program.set_int("instances", 0);
    const bool curves = key.kind == gl_draw_kind::curves;
    if (curves)
        program.set_uint("segments", static_cast<uint32_t>(key.parameter));
    else if (key.slot == gl_program_slot::line_squiggle)
        program.set_float("squiggle_width", key.parameter);
    in_draws(key, all_records, count_all, [&](const float* records, size_t bytes, int count) {
        data.upload_line_instances(records, bytes);
        if (curves)
            data.draw_bezier_strips(static_cast<int>(key.parameter), count);
        else
            data.draw_quads_instanced(count);
    });
    glBindTexture(GL_TEXTURE_BUFFER, 0);
}
