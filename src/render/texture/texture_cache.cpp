// Texture ids with a free list, asynchronous reads of the 1x, 2x and 3x files, the striped placeholder
// for images that cannot be decoded, doubled 2x variants and tinted copies.
#include "render/texture/texture_cache.h"
#include "core/concurrency/thread.h"
#include "platform/log_text.h"
#include "render/texture/decode_png.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Keeps textures in slots whose index is the id, and counts references to each. A load takes a
// slot, records its path and starts three reads; each read decodes into its own callback object,
// then hands the pixels to store_read and gives up its reference in read_finished. Textures made
// from memory skip the reads and are complete at once. The last release empties the slot, drops
// its tinted copies, puts the id on the free list and tells the subscribers. Bitmaps are views of
// pixel buffers held beside them, so a bitmap must go before its pixels.
constexpr int variant_count = 3;
// What load answers for an empty path. It lies beyond the slot list, so the lookups treat it like
// any other unknown id.
constexpr std::uint32_t invalid_id = 0xFFFFFFFFu;

// directory/stem@2x.extension; a name without extension keeps the dot of "@2x.".
std::string variant_path(const std::string& path, const char* marker) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : trimmed.substr(0, slash);
    const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot at the very start is part of the name, not an extension: ".png" becomes ".png@2x.".
    const bool has_extension = dot != std::string::npos && dot != 0;
    const std::string stem = has_extension ? name.substr(0, dot) : name;
    const std::string extension = has_extension ? name.substr(dot + 1) : std::string();
    const std::string prefix = slash == std::string::npos ? std::string() : directory + "/";
    return prefix + stem + marker + "." + extension;
}

cairo_surface_handle make_bitmap(std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                 std::int32_t row_bytes, bool has_alpha) {
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    // The surface does not copy or own the pixels, so the buffer must outlive it. RGB24 makes
    // cairo ignore the top byte of each word.
    return cairo_surface_handle(cairo_image_surface_create_for_data(
        pixels, has_alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height, row_bytes));
}

// Frees the view before the buffer it points into. Width, height and row_bytes keep their old
// values, so after this the bitmap or pixels, not the size, tell whether there is an image.
void clear_variant(texture_cache::variant& v) {
    v.bitmap.reset();
    v.pixels.reset();
}

bool bitmap_has_pixels(const texture_cache::variant& v) {
    return v.bitmap && v.width > 0 && v.height > 0;
}

} // namespace

// One read of one variant file: decodes on the reading thread, stores on the main thread.
class texture_cache::read_callback final : public texture_read_callback {
public:
    read_callback(texture_cache* cache, std::uint32_t id, int variant_index, texture_load_callback callback,
                  void* user_data)
        : cache_(cache), id_(id), variant_index_(variant_index), callback_(callback), user_data_(user_data) {
        // Counted at construction, before the reader receives the callback, so a started read is
        // never missed by reads_in_flight().
        cache_->reads_in_flight_.fetch_add(1, std::memory_order_acq_rel);
    }
    // On whichever thread the reader lets the callback go, finished or not.
    ~read_callback() override { cache_->reads_in_flight_.fetch_sub(1, std::memory_order_acq_rel); }

    // May run off the main thread, so the result stays in this object's own fields and the cache's
    // entries are left alone until finished().
    void data_read(const std::string& url, const void* data, std::size_t size) override {
        decoded_png_image image;
        if (data && size && decode_png(data, size, image)) {
            width_ = static_cast<std::int32_t>(image.width);
            height_ = static_cast<std::int32_t>(image.height);
            row_bytes_ = static_cast<std::int32_t>(image.stride);
            has_alpha_ = image.has_alpha;
            pixels_ = std::move(image.pixels);
            return;
        }
        // A 2x or 3x file that is missing or does not decode is no error: pixels_ stays null and
        // store_read only counts the read as ended.
        if (variant_index_ != 0)
            return;
        log_text("Unable to decode " + url);
        // A broken image stays visible: one-pixel red and olive stripes.
        width_ = height_ = 16;
        // 16 pixels of 4 bytes. The width is even, so word 16, the first of the second row, is red
        // like word 0 and the stripes run vertically.
        row_bytes_ = 64;
        has_alpha_ = false;
        pixels_ = std::make_unique<std::uint8_t[]>(16 * 64);
        auto* words = reinterpret_cast<std::uint32_t*>(pixels_.get());
        for (int i = 0; i < 256; ++i)
            words[i] = (i % 2 == 0) ? 0xFFFF0000u : 0xFFAAAA00u;
    }

