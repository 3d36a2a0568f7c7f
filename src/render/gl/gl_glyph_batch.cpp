// Glyph batches: runs become one instance per visible glyph, grouped by atlas texture, and each group
// goes to the frame's draw queue for the glyph programs.
#include <algorithm>
#include <cmath>

#include "platform/gl/gl_api.h"
#include "render/gl/gl_batches.h"
#include "render/gl/gl_glyph_cache.h"
#include "render/gl/gl_programs.h"
#include "render/gl/gl_render_context.h"
#include "render/gl/gl_render_data.h"

namespace {

// Turns laid-out text into fixed-size glyph records. A set routes each run to one batch per font
// and mode, the batch looks its glyphs up in a cache and writes records into chunks, and a shared
// helper hands a chunk's records to the draw queue. Records wait until their chunk is full or the
// batch is destroyed, so they are queued under the clip in force at that moment, not the one at
// add_run. One kind of batch snaps glyphs to whole pixels and picks a variant for the lost
// fraction; the other keeps the fractional x.
constexpr int glyph_floats = 12;

// Finds the chunk by linear search, or appends one. Appending can move the others, so a returned
// reference holds only until the next call.
gl_glyph_chunk& chunk_for(std::vector<gl_glyph_chunk>& chunks, uint32_t texture, bool color) {
    for (gl_glyph_chunk& chunk : chunks)
        if (chunk.texture == texture && chunk.color == color)
            return chunk;
    gl_glyph_chunk& chunk = chunks.emplace_back();
    chunk.texture = texture;
    chunk.color = color;
    return chunk;
}

void write_glyph(gl_glyph_chunk& chunk, const float tint[4], float x, float y, float width, float height,
                 float atlas_x, float atlas_y, float bound1, float bound2) {
    // The order is a contract: draw_glyph_chunk reads x, y, width and height back from indices 4
    // to 7.
    const float values[glyph_floats] = {tint[0], tint[1], tint[2], tint[3], x,      y,
                                        width,   height,  atlas_x, atlas_y, bound1, bound2};
    chunk.instances.insert(chunk.instances.end(), values, values + glyph_floats);
    ++chunk.count;
}

// Queues the chunk's glyphs for the program, coverage blended per channel unless the glyphs carry
// their own colours. Glyphs sampled between two columns (sub-pixel placement) reach one pixel
// further on each side.
void draw_glyph_chunk(gl_glyph_chunk& chunk, gl_render_data& data, gl_program_slot slot, uint64_t side,
                      bool dual_source, bool interpolated) {
    gl_draw_key key;
    key.kind = gl_draw_kind::glyphs;
    key.slot = slot;
    key.floats = glyph_floats;
    key.max_per_draw = gl_max_glyph_instances;
    key.texture = chunk.texture;
    key.texture_width = static_cast<float>(side);
    key.per_channel = !chunk.color && dual_source;
    const double margin = interpolated ? 1 : 0;
    gl_draw_queue& queue = data.queue();
    for (uint64_t i = 0; i < chunk.count; ++i) {
        const float* record = chunk.instances.data() + i * glyph_floats;
        // The margin widens only the bounds used for clipping and overlap; the record is
        // unchanged. With x 10 and width 8, an interpolated glyph claims 9 to 19.
        queue.add_quad(key, record, record[4] - margin, record[5], record[6] + 2 * margin, record[7]);
    }
    // Texture and colour flag stay, so chunk_for finds this chunk again, and the zero count keeps
    // the destructor from queueing it twice.
    chunk.count = 0;
    chunk.instances.clear();
}

} // namespace

gl_atlas_glyph_batch::gl_atlas_glyph_batch(gl_glyph_cache& cache, gl_render_data& data, gl_glyph_mode mode)
    : cache_(cache), data_(data), mode_(mode), dual_source_(data.loader()->dual_source) {}

// Queues what never filled a chunk, in the order the chunks were first used. The cache and render
// data must still be alive here.
gl_atlas_glyph_batch::~gl_atlas_glyph_batch() {
    for (gl_glyph_chunk& chunk : chunks_)
        if (chunk.count)
            draw(chunk);
}

void gl_atlas_glyph_batch::draw(gl_glyph_chunk& chunk) {
    draw_glyph_chunk(chunk, data_, glyph_program_slot(chunk.color, static_cast<int>(mode_)),
                     cache_.atlas_side(), dual_source_, false);
}

