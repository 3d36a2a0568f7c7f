#include "ui/resources/url/resource_protocol.h"

#include "core/text/inline_buffer.h"
#include "render/texture/texture_cache.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/url/url_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using resources_test::capture_read;
using resources_test::pump_until;
using test_support::write_file;

class resource_protocol_test : public resources_test::resource_fixture {
protected:
    resource_protocol_test() {
        write_file(dir / "shipped/Default/a.txt", "from a package");
        write_file(dir / "plain.txt", "from the disk");
        mount({{"Packages/", dir / "shipped", {}}});
        register_resource_url_protocols(files, loader);
    }
    // A derived destructor runs before the base fixture's members are destroyed, so the registry
    // and the texture cache let go of the loader while it still exists.
    ~resource_protocol_test() override {
        clear_url_protocols();
        global_texture_cache().set_url_reader({});
    }

    std::string read(const std::string& url) {
        inline_buffer out;
        return url_read_file(url, out, 1 << 20) ? out.str() : "<none>";
    }
    std::string read_async(const std::string& url) {
        std::string result;
        url_read_file_async(url, std::make_unique<capture_read>(&result), 1 << 20);
        EXPECT_TRUE(pump_until([&] { return !result.empty(); }));
        return result;
    }
    std::string real_path(const std::string& url) {
        inline_buffer out;
        return url_real_path(url, out) ? out.str() : "<none>";
    }
};

TEST_F(resource_protocol_test, res_urls_read_resource_paths_and_file_urls_read_the_disk) {
    EXPECT_EQ(read("res://Packages/Default/a.txt"), "from a package");
    EXPECT_EQ(read_async("res://Packages/Default/a.txt"), "from a package");
    EXPECT_EQ(read("res://Packages/Default/missing.txt"), "<none>");
    EXPECT_EQ(read_async("res://Packages/Default/missing.txt"), "<none>");
    EXPECT_EQ(real_path("res://Packages/Default/a.txt"), dir / "shipped/Default/a.txt");
    // Resource paths name packaged files only: climbing out of the packages reaches nothing on disk.
    for (const char* outside : {"res://Packages/../plain.txt", "res://Packages/Default/../../plain.txt"}) {
        EXPECT_EQ(read(outside), "<none>") << outside;
        EXPECT_EQ(read_async(outside), "<none>") << outside;
        EXPECT_EQ(real_path(outside), "<none>") << outside;
    }

    EXPECT_EQ(read("file://" + dir / "plain.txt"), "from the disk");
    EXPECT_EQ(read_async("file://" + dir / "plain.txt"), "from the disk");
    EXPECT_EQ(real_path("file:///any/where"), "/any/where");
}

TEST_F(resource_protocol_test, textures_load_from_the_packages_through_res_urls) {
    // A 1 x 1 opaque PNG.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
        0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is given because the image contains zero bytes, which would end a plain C string
    // early.
    write_file(dir / "shipped/Default/dot.png", std::string(reinterpret_cast<const char*>(png), sizeof png));
    // The image was written after the constructor's mount, so the loader has to scan again to find
    // it.
    rescan_all();
    bool loaded = false;
    const uint32_t id = px_load_texture(
        "res://Packages/Default/dot.png", [](uint32_t, void* flag) { *static_cast<bool*>(flag) = true; },
        &loaded);
    ASSERT_TRUE(pump_until([&] { return loaded; }));
    int32_t width = 0, height = 0;
    px_texture_size(id, width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    px_release_texture(id);
}

} // namespace