    // The order matters: this read's reference keeps the entry alive while store_read fills it,
    // and read_finished then gives that reference up.
    void finished() override {
        cache_->store_read(id_, variant_index_, width_, height_, row_bytes_, has_alpha_, std::move(pixels_));
        cache_->read_finished(id_, callback_, user_data_);
    }

private:
    // Not owned. The cache must outlive the callback, whose destructor still touches the read
    // counter.
    texture_cache* cache_;
    std::uint32_t id_;
    int variant_index_;
    texture_load_callback callback_;
    void* user_data_;
    // Written by data_read and taken by finished(), so the reader must have completed the first
    // before it calls the second.
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t row_bytes_ = 0;
    bool has_alpha_ = false;
    std::unique_ptr<std::uint8_t[]> pixels_;
};

texture_cache::texture_cache() {
    // Id 0 is reserved: it is never handed out and stands in for unknown ids.
    entries_.push_back(std::make_unique<entry>());
    // Until set_url_reader is called, every read ends at once without data, so a load gets the
    // striped 1x image and its callback runs before load returns.
    reader_ = [](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t) {
        callback->data_read(url, nullptr, 0);
        callback->finished();
    };
}

// The writable twin of find(): null for id 0, an id past the list, or a slot with no references.
texture_cache::entry* texture_cache::live(std::uint32_t id) {
    if (id >= entries_.size() || id == 0 || entries_[id]->reference_count == 0)
        return nullptr;
    return entries_[id].get();
}

const texture_cache::entry* texture_cache::find(std::uint32_t id) const {
    if (id >= entries_.size() || id == 0 || entries_[id]->reference_count == 0)
        return nullptr;
    return entries_[id].get();
}

std::uint32_t texture_cache::take_id() {
    // Id 0 is reserved, so a head of 0 can mean that the free list is empty. The slot returned
    // still has a count of 0 and is not live until the caller sets one.
    if (free_head_ != 0) {
        const std::uint32_t id = free_head_;
        free_head_ = entries_[id]->next_free;
        entries_[id]->next_free = 0;
        return id;
    }
    entries_.push_back(std::make_unique<entry>());
    return static_cast<std::uint32_t>(entries_.size() - 1);
}

std::uint32_t texture_cache::load(const std::string& path, texture_load_callback callback, void* user_data) {
    assert_main_thread();
    if (path.empty())
        return invalid_id;
    // Paths stay in the map only while their entry has references, so a hit is live. Its reads may
    // still be pending when the callback runs; loaded() tells.
    if (auto found = paths_.find(path); found != paths_.end()) {
        const std::uint32_t id = found->second;
        ++entries_[id]->reference_count;
        if (callback)
            callback(id, user_data);
        return id;
    }
    const std::uint32_t id = take_id();
    entry& e = *entries_[id];
    // One reference for the caller and one for each read.
    e.reference_count = 4;
    e.path = path;
    // The counts and the path must be in place before start_reads, because a reader may finish all
    // reads inside that call. The three reads then take the count from 4 to 1, the caller's own
    // reference.
    e.pending_reads = 3;
    paths_.emplace(path, id);
    start_reads(id, path, callback, user_data);
    return id;
}

void texture_cache::start_reads(std::uint32_t id, const std::string& path, texture_load_callback callback,
                                void* user_data) {
    // All three reads carry the same callback; read_finished leaves it uncalled while other reads
    // are pending.
    const std::string urls[variant_count] = {path, variant_path(path, "@2x"), variant_path(path, "@3x")};
    for (int v = 0; v < variant_count; ++v)
        reader_(urls[v], std::make_unique<read_callback>(this, id, v, callback, user_data), max_file_size);
}

