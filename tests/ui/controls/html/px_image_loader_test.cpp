// The document image loader: data: sources at once, other sources through one read each, refused
// schemes without any read, and textures given back.
#include "ui/controls/html/px_image_loader.h"

#include "core/codec/base64.h"
#include "core/memory/ref_counted.h"
#include "render/support/texture_files.h"
#include "render/texture/texture_cache.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives px_image_loader without files or network and follows its textures from request to
// release. Data sources are built from a small generated PNG, while other sources go to
// fake_protocol, which queues each read until the test finishes it by index. That lets a test look
// at the loader between request and answer. freed_textures listens to the global texture cache and
// records the ids given back. A zero id stands for both a pending and a failed source, so the
// tests also check has_failed, pending or the number of reads.
std::string sample_png() {
    return test_support::png_of(
        3, 2, [](unsigned x, unsigned y) { return 0xFF000000u | (x * 80) << 16 | y * 120; });
}

// A data: URL with the padding and line breaks a document may carry.
std::string data_url(const std::string& bytes) {
    std::string encoded(base64_encoded_size(bytes.size()), '\0');
    base64_encode(bytes.data(), bytes.size(), encoded.data());
    // Padding comes before the line break goes in, since the break's characters would otherwise
    // count towards the length. An encoded length of 10, for instance, gets two signs to reach 12.
    while (encoded.size() % 4)
        encoded += '=';
    // Puts white space inside the payload, which the decoder has to skip. The text must be at
    // least 10 characters long or insert throws.
    encoded.insert(10, "\r\n ");
    return "data:image/png;base64," + encoded;
}

// Reads nothing by itself: the test finishes each queued read.
struct fake_protocol {
    // One queued request. It owns the callback until finish releases it, and keeps the source as
    // its own string so it can be passed back later.
    struct read {
        std::string source;
        std::unique_ptr<read_file_callback> callback;
        std::uint64_t limit;
    };
    std::vector<read> reads;

    image_source_reader function() {
        // The lambda captures this fake by pointer, so the fake must outlive each loader that may
        // still call it.
        return [this](substring source, std::unique_ptr<read_file_callback> callback, std::uint64_t limit) {
            reads.push_back({source.to_string(), std::move(callback), limit});
        };
    }
    // Null data plays a failed read, passed on as a null pointer with size 0. Entries stay in the
    // list afterwards, so indices hold and reads.size() counts each read ever asked for.
    void finish(std::size_t i, const std::string* data) {
        read& r = reads[i];
        const char* bytes = data ? data->data() : nullptr;
        const std::uint64_t size = data ? data->size() : 0;
        r.callback->file_read(substring(r.source), bytes, size);
        r.callback->main_file_read(substring(r.source), bytes, size);
        // Drops whatever the callback holds, the loader included; the lifetime test below depends
        // on it.
        r.callback.reset();
    }
};

// Subscribed from construction to destruction, so it must be declared before the loader whose
// textures it is to see freed.
struct freed_textures : texture_cache::subscriber {
    freed_textures() { global_texture_cache().subscribe(this); }
    ~freed_textures() override { global_texture_cache().unsubscribe(this); }
    void texture_freed(std::uint32_t id) override { ids.insert(id); }
    std::set<std::uint32_t> ids;
};

TEST(px_image_loader, a_data_png_gives_a_texture_at_once) {
    test_support::log_capture log;
    // No reader is passed, so the texture can only come from the URL itself.
    const SP<px_image_loader> loader = make_sp<px_image_loader>();
    const std::string source = data_url(sample_png());
    const std::uint32_t id = loader->get_texture(substring(source));
    ASSERT_NE(id, 0u);
    // A second request must return the stored texture, not make another.
    EXPECT_EQ(loader->get_texture(substring(source)), id);
    const zarirevu::image_extent size = loader->image_size(substring(source));
    EXPECT_EQ(size.width, 3);
    EXPECT_EQ(size.height, 2);
    EXPECT_TRUE(log.lines().empty());
}

