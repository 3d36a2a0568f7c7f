/*
 * Tests a package archive mounted as a volume above a folder that holds the same package. The
 * fixture mounts the folder alone and discards its announcements, so each test sees only what the
 * archive changes. Lookups try the archive first and fall back to the folder. A hook counts how
 * often an archive is opened, which shows whether its index came from the startup cache or from
 * the archive itself.
 */
#include "ui/resources/volumes/zip_catalogue_resource_volume.h"

#include "core/fs/async_file_system.h"
#include "core/text/inline_buffer.h"
#include "support/temp_dir.h"
#include "ui/resources/cache/startup_cache.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/support/zip_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace resources_test {
namespace {

using test_support::write_file;

// Atomic so that the count stays correct if the hook is called from another thread.
std::atomic<int> opens{0};

void count_open(const char*) {
    ++opens;
}

// A package folder "Packages/Extra" under the shipped packages, and the same package as an archive
// mounted above it.
class zip_volume_test : public resource_fixture {
protected:
    void SetUp() override {
        opens = 0;
        set_zip_open_hook(count_open);
        write_file(dir / "shipped/Extra/big.txt", "small");
        write_file(dir / "shipped/Extra/only.txt", "folder");
        write_zip(archive, {{"Default.velvane-keymap", "[keys]"},
                            {"icons/x.png", "png bytes"},
                            {"big.txt", std::string(100, 'b')},
                            {"scripts/tool.py", "print()"}});
        folder = {"Packages/", dir / "shipped", {}};
        package = {"Packages/Extra/", archive, {}};
        package.file_filter.exclude.push_back(make_file_pattern("*.py"));
        mount({folder});
        // Drops the announcements of the first mount, which would otherwise mix with those the
        // tests compare.
        take_calls();
    }
    void TearDown() override {
        set_zip_open_hook(nullptr);
        startup_cache_write();
    }

    // Waits for non-empty text, so a test file read this way must not be empty.
    std::string read_async(substring path, uint64_t limit) {
        std::string result;
        loader.read_file_async(path, std::make_unique<capture_read>(&result), limit);
        EXPECT_TRUE(pump_until([&] { return !result.empty(); }));
        return result;
    }