void texture_cache::store_read(std::uint32_t id, int variant_index, std::int32_t width, std::int32_t height,
                               std::int32_t row_bytes, bool has_alpha,
                               std::unique_ptr<std::uint8_t[]> pixels) {
    entry* e = live(id);
    if (!e)
        return;
    // Counted down even when the read brought no pixels, or the texture would never become loaded.
    --e->pending_reads;
    if (pixels) {
        variant& v = e->variants[variant_index];
        clear_variant(v);
        v.width = width;
        v.height = height;
        v.row_bytes = row_bytes;
        v.pixels = std::move(pixels);
        v.bitmap = make_bitmap(v.pixels.get(), width, height, row_bytes, has_alpha);
    }
    variant& one = e->variants[0];
    variant& two = e->variants[1];
    // Doubling waits for the last read, since a real 2x file may arrive after the 1x one. It needs
    // a 1x image and an empty 2x variant.
    if (e->pending_reads != 0 || !bitmap_has_pixels(one) || two.bitmap)
        return;
    // Without a 2x file, the 1x pixels are doubled so that 2x drawing still finds an image.
    two.width = one.width * 2;
    two.height = one.height * 2;
    two.row_bytes = one.width * 8;
    two.pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(two.row_bytes) * two.height);
    // Each source pixel fills a 2 by 2 block. A 5 by 3 image becomes 10 by 6 with 40-byte rows,
    // and pixel (9, 5) comes from (4, 2).
    for (std::int32_t y = 0; y < two.height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(
            one.pixels.get() + static_cast<std::size_t>(y / 2) * one.row_bytes);
        auto* dst =
            reinterpret_cast<std::uint32_t*>(two.pixels.get() + static_cast<std::size_t>(y) * two.row_bytes);
        for (std::int32_t x = 0; x < two.width; ++x)
            dst[x] = src[x / 2];
    }
    // The variant does not record whether it has alpha, so the format of the 1x surface answers
    // for the copy.
    const bool opaque = cairo_image_surface_get_format(one.bitmap.get()) == CAIRO_FORMAT_RGB24;
    two.bitmap = make_bitmap(two.pixels.get(), two.width, two.height, two.row_bytes, !opaque);
}

void texture_cache::read_finished(std::uint32_t id, texture_load_callback callback, void* user_data) {
    const entry* e = find(id);
    // Worked out before release, which may reset the entry. If this read held the last reference,
    // the id is already free when the callback gets it.
    const bool all_done = !e || e->pending_reads == 0;
    release(id);
    if (callback && all_done)
        callback(id, user_data);
}

void texture_cache::add_ref(std::uint32_t id) {
    assert_main_thread();
    if (entry* e = live(id))
        ++e->reference_count;
}

void texture_cache::release(std::uint32_t id) {
    assert_main_thread();
    entry* e = live(id);
    if (!e || --e->reference_count != 0)
        return;
    // Textures made from memory have no path and were never in the map.
    if (!e->path.empty())
        paths_.erase(e->path);
    // Must come before the reset below: move assignment goes in member order and would free the
    // pixels while the bitmap still points at them.
    for (variant& v : e->variants)
        clear_variant(v);
    *e = entry{};
    drop_tinted(id);
    // Linked after the reset, which would otherwise clear next_free again. From here on, a texture
    // made inside texture_freed can get this same id.
    e->next_free = free_head_;
    free_head_ = id;
    // A copy is walked because a subscriber may subscribe or unsubscribe while it is being told,
    // which would invalidate iteration over the member.
    const std::vector<subscriber*> to_tell = subscribers_;
    for (subscriber* s : to_tell)
        s->texture_freed(id);
}

void texture_cache::reload(const std::string& path, texture_load_callback callback, void* user_data) {
    assert_main_thread();
    auto found = paths_.find(path);
    // A path that is not in the cache is not loaded here, and the callback is not called.
    if (found == paths_.end())
        return;
    const std::uint32_t id = found->second;
    entry& e = *entries_[id];
    for (variant& v : e.variants)
        clear_variant(v);
    // Tinted copies are found by key alone, so those made from the old pixels would go on being
    // served.
    drop_tinted(id);
    // Added rather than set, since the holders' references remain and earlier reads may still be
    // pending. With 2 references and no pending reads this gives 5 and 3.
    e.reference_count += 3;
    e.pending_reads += 3;
    start_reads(id, path, callback, user_data);
}