TEST(px_image_loader, bad_base64_logs_both_lines_and_fails_once) {
    test_support::log_capture log;
    const SP<px_image_loader> loader = make_sp<px_image_loader>();
    // The @ sign lies outside the base64 alphabet, so decoding fails before there is an image to
    // read.
    const std::string source = "data:image/png;base64,iVBO@@@@";
    EXPECT_EQ(loader->get_texture(substring(source)), 0u);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"base64 decode failed", "decode image failed"}));
    EXPECT_TRUE(loader->has_failed(substring(source)));
    const zarirevu::image_extent size = loader->image_size(substring(source));
    EXPECT_EQ(size.width, px_image_loader::placeholder_width);
    EXPECT_EQ(size.height, px_image_loader::placeholder_height);
    // Still two lines after has_failed and image_size: asking about a failed source must not
    // decode it again.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(px_image_loader, each_source_is_read_once_and_all_loaded_fires_once) {
    fake_protocol protocol;
    const SP<px_image_loader> loader =
        make_sp<px_image_loader>(protocol.function(), std::vector<std::string>{"data:", "fake://"});
    std::vector<bool> calls;
    loader->on_all_loaded = [&](bool used_placeholder) { calls.push_back(used_placeholder); };

    EXPECT_EQ(loader->get_texture(substring("fake://a.png")), 0u);
    EXPECT_EQ(loader->get_texture(substring("fake://a.png")), 0u);
    // Layout asks for the size while the read is under way.
    EXPECT_EQ(loader->image_size(substring("fake://a.png")).width, px_image_loader::placeholder_width);
    EXPECT_EQ(loader->get_texture(substring("fake://b.png")), 0u);
    // Three texture requests and one size query make two reads, as the repeated a.png joins the
    // read under way. The assert guards the indexing that follows.
    ASSERT_EQ(protocol.reads.size(), 2u);
    EXPECT_EQ(protocol.reads[0].source, "fake://a.png");
    EXPECT_EQ(protocol.reads[0].limit, 0x1000000u);
    EXPECT_EQ(loader->pending(), 2);

    const std::string png = sample_png();
    protocol.finish(0, &png);
    // One of two reads is still pending, so the callback has to stay silent.
    EXPECT_TRUE(calls.empty());
    protocol.finish(1, nullptr);
    // A single call, with true because b.png failed, even though a.png loaded.
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_EQ(loader->pending(), 0);
    EXPECT_NE(loader->get_texture(substring("fake://a.png")), 0u);
    EXPECT_EQ(loader->get_texture(substring("fake://b.png")), 0u);
    EXPECT_TRUE(loader->has_failed(substring("fake://b.png")));
    // Failed and loaded sources are never read again.
    EXPECT_EQ(protocol.reads.size(), 2u);
}

TEST(px_image_loader, a_default_loader_reads_only_res_sources) {
    fake_protocol protocol;
    const SP<px_image_loader> loader = make_sp<px_image_loader>(protocol.function());
    // Covers a path with no scheme and an upper-case scheme as well as the plain refused ones.
    for (const char* source : {"file:///etc/passwd", "http://x/a.png", "/dev/zero", "FILE:///etc/passwd"}) {
        EXPECT_EQ(loader->get_texture(substring(source)), 0u) << source;
        EXPECT_TRUE(loader->has_failed(substring(source))) << source;
    }
    EXPECT_TRUE(protocol.reads.empty());
    EXPECT_EQ(loader->get_texture(substring("res://Packages/a.png")), 0u);
    // The zero above looks the same as a refusal; the queued read shows that this source was
    // accepted.
    EXPECT_EQ(protocol.reads.size(), 1u);
    // The queued callback keeps the loader alive, so the read is finished to let go of it.
    protocol.finish(0, nullptr);
    // Without a reader, even a readable scheme fails without a read.
    const SP<px_image_loader> unread = make_sp<px_image_loader>();
    EXPECT_EQ(unread->get_texture(substring("res://Packages/a.png")), 0u);
    EXPECT_TRUE(unread->has_failed(substring("res://Packages/a.png")));
}

TEST(px_image_loader, textures_go_back_with_the_loader_and_reads_keep_it_alive) {
    // Declared first and so destroyed last, which keeps it listening while the loader goes away.
    freed_textures freed;
    fake_protocol protocol;
    std::uint32_t data_id = 0;
    {
        SP<px_image_loader> loader =
            make_sp<px_image_loader>(protocol.function(), std::vector<std::string>{"data:", "fake://"});
        data_id = loader->get_texture(substring(data_url(sample_png())));
        loader->get_texture(substring("fake://a.png"));
        ASSERT_NE(data_id, 0u);
        // Gives up the test's own reference; from here the callback queued for a.png is what holds
        // the loader.
        loader.reset();
        // The pending read still holds the loader.
        EXPECT_EQ(freed.ids.count(data_id), 0u);
        const std::string png = sample_png();
        protocol.finish(0, &png);
    }
    EXPECT_EQ(freed.ids.count(data_id), 1u);
    // The data image and a.png: the late read still made its texture, and the loader gave that
    // back too.
    EXPECT_EQ(freed.ids.size(), 2u);
}

} // namespace