void gl_atlas_glyph_batch::add_run(const fx_layout* run, const float tint[4], vec2 origin,
                                   bool suppress_color_glyphs, int32_t rendering_params_index, float bound1,
                                   float bound2) {
    if (!run || run->count == 0)
        return;
    const double scale = cache_.scale();
    for (uint32_t i = 0; i < run->count; ++i) {
        const fx_glyph& glyph = run->glyphs()[i];
        const gl_glyph_entry& entry = cache_.entry_for(glyph.glyph, rendering_params_index);
        if (suppress_color_glyphs && entry.color)
            continue;
        const double p = glyph.x * scale + origin.x;
        // Sixths of a pixel choose the variant: p = 10.4 gives 0.4 * 6 = 2.4, so index 2. The
        // clamp matters for a tiny negative p, where the subtraction can round to exactly 1 and
        // would give index 6.
        const int index = std::clamp(static_cast<int>((p - std::floor(p)) * 6), 0, 5);
        const gl_glyph_variant& variant = entry.variants[index];
        if (!variant.texture)
            continue;
        gl_glyph_chunk& chunk = chunk_for(chunks_, variant.texture, entry.color);
        // The fraction already lives in the variant, so x drops to a whole pixel: p = 10.4 with
        // left -1 gives 9. Quads have y up, hence the subtraction of glyph.y.
        write_glyph(chunk, tint, static_cast<float>(std::floor(p + variant.left)),
                    static_cast<float>(std::round(origin.y - glyph.y * scale + variant.top)), variant.width,
                    variant.height, static_cast<float>(variant.x), static_cast<float>(variant.y), bound1,
                    bound2);
        if (chunk.count == gl_max_glyph_instances)
            draw(chunk);
    }
}

gl_small_glyph_batch::gl_small_glyph_batch(gl_small_glyph_cache& cache, gl_render_data& data, double scale,
                                           int32_t pixel_size, bool clipped)
    : cache_(cache), data_(data), scale_(scale), pixel_size_(pixel_size), clipped_(clipped),
      dual_source_(data.loader()->dual_source) {}

gl_small_glyph_batch::~gl_small_glyph_batch() {
    for (gl_glyph_chunk& chunk : chunks_)
        if (chunk.count)
            draw(chunk);
}

void gl_small_glyph_batch::draw(gl_glyph_chunk& chunk) {
    const gl_program_slot slot =
        clipped_ ? gl_program_slot::glyph_clipped_subpixel : gl_program_slot::glyph_subpixel;
    draw_glyph_chunk(chunk, data_, slot, cache_.atlas_side(), dual_source_, true);
}

void gl_small_glyph_batch::add_run(const fx_layout* run, const float tint[4], vec2 origin, bool, int32_t,
                                   float bound1, float bound2) {
    if (!run)
        return;
    for (uint32_t i = 0; i < run->count; ++i) {
        const fx_glyph& glyph = run->glyphs()[i];
        // The glyph's y goes into the cache lookup, not into the quad, whose y below depends only
        // on the origin and pixel size.
        const gl_small_glyph_entry& entry = cache_.entry_for(glyph.glyph, pixel_size_, glyph.y);
        if (!entry.texture)
            continue;
        gl_glyph_chunk& chunk = chunk_for(chunks_, entry.texture, false);
        write_glyph(chunk, tint, static_cast<float>(glyph.x * scale_ + origin.x),
                    static_cast<float>(origin.y - pixel_size_), entry.width, static_cast<float>(pixel_size_),
                    static_cast<float>(entry.x), static_cast<float>(entry.y), bound1, bound2);
        if (chunk.count == gl_max_glyph_instances)
            draw(chunk);
    }
}

gl_glyph_batch_set::~gl_glyph_batch_set() {
    // Resetting in a loop fixes the queueing order to that of first use; a vector does not promise
    // the order in which it destroys its elements.
    for (entry& e : entries_)
        e.batch.reset();
}

void gl_glyph_batch_set::add_run(px_font* font, const fx_layout* run, vec2 origin, const float tint[4],
                                 bool suppress_color_glyphs, int32_t rendering_params_index,
                                 gl_glyph_mode mode, float bound1, float bound2) {
    for (entry& e : entries_) {
        if (e.font == font && e.mode == mode) {
            e.batch->add_run(run, tint, origin, suppress_color_glyphs, rendering_params_index, bound1,
                             bound2);
            return;
        }
    }
    std::unique_ptr<gl_glyph_cache_batch> batch = context_.make_glyph_batch(font, mode);
    // Without a batch the run is dropped and no entry is stored, so the next run with this font
    // and mode tries again.
    if (!batch)
        return;
    batch->add_run(run, tint, origin, suppress_color_glyphs, rendering_params_index, bound1, bound2);
    entries_.push_back({font, mode, std::move(batch)});
}