std::uint32_t texture_cache::create_blank(std::int32_t width, std::int32_t height, bool has_alpha) {
    const std::uint32_t id = take_id();
    entry& e = *entries_[id];
    e.reference_count = 1;
    variant& v = e.variants[0];
    // A negative size counts as 0. The texture then has a valid id but a null bitmap.
    v.width = std::max(0, width);
    v.height = std::max(0, height);
    v.row_bytes = v.width * 4;
    // make_unique zeroes the buffer, so a blank texture starts transparent, or black when it has
    // no alpha.
    v.pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(v.row_bytes) * v.height);
    v.bitmap = make_bitmap(v.pixels.get(), v.width, v.height, v.row_bytes, has_alpha);
    return id;
}

std::uint32_t texture_cache::create(std::int32_t width, std::int32_t height, std::int32_t row_length,
                                    bool has_alpha, const std::uint32_t* pixels) {
    const std::uint32_t id = create_blank(width, height, has_alpha);
    variant& v = entries_[id]->variants[0];
    // A null source leaves the texture blank. With width 3 and row_length 5, row 2 is read from
    // pixel 10 and written at byte 24.
    for (std::int32_t y = 0; pixels && y < v.height; ++y) {
        std::memcpy(v.pixels.get() + static_cast<std::size_t>(y) * v.row_bytes,
                    pixels + static_cast<std::size_t>(y) * row_length, static_cast<std::size_t>(v.width) * 4);
    }
    // The pixels were written behind cairo's back after the surface was made, so cairo has to be
    // told.
    if (v.bitmap)
        cairo_surface_mark_dirty(v.bitmap.get());
    return id;
}

bool texture_cache::loaded(std::uint32_t id) const {
    const entry* e = find(id);
    return e && e->pending_reads == 0;
}

std::string texture_cache::path(std::uint32_t id) const {
    const entry* e = find(id);
    return e ? e->path : std::string();
}

void texture_cache::size(std::uint32_t id, std::int32_t& width, std::int32_t& height) const {
    const entry* e = find(id);
    width = e ? e->variants[0].width : 0;
    height = e ? e->variants[0].height : 0;
}

cairo_surface_t* texture_cache::bitmap(std::uint32_t id, int variant_index) const {
    const entry* e = find(id);
    if (!e || variant_index < 0 || variant_index >= variant_count)
        return entries_[0]->variants[0].bitmap.get();
    // No fallback here: a live id whose variant is missing gives null. choose_variant finds an
    // index that has pixels.
    return e->variants[variant_index].bitmap.get();
}

texture_pixels texture_cache::pixels(std::uint32_t id, int variant_index) const {
    const entry* e = find(id);
    if (!e || variant_index < 0 || variant_index >= variant_count)
        e = entries_[0].get(), variant_index = 0;
    const variant& v = e->variants[variant_index];
    // Converts the row length from bytes to pixels: a 32-byte row is 8 pixels, even if the image
    // is only 5 wide.
    return {reinterpret_cast<const std::uint32_t*>(v.pixels.get()), v.width, v.height, v.row_bytes / 4};
}

int texture_cache::choose_variant(std::uint32_t id, double drawing_scale) const {
    // A scale of exactly 2.0 still takes the 2x image. At 2.5 the 3x image is wanted, and without
    // one the loop settles on 2x or 1x.
    int wanted = drawing_scale > 2.01 ? 2 : drawing_scale > 1.01 ? 1 : 0;
    const entry* e = find(id);
    if (!e)
        return 0;
    while (wanted > 0 && !e->variants[wanted].pixels)
        --wanted;
    return wanted;
}

