// The global texture cache: reference-counted ids for images loaded by path (with 2x and 3x
// variants) or made from memory, and the raster bitmaps and pixels the renderers draw from.
// Main thread only, except that file data is decoded on the thread that read it.
#pragma once

#include "core/base/color.h"
#include "render/texture/cairo_handles.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

// Called once per load, after the last of the texture's reads finished.
using texture_load_callback = void (*)(std::uint32_t id, void* user_data);

// The completion of one asynchronous file read: data_read on the thread where the read completed (no
// data and size 0 when the file could not be read), then finished on the thread that asked for it.
// The reader destroys the callback after finished.
class texture_read_callback {
public:
    virtual ~texture_read_callback() = default;
    virtual void data_read(const std::string& url, const void* data, std::size_t size) = 0;
    virtual void finished() = 0;
};

// Reads a URL of at most `limit` bytes and reports through the callback. A reader that serves no such
// URL calls data_read with no data and finished at once.
using texture_url_reader = std::function<void(
    const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t limit)>;

// Pixels as the OpenGL loader uploads them.
struct texture_pixels {
    const std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Row length in pixels.
    std::int32_t row_length = 0;
};

class texture_cache {
public:
    // Told on the main thread when an id is freed.
    class subscriber {
    public:
        virtual ~subscriber() = default;
        virtual void texture_freed(std::uint32_t id) = 0;
    };

    struct variant {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t row_bytes = 0;
        // 0xAARRGGBB words, premultiplied.
        std::unique_ptr<std::uint8_t[]> pixels;
        // A view of the pixels (ARGB32 premultiplied, or RGB24 when opaque); null without pixels.
        // Declared after the pixels so that it goes first.
        cairo_surface_handle bitmap;
    };

    struct entry {
        // 0 means the slot is free.
        std::uint64_t reference_count = 0;
        std::string path;
        std::int32_t pending_reads = 0;
        variant variants[3];
        // The next free id while the slot is free.
        std::uint32_t next_free = 0;
    };

    // The limit of one texture file read.
    static constexpr std::size_t max_file_size = 0x100000;

    texture_cache();
    // The member order gives the teardown: tinted copies, then each entry's bitmaps before their
    // pixels.
    ~texture_cache() = default;
    texture_cache(const texture_cache&) = delete;
    texture_cache& operator=(const texture_cache&) = delete;

    void set_url_reader(texture_url_reader reader) { reader_ = std::move(reader); }
    // Reads started and not yet ended, finished or dropped by their reader. A read dropped unfinished
    // never calls back, so whoever waits on it (a theme holds itself until its textures arrive)
    // stays: whoever stops the file system the reads go through can wait for 0 first.
    int reads_in_flight() const { return reads_in_flight_.load(std::memory_order_acquire); }

    // -1 (all bits set) for an empty path. A path already loaded (or loading) answers its id with one
    // more reference, calling the callback at once.
    std::uint32_t load(const std::string& path, texture_load_callback callback, void* user_data);
    void add_ref(std::uint32_t id);
    void release(std::uint32_t id);
    void reload(const std::string& path, texture_load_callback callback, void* user_data);
    std::uint32_t create_blank(std::int32_t width, std::int32_t height, bool has_alpha);
    // Copies h rows of w pixels, row k starting at pixel k × row_length of the source.
    std::uint32_t create(std::int32_t width, std::int32_t height, std::int32_t row_length, bool has_alpha,
                         const std::uint32_t* pixels);
    bool loaded(std::uint32_t id) const;
    std::string path(std::uint32_t id) const;
    // The 1x size; (0, 0) for an unknown id.
    void size(std::uint32_t id, std::int32_t& width, std::int32_t& height) const;

    // None for an id beyond the list or free.
    const entry* find(std::uint32_t id) const;
    // Entry 0's empty bitmap (null) and pixels for an unknown id.
    cairo_surface_t* bitmap(std::uint32_t id, int variant_index) const;
    texture_pixels pixels(std::uint32_t id, int variant_index) const;
    // A copy of the highest variant at or below `variant_index` with pixels, each channel multiplied by
    // the colour's byte (red, green, blue, alpha); made once per (id, variant, colour).
    cairo_surface_t* tinted_bitmap(std::uint32_t id, int variant_index, rgba8 tint);

    void subscribe(subscriber* s);
    void unsubscribe(subscriber* s);

    // The variant to draw at drawing scale s (the context's scale × the UI scale): 2 above 2.01, 1
    // above 1.01, else 0; a missing variant falls back to the next lower one with pixels.
    int choose_variant(std::uint32_t id, double drawing_scale) const;

private:
    class read_callback;
    friend class read_callback;

    std::uint32_t take_id();
    void start_reads(std::uint32_t id, const std::string& path, texture_load_callback callback,
                     void* user_data);
    void store_read(std::uint32_t id, int variant_index, std::int32_t width, std::int32_t height,
                    std::int32_t row_bytes, bool has_alpha, std::unique_ptr<std::uint8_t[]> pixels);
    void read_finished(std::uint32_t id, texture_load_callback callback, void* user_data);
    entry* live(std::uint32_t id);
    void drop_tinted(std::uint32_t id);

    std::vector<std::unique_ptr<entry>> entries_;
    std::unordered_map<std::string, std::uint32_t> paths_;
    std::uint32_t free_head_ = 0;
    struct tinted {
        std::unique_ptr<std::uint8_t[]> pixels;
        // A view of the pixels: declared after them so that it goes first.
        cairo_surface_handle bitmap;
    };
    // Declared after the entries so that the tinted copies go before them.
    std::map<std::tuple<std::uint32_t, int, std::uint32_t>, tinted> tinted_;
    std::vector<subscriber*> subscribers_;
    texture_url_reader reader_;
    std::atomic<int> reads_in_flight_{0};
};

// The process-wide cache, made on first use.
texture_cache& global_texture_cache();

std::uint32_t px_load_texture(const std::string& path, texture_load_callback callback, void* user_data);
void px_retain_texture(std::uint32_t id);
void px_release_texture(std::uint32_t id);
void px_reload_texture(const std::string& path, texture_load_callback callback, void* user_data);
std::uint32_t px_create_blank_texture(std::int32_t width, std::int32_t height, bool has_alpha);
std::uint32_t px_create_texture(std::int32_t width, std::int32_t height, std::int32_t row_length,
                                bool has_alpha, const std::uint32_t* pixels);
bool px_texture_loaded(std::uint32_t id);
std::string px_texture_path(std::uint32_t id);
void px_texture_size(std::uint32_t id, std::int32_t& width, std::int32_t& height);