    // Can use dir in its initializer because the base fixture is constructed before the members of
    // this class.
    std::string archive = dir / "installed/Extra.velvane-package";
    volume_spec folder;
    volume_spec package;
};

TEST_F(zip_volume_test, a_mounted_archive_reports_lists_and_reads_its_files_above_lower_volumes) {
    mount({folder, package});
    // big.txt is already in the folder, so the archive's copy counts as modified. The excluded
    // tool.py is not announced, and neither is only.txt, which the archive does not touch.
    EXPECT_EQ(batches(take_calls()),
              (std::vector<std::vector<std::string>>{{"modified Packages/Extra/big.txt",
                                                      "added Packages/Extra/Default.velvane-keymap",
                                                      "added Packages/Extra/icons/x.png"}}));
    // The number after the path is the size: "png bytes" has 9 characters.
    EXPECT_EQ(find_resources("*.png"), (std::vector<std::string>{"Packages/Extra/icons/x.png 9"}));
    EXPECT_EQ(find_resources("*.py"), (std::vector<std::string>{}));
    // Lookups in the archive ignore case, for file names and folders alike.
    EXPECT_EQ(read("Packages/Extra/default.velvane-keymap"), "[keys]");
    EXPECT_EQ(read("Packages/Extra/ICONS/X.PNG"), "png bytes");
    EXPECT_EQ(read("Packages/Extra/icons"), "<none>");
    EXPECT_EQ(read("Packages/Extra/scripts/tool.py"), "<none>");
    EXPECT_FALSE(loader.exists("Packages/Extra/scripts/tool.py"));

    // Over the limit the archive's copy looks missing and the folder's answers.
    EXPECT_EQ(read("Packages/Extra/big.txt"), std::string(100, 'b'));
    // The archive's copy has 100 bytes, over the limit of 50, while the folder's has 5.
    EXPECT_EQ(read("Packages/Extra/big.txt", 50), "small");
    EXPECT_EQ(read_async("Packages/Extra/big.txt", 1000), std::string(100, 'b'));
    EXPECT_EQ(read_async("Packages/Extra/big.txt", 50), "small");
    EXPECT_EQ(read_async("Packages/Extra/icons/x.png", 50), "png bytes");
    EXPECT_EQ(read_async("Packages/Extra/only.txt", 50), "folder");

    file_info info;
    // An arbitrary marker: a failed stat must leave the caller's structure unchanged.
    info.size = 77;
    // Index 1 is the archive, the second volume mounted, and its paths are relative to the mount
    // point.
    EXPECT_FALSE(loader.mounts()[1].volume->stat("nothing.txt", info));
    EXPECT_EQ(info.size, 77);
    ASSERT_TRUE(loader.stat("Packages/Extra/Icons/x.png", info));
    // The path comes back as spelled in the archive, not as asked for.
    EXPECT_EQ(info.path.to_string(), "icons/x.png");
    EXPECT_EQ(info.size, 9);
    inline_buffer real;
    // A file inside an archive has no path of its own on disk, and the volume refuses writes too.
    EXPECT_FALSE(loader.mounts()[1].volume->real_path("icons/x.png", real));
    EXPECT_FALSE(loader.mounts()[1].volume->write_file("new.txt", "x", 1, 0));

    mount({folder});
    // With the archive gone the folder's big.txt shows through again, so it is modified rather
    // than removed.
    EXPECT_EQ(batches(take_calls()),
              (std::vector<std::vector<std::string>>{{"modified Packages/Extra/big.txt",
                                                      "removed Packages/Extra/Default.velvane-keymap",
                                                      "removed Packages/Extra/icons/x.png"}}));
}

TEST_F(zip_volume_test, an_archive_unmounted_before_its_index_arrives_is_never_announced) {
    bool first = false;
    // Does not wait for the scan, so the next mount replaces these volumes while the archive's
    // index may still be on its way. The flag of the abandoned setup must still be set.
    loader.setup_volumes({folder, package}, std::make_unique<scanned_flag>(&first));
    mount({folder});
    EXPECT_TRUE(pump_until([&] { return first; }));
    for (const std::string& call : take_calls())
        EXPECT_EQ(call.find("added"), std::string::npos) << call;
}

TEST_F(zip_volume_test, the_next_start_takes_the_index_from_the_startup_cache_until_the_archive_changes) {
    const std::string cache_file = dir / "Startup.cache";
    // Imitates a restart: saves the cache, unmounts the archive, reopens the cache from its file
    // and mounts the archive again. The counter is reset just before that last mount, so it leaves
    // out earlier opens.
    const auto start = [&] {
        startup_cache_write();
        mount({folder});
        startup_cache_open(cache_file, startup_cache_exclusions, std::size(startup_cache_exclusions), false);
        opens = 0;
        mount({folder, package});
    };

    start();
    // No cache file exists yet, so the index has to be read from the archive.
    EXPECT_EQ(opens, 1);

    start();
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(find_resources("*.png"), (std::vector<std::string>{"Packages/Extra/icons/x.png 9"}));
    EXPECT_EQ(read("Packages/Extra/icons/x.png"), "png bytes");
    EXPECT_EQ(read("Packages/Extra/Default.velvane-keymap"), "[keys]");
    // Mounting and searching needed no open; the first read opened the archive and the second used
    // it again.
    EXPECT_EQ(opens, 1);

    // A new modification time: the cached index is stale.
    std::filesystem::last_write_time(archive,
                                     std::filesystem::last_write_time(archive) + std::chrono::hours(1));
    start();
    // Only the time changed, not the contents, and that alone makes the archive be opened for a
    // new index.
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(read("Packages/Extra/Default.velvane-keymap"), "[keys]");
}

} // namespace
} // namespace resources_test