cairo_surface_t* texture_cache::tinted_bitmap(std::uint32_t id, int variant_index, rgba8 tint) {
    // The key holds the variant asked for, not the one used, so requests for 3x and 2x that both
    // fall back to 2x make separate copies.
    const auto key = std::make_tuple(id, variant_index, tint.value);
    if (auto found = tinted_.find(key); found != tinted_.end())
        return found->second.bitmap.get();
    const entry* e = find(id);
    if (!e)
        return entries_[0]->variants[0].bitmap.get();
    int used = std::clamp(variant_index, 0, variant_count - 1);
    while (used > 0 && !bitmap_has_pixels(e->variants[used]))
        --used;
    const variant& source = e->variants[used];
    const bool opaque =
        source.bitmap && cairo_image_surface_get_format(source.bitmap.get()) == CAIRO_FORMAT_RGB24;
    tinted copy;
    const std::int32_t width = std::max(0, source.width), height = std::max(0, source.height);
    copy.pixels = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(width) * height * 4 + 4);
    const double factors[4] = {tint.red() / 255.0, tint.green() / 255.0, tint.blue() / 255.0,
                               tint.alpha() / 255.0};
    auto scaled = [](std::uint32_t channel, double factor) {
        // Rounds to nearest: channel 200 with a tint byte of 128 gives 100.39, so 100.
        return static_cast<std::uint32_t>(std::floor(channel / 255.0 * factor * 255.0 + 0.5));
    };
    for (std::int32_t y = 0; source.pixels && y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(
            source.pixels.get() + static_cast<std::size_t>(y) * source.row_bytes);
        auto* dst =
            reinterpret_cast<std::uint32_t*>(copy.pixels.get() + static_cast<std::size_t>(y) * width * 4);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t p = src[x];
            // The factors are in red, green, blue, alpha order while the word has alpha on top,
            // hence factors[3] for the top byte.
            dst[x] = scaled(p >> 24, factors[3]) << 24 | scaled(p >> 16 & 0xFF, factors[0]) << 16 |
                     scaled(p >> 8 & 0xFF, factors[1]) << 8 | scaled(p & 0xFF, factors[2]);
        }
    }
    copy.bitmap = make_bitmap(copy.pixels.get(), width, height, width * 4, !opaque);
    // Moving the copy into the map moves only the owning pointers, so this address stays valid.
    // The map keeps ownership until release or reload drops the copy.
    cairo_surface_t* result = copy.bitmap.get();
    tinted_.emplace(key, std::move(copy));
    return result;
}

void texture_cache::drop_tinted(std::uint32_t id) {
    for (auto it = tinted_.begin(); it != tinted_.end();) {
        if (std::get<0>(it->first) != id) {
            ++it;
            continue;
        }
        // erase returns the next element, which keeps the loop valid; the iterator to the erased
        // one must not be advanced.
        it = tinted_.erase(it);
    }
}

// The pointer is not owned, so a subscriber must unsubscribe before it is destroyed. One added
// twice is told twice, and each unsubscribe removes one entry.
void texture_cache::subscribe(subscriber* s) {
    subscribers_.push_back(s);
}

void texture_cache::unsubscribe(subscriber* s) {
    auto found = std::find(subscribers_.begin(), subscribers_.end(), s);
    if (found != subscribers_.end())
        subscribers_.erase(found);
}

texture_cache& global_texture_cache() {
    static texture_cache cache;
    return cache;
}

// The caller owns one reference to the id returned and gives it back with px_release_texture.
std::uint32_t px_load_texture(const std::string& path, texture_load_callback callback, void* user_data) {
    return global_texture_cache().load(path, callback, user_data);
}
void px_retain_texture(std::uint32_t id) {
    global_texture_cache().add_ref(id);
}
void px_release_texture(std::uint32_t id) {
    global_texture_cache().release(id);
}
void px_reload_texture(const std::string& path, texture_load_callback callback, void* user_data) {
    global_texture_cache().reload(path, callback, user_data);
}
std::uint32_t px_create_blank_texture(std::int32_t width, std::int32_t height, bool has_alpha) {
    return global_texture_cache().create_blank(width, height, has_alpha);
}
std::uint32_t px_create_texture(std::int32_t width, std::int32_t height, std::int32_t row_length,
                                bool has_alpha, const std::uint32_t* pixels) {
    return global_texture_cache().create(width, height, row_length, has_alpha, pixels);
}
bool px_texture_loaded(std::uint32_t id) {
    return global_texture_cache().loaded(id);
}
std::string px_texture_path(std::uint32_t id) {
    return global_texture_cache().path(id);
}
void px_texture_size(std::uint32_t id, std::int32_t& width, std::int32_t& height) {
    global_texture_cache().size(id, width, height);
}
