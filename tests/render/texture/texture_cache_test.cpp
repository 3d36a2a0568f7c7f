// The texture cache: ids shared by path and reused after release, the 2x variant made by doubling,
// the striped placeholder for undecodable files, reads that finish after a release, tinted copies and
// the choice of variant by scale. File reads go through a reader the test runs step by step.
#include "render/support/texture_files.h"
#include "render/texture/texture_cache.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// An RGBA PNG whose pixel (x, y) has red x × 10, green y × 10, blue 5 and full alpha.
std::string gradient_png(unsigned width, unsigned height) {
    return test_support::png_of(
        width, height, [](unsigned x, unsigned y) { return 0xFF000005u | (x * 10) << 16 | (y * 10) << 8; });
}

// The same formula as in gradient_png, so a test can work out the word it expects: (2, 1) gives
// 0xFF140A05. Full alpha means that premultiplying leaves the word alone. Coordinates must stay at
// 25 or below, since 26 × 10 = 260 no longer fits in a channel's 8 bits.
std::uint32_t gradient_pixel(unsigned x, unsigned y) {
    return 0xFF000005u | (x * 10) << 16 | (y * 10) << 8;
}

// The cache takes a plain function pointer and a void*, so the log passes its own address as user
// data. It must therefore stay alive until the pending reads have run.
struct callback_log {
    std::vector<std::uint32_t> ids;
    static void record(std::uint32_t id, void* user_data) {
        static_cast<callback_log*>(user_data)->ids.push_back(id);
    }
};

// The cache is given a pointer to this local object and outlives it, so the tests unsubscribe it
// before they return.
struct freed_log : texture_cache::subscriber {
    std::vector<std::uint32_t> ids;
    void texture_freed(std::uint32_t id) override { ids.push_back(id); }
};

// cairo asks for a flush before the pixel data is read directly. The stride is in bytes, so it is
// added to the byte pointer before the word is copied out.
std::uint32_t surface_pixel(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::uint32_t word = 0;
    std::memcpy(&word, data + y * cairo_image_surface_get_stride(surface) + x * 4, 4);
    return word;
}

class texture_cache_test : public testing::Test {
protected:
    // With this reader a load returns while its reads are still queued, and they finish when a
    // test calls reader.run(). That gap is what lets the tests look at half-loaded textures.
    void SetUp() override { cache.set_url_reader(reader.function()); }

    std::string write_file(const std::string& name, const std::string& content) {
        const std::string path = dir / name;
        test_support::write_file(path, content);
        return path;
    }

    // Members are destroyed in reverse order, so the cache goes first, while the reader it was
    // given and the directory still exist.
    test_support::temp_dir dir;
    test_support::stepping_reader reader;
    texture_cache cache;
};

TEST_F(texture_cache_test, the_same_path_shares_one_id_until_every_holder_releases_it) {
    const std::string path = write_file("icon.png", gradient_png(2, 2));
    callback_log first, second;
    const std::uint32_t id = cache.load(path, callback_log::record, &first);
    EXPECT_NE(id, 0u);
    // All three variants are asked for at once, in the order 1x, 2x, 3x, although just the 1x file
    // exists.
    EXPECT_EQ(reader.requested, (std::vector<std::string>{path, dir / "icon@2x.png", dir / "icon@3x.png"}));
    EXPECT_EQ(reader.limits, std::vector<std::size_t>(3, texture_cache::max_file_size));
    EXPECT_FALSE(cache.loaded(id));

    // The second load is a second holder of the same id, which is why it takes two releases below
    // to free the texture.
    EXPECT_EQ(cache.load(path, callback_log::record, &second), id);
    EXPECT_EQ(second.ids, std::vector<std::uint32_t>{id}) << "called at once, though reads are pending";
    EXPECT_TRUE(first.ids.empty());

    reader.run();
    EXPECT_EQ(first.ids, std::vector<std::uint32_t>{id}) << "once, after the last read";
    EXPECT_TRUE(cache.loaded(id));
    EXPECT_EQ(cache.path(id), path);
    std::int32_t width = 0, height = 0;
    cache.size(id, width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);

    freed_log freed;
    cache.subscribe(&freed);
    // One holder is left after this release, so nothing is freed yet. The next one frees the
    // texture and tells the subscriber once.
    cache.release(id);
    EXPECT_TRUE(cache.loaded(id));
    cache.release(id);
    EXPECT_FALSE(cache.loaded(id));
    EXPECT_EQ(freed.ids, std::vector<std::uint32_t>{id});
    EXPECT_EQ(cache.path(id), "");
    cache.unsubscribe(&freed);
}

// Doubling turns each 1x pixel into a 2 × 2 block, so pixel (x, y) of the result comes from (x /
// 2, y / 2): (5, 3) shows (2, 1).
TEST_F(texture_cache_test, a_missing_2x_file_is_made_by_doubling_the_1x_pixels) {
    const std::string path = write_file("only1x.png", gradient_png(3, 2));
    const std::uint32_t id = cache.load(path, nullptr, nullptr);
    reader.run();
    const texture_pixels two = cache.pixels(id, 1);
    ASSERT_EQ(two.width, 6);
    ASSERT_EQ(two.height, 4);
    EXPECT_EQ(two.row_length, 6) << "8 × 3 bytes a row";
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(two.pixels[y * two.row_length + x], gradient_pixel(x / 2, y / 2)) << x << "," << y;
    }
    ASSERT_NE(cache.bitmap(id, 1), nullptr);
    EXPECT_EQ(surface_pixel(cache.bitmap(id, 1), 5, 3), gradient_pixel(2, 1));
    // The 3x variant is never made up: scale 3 draws the doubled image.
    EXPECT_EQ(cache.pixels(id, 2).pixels, nullptr);
    // Variants are numbered from 0, so 1 means the 2x image.
    EXPECT_EQ(cache.choose_variant(id, 2.0), 1);
    EXPECT_EQ(cache.choose_variant(id, 3.0), 1);
}

// Every file has its own gradient, which tells a 2x image that was read from one that was made.
// Pixel 3 of the 2x row has red 30, whereas a doubled 1x row would show pixel (1, 0) there, with
// red 10.
TEST_F(texture_cache_test, a_2x_file_is_used_as_it_is) {
    const std::string path = write_file("both.png", gradient_png(2, 2));
    write_file("both@2x.png", gradient_png(4, 4));
    write_file("both@3x.png", gradient_png(6, 6));
    const std::uint32_t id = cache.load(path, nullptr, nullptr);
    reader.run();
    EXPECT_EQ(cache.pixels(id, 1).pixels[3], gradient_pixel(3, 0)) << "not a doubled 1x pixel";
    EXPECT_EQ(cache.pixels(id, 2).width, 6);
    struct variant_case {
        double scale;
        int variant;
    };
    // A scale slightly above a variant's own still uses that variant: 1.01 stays at 1x and 2.01 at
    // 2x, while 1.02 and 2.02 move up.
    for (const variant_case& c : {variant_case{1.0, 0}, {1.01, 0}, {1.02, 1}, {2.01, 1}, {2.02, 2}, {3.0, 2}})
        EXPECT_EQ(cache.choose_variant(id, c.scale), c.variant) << c.scale;
}

TEST_F(texture_cache_test, an_undecodable_file_shows_red_and_olive_stripes) {
    const std::string path = write_file("broken.png", "this is not a png");
    test_support::log_capture log;
    const std::uint32_t id = cache.load(path, nullptr, nullptr);
    reader.run();
    // Once for the 1x file; the missing 2x and 3x files log nothing of their own.
    EXPECT_EQ(log.count_starting_with("Unable to decode "), 1);
    // Both counts being 1 means that the single message is the one naming the requested path.
    EXPECT_EQ(log.count_starting_with("Unable to decode " + path), 1);
    const texture_pixels one = cache.pixels(id, 0);
    ASSERT_EQ(one.width, 16);
    ASSERT_EQ(one.height, 16);
    // The rows are 16 wide, an even number, so odd and even indices fall in fixed columns and the
    // stripes stand upright, one pixel wide.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(one.pixels[i], i % 2 == 0 ? 0xFFFF0000u : 0xFFAAAA00u) << i;
    EXPECT_EQ(cairo_image_surface_get_format(cache.bitmap(id, 0)), CAIRO_FORMAT_RGB24) << "opaque";
}

// The pending reads count as a holder next to the caller. The release gives up the caller's hold,
// and the id is freed when the last read lets go.
TEST_F(texture_cache_test, releasing_before_the_reads_finish_frees_after_the_last_read) {
    const std::string path = write_file("early.png", gradient_png(1, 1));
    callback_log calls;
    freed_log freed;
    cache.subscribe(&freed);
    const std::uint32_t id = cache.load(path, callback_log::record, &calls);
    cache.release(id);
    EXPECT_TRUE(freed.ids.empty()) << "the reads still hold it";
    reader.run();
    EXPECT_EQ(freed.ids, std::vector<std::uint32_t>{id});
    EXPECT_EQ(calls.ids, std::vector<std::uint32_t>{id}) << "the callback still runs once";
    EXPECT_FALSE(cache.loaded(id));
    cache.unsubscribe(&freed);
}

TEST_F(texture_cache_test, freed_ids_are_reused_and_their_tinted_copies_dropped) {
    const std::uint32_t first_pixels[] = {0xFF804020u, 0x80402010u};
    const std::uint32_t a = cache.create(2, 1, 2, true, first_pixels);
    // Red 255, green 128, blue 0, alpha 255.
    const rgba8 tint{0xFF0080FFu};
    cairo_surface_t* tinted = cache.tinted_bitmap(a, 0, tint);
    ASSERT_NE(tinted, nullptr);
    // Each channel is multiplied by the tint's and divided by 255: red 0x80 stays, green 0x40
    // becomes 64 × 128 / 255 = 32 = 0x20, and blue goes to 0. The second pixel keeps its alpha of
    // 0x80, because the tint's alpha is 255.
    EXPECT_EQ(surface_pixel(tinted, 0, 0), 0xFF802000u);
    EXPECT_EQ(surface_pixel(tinted, 1, 0), 0x80401000u);
    EXPECT_EQ(cache.tinted_bitmap(a, 0, tint), tinted) << "made once per (id, variant, colour)";
    // Asking for 2x of a texture without one uses the highest variant below.
    EXPECT_EQ(surface_pixel(cache.tinted_bitmap(a, 1, tint), 0, 0), 0xFF802000u);

    // create gave the one hold on this id, so this release frees it and the next create can take
    // it over.
    cache.release(a);
    const std::uint32_t second_pixels[] = {0xFF00FF00u, 0xFF00FF00u};
    const std::uint32_t b = cache.create(2, 1, 2, false, second_pixels);
    EXPECT_EQ(b, a) << "the most recently freed id comes back first";
    // A tinted copy left from the old image would show 0xFF802000 here, as the id, variant and
    // colour are the same. The new green gives 255 × 128 / 255 = 0x80.
    EXPECT_EQ(surface_pixel(cache.tinted_bitmap(b, 0, tint), 0, 0), 0xFF008000u) << "the new image's tint";
}

// The source rows are 3 words long but 2 pixels wide. The 99s are padding that must not reach the
// texture, whose own rows are packed to 2.
TEST_F(texture_cache_test, textures_from_memory_copy_rows_by_the_source_row_length) {
    const std::uint32_t source[] = {1, 2, 99, 3, 4, 99};
    const std::uint32_t id = cache.create(2, 2, 3, true, source);
    const texture_pixels p = cache.pixels(id, 0);
    EXPECT_EQ(p.row_length, 2);
    EXPECT_EQ(std::vector<std::uint32_t>(p.pixels, p.pixels + 4), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(cache.loaded(id));

    const std::uint32_t blank = cache.create_blank(3, 2, false);
    const texture_pixels zero = cache.pixels(blank, 0);
    EXPECT_EQ(std::vector<std::uint32_t>(zero.pixels, zero.pixels + 6), std::vector<std::uint32_t>(6, 0));
    EXPECT_EQ(cairo_image_surface_get_format(cache.bitmap(blank, 0)), CAIRO_FORMAT_RGB24);
    EXPECT_NE(blank, id);
}

TEST_F(texture_cache_test, reload_reads_the_files_again) {
    const std::string path = write_file("changing.png", gradient_png(1, 1));
    // Reload works on paths that are already loaded. This one isn't yet, so no read is queued.
    cache.reload(path, nullptr, nullptr);
    EXPECT_TRUE(reader.queue.empty()) << "an unknown path reads nothing";
    const std::uint32_t id = cache.load(path, nullptr, nullptr);
    reader.run();
    write_file("changing.png", gradient_png(2, 3));
    callback_log calls;
    // The id stays the same, but the texture counts as not loaded until the new reads finish.
    cache.reload(path, callback_log::record, &calls);
    EXPECT_FALSE(cache.loaded(id));
    reader.run();
    EXPECT_EQ(calls.ids, std::vector<std::uint32_t>{id});
    std::int32_t width = 0, height = 0;
    cache.size(id, width, height);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(cache.pixels(id, 1).width, 4) << "2x made again from the new image";
}

// No texture has been created in this cache, so none of the three ids is in use. The last is also
// what load returns for an empty path.
TEST_F(texture_cache_test, unknown_ids_and_empty_paths_are_harmless) {
    EXPECT_EQ(cache.load("", nullptr, nullptr), 0xFFFFFFFFu);
    EXPECT_TRUE(reader.queue.empty());
    for (std::uint32_t id : {0u, 7u, 0xFFFFFFFFu}) {
        cache.add_ref(id);
        cache.release(id);
        EXPECT_FALSE(cache.loaded(id));
        EXPECT_EQ(cache.path(id), "");
        // Starts at 1 so that the zeros below must have been written by size.
        std::int32_t width = 1, height = 1;
        cache.size(id, width, height);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        EXPECT_EQ(cache.bitmap(id, 0), nullptr);
        EXPECT_EQ(cache.pixels(id, 0).pixels, nullptr);
        EXPECT_EQ(cache.find(id), nullptr);
        EXPECT_EQ(cache.tinted_bitmap(id, 0, rgba8{0xFFFFFFFFu}), nullptr);
    }
}

// A cache of its own, without the fixture's reader. The load finishes inside the call, so the
// callback has run by the time it returns, and the placeholder gets a doubled 2x variant, 16 × 2 =
// 32.
TEST_F(texture_cache_test, without_a_reader_for_the_url_a_load_completes_at_once) {
    texture_cache plain;
    callback_log calls;
    const std::uint32_t id = plain.load("nowhere://x.png", callback_log::record, &calls);
    EXPECT_EQ(calls.ids, std::vector<std::uint32_t>{id});
    EXPECT_TRUE(plain.loaded(id));
    EXPECT_EQ(plain.pixels(id, 0).width, 16) << "the placeholder";
    EXPECT_EQ(plain.pixels(id, 1).width, 32);
}

} // namespace
