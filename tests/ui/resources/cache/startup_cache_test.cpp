/*
 * Exercises the cache that keeps the files read during one start for the next one. A cache is
 * opened on a file, looked up and added to, and then written, which also switches it off. The
 * first tests drive those calls directly, and others feed it files built by hand, damaged in
 * various ways. The last fixture puts the resource loader in front to see which reads come from
 * the cache and which from the packages. The cache is process-wide, so each open has to be matched
 * by a write before the next test.
 */
#include "ui/resources/cache/startup_cache.h"

#include "core/codec/byte_stream.h"
#include "core/codec/compress.h"
#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/resources/cache/startup_cache_file.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using test_support::read_file;
using test_support::temp_dir;

// Puts an entry into one string of content, time and size, so "alpha" stored with time 11 reads
// "alpha 11 5". An empty file gives " 13 0", which stays distinct from a missing entry.
std::string cached(substring path) {
    SP<file_data> entry;
    if (!startup_cache_lookup(path, entry))
        return "<none>";
    return entry->content + " " + std::to_string(entry->modification_time) + " " +
           std::to_string(entry->size);
}

void store(const std::string& path, const std::string& content, int64_t time) {
    startup_cache_store(path, content.data(), content.size(), time, static_cast<int64_t>(content.size()));
}

// Counts the entry as served, as the resource loader does.
void serve(substring path) {
    SP<file_data> entry;
    // ASSERT_TRUE needs a function that returns nothing and leaves only this helper when it fails,
    // so the null entry is not touched below.
    ASSERT_TRUE(startup_cache_lookup(path, entry)) << path.to_string();
    // The lookup hands out the entry and the caller raises the count; entries without use are
    // dropped at the next write.
    entry->hits.fetch_add(1);
}

class startup_cache_test : public ::testing::Test {
protected:
    void open(bool serve_only = false) {
        startup_cache_open(file, startup_cache_exclusions, std::size(startup_cache_exclusions), serve_only);
    }
    // Every test leaves the process-wide cache off, as the loader's other tests expect it.
    void TearDown() override { startup_cache_write(); }

    // Has to be declared before the file path, because members are initialised in this order and
    // the path is built from the folder.
    temp_dir dir;
    std::string file = dir / "Startup.cache";
};

TEST_F(startup_cache_test, recorded_files_come_back_at_the_next_start_and_excluded_ones_never_do) {
    open();
    EXPECT_EQ(cached("Packages/Default/a.json"), "<none>");
    EXPECT_TRUE(startup_cache_is_recording("Packages/Default/a.json"));
    // Exclusions ignore case, so an extension in capitals is left out as well.
    EXPECT_FALSE(startup_cache_is_recording("Packages/Default/C.VELVANE-SYNTAX"));
    EXPECT_FALSE(startup_cache_is_recording("Packages/Default/Session.velvane_session"));
    store("Packages/Default/b.json", "bee", 22);
    store("Packages/Default/a.json", "old", 10);
    // A second store for the same path replaces the first, so time 11 and "alpha" are expected
    // after the next open.
    store("Packages/Default/a.json", "alpha", 11);
    // The caller did not ask startup_cache_is_recording first, and the excluded file must still
    // not come back.
    store("Packages/Default/C.tmLanguage", "syntax", 12);
    store("Packages/Default/empty", "", 13);
    startup_cache_write();
    EXPECT_EQ(cached("Packages/Default/a.json"), "<none>") << "off once written";

    const std::string bytes = read_file(file);
    // Eight bytes are the header, four for the magic and four for the stored length. The magic is
    // written with its lowest byte first, so C5 BA 6F 3A stands for 0x3A6FBAC5.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 4), "\xC5\xBA\x6F\x3A");
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    // Only the owner may read or write the file. The mask removes the file type bits that st_mode
    // also carries.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    open();
    EXPECT_EQ(cached("Packages/Default/a.json"), "alpha 11 5");
    EXPECT_EQ(cached("Packages/Default/b.json"), "bee 22 3");
    EXPECT_EQ(cached("Packages/Default/empty"), " 13 0");
    EXPECT_EQ(cached("Packages/Default/C.tmLanguage"), "<none>");
}

TEST_F(startup_cache_test, a_start_that_serves_everything_leaves_the_file_alone_and_unused_entries_go) {
    open();
    store("Packages/Default/a.json", "alpha", 11);
    store("Packages/Default/b.json", "bee", 22);
    startup_cache_write();
    const std::string first = read_file(file);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    open();
    serve("Packages/Default/a.json");
    serve("Packages/Default/b.json");
    startup_cache_write();
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(read_file(file), first);
    // Equal bytes alone would also be found after an identical file had been put in its place; the
    // inode number tells the two apart.
    EXPECT_EQ(after.st_ino, before.st_ino) << "not even rewritten";

    // Only b.json is served in this start, so the write drops a.json and the following open finds
    // one entry.
    open();
    serve("Packages/Default/b.json");
    startup_cache_write();
    open();
    EXPECT_EQ(cached("Packages/Default/a.json"), "<none>");
    EXPECT_EQ(cached("Packages/Default/b.json"), "bee 22 3");
}

TEST_F(startup_cache_test, serve_only_serves_but_never_records_or_writes) {
    open();
    store("Packages/Default/a.json", "alpha", 11);
    startup_cache_write();
    const std::string first = read_file(file);

    open(true);
    EXPECT_EQ(cached("Packages/Default/a.json"), "alpha 11 5");
    EXPECT_FALSE(startup_cache_is_recording("Packages/Default/b.json"));
    // Storing in this mode is ignored without an error, so the lookup finds nothing and the write
    // leaves the file's bytes as they were.
    store("Packages/Default/b.json", "bee", 22);
    EXPECT_EQ(cached("Packages/Default/b.json"), "<none>");
    startup_cache_write();
    EXPECT_EQ(read_file(file), first);
}

// Payloads and files built by hand: the header, the magic, the stored length.
std::string payload_with(uint32_t count, const std::string& entries) {
    // A payload is a string, left empty here, then the number of entries, then the entries
    // themselves. The count is a parameter of its own so that a test can make it disagree with
    // what follows.
    binary_output_stream out;
    out.write_string("");
    out.write_u32(count);
    return std::string(out.data(), out.size()) + entries;
}

// The header is not compressed and the payload follows it as one LZ4 block. The stored length
// should be the payload's size before compression; passing it separately lets a test state a wrong
// one.
std::string cache_file(uint32_t magic, uint32_t stored_length, const std::string& payload) {
    binary_output_stream head;
    head.write_u32(magic);
    head.write_u32(stored_length);
    std::string out(head.data(), head.size());
    lz4_compress_block(payload.data(), payload.size(), out);
    return out;
}

TEST_F(startup_cache_test, damaged_or_foreign_files_give_an_empty_cache) {
    // An entry is its path, modification time, size and content, in that order.
    binary_output_stream entry;
    entry.write_string("Packages/Default/a.json");
    entry.write_u64(11);
    entry.write_u64(5);
    entry.write_string("alpha");
    const std::string one_entry(entry.data(), entry.size());
    const std::string good_payload = payload_with(1, one_entry);
    const std::string good = cache_file(startup_cache_magic, good_payload.size(), good_payload);

    struct case_row {
        const char* name;
        std::string bytes;
    };
    // Each row spoils one thing in an otherwise good file. The length has to match exactly, since
    // one byte too many and one too few are both refused. The last row keeps the valid header of
    // eight bytes and spoils the whole block behind it.
    const case_row rows[] = {
        {"wrong magic", cache_file(0x3A6FBAC6, good_payload.size(), good_payload)},
        {"magic only", good.substr(0, 4)},
        {"block cut short", good.substr(0, good.size() - 3)},
        {"stored length 0xFFFFFFFF", cache_file(startup_cache_magic, 0xFFFFFFFFu, good_payload)},
        {"stored length longer than the payload",
         cache_file(startup_cache_magic, good_payload.size() + 1, good_payload)},
        {"stored length shorter than the payload",
         cache_file(startup_cache_magic, good_payload.size() - 1, good_payload)},
        {"damaged block", good.substr(0, 8) + std::string(good.size() - 8, '\xFF')},
    };
    for (const case_row& row : rows) {
        test_support::write_file(file, row.bytes);
        open();
        EXPECT_EQ(cached("Packages/Default/a.json"), "<none>") << row.name;
        // A file that cannot be used does not switch the cache off: it starts empty and records,
        // so the next write can replace the bad file.
        EXPECT_TRUE(startup_cache_is_recording("Packages/Default/a.json")) << row.name;
        startup_cache_write();
    }
    // The undamaged file must load. Without this check a mistake in the helpers above would make
    // every row pass for the wrong reason.
    test_support::write_file(file, good);
    open();
    EXPECT_EQ(cached("Packages/Default/a.json"), "alpha 11 5");
}

TEST_F(startup_cache_test, a_cut_payload_keeps_the_entries_before_the_cut) {
    binary_output_stream entries;
    entries.write_string("a");
    entries.write_u64(1);
    entries.write_u64(1);
    entries.write_string("x");
    entries.write_string("b");
    entries.write_u64(2);
    entries.write_u64(9);
    entries.write_u32(1000); // content runs past the payload
    entries.write_u64(0);
    // An entry count far beyond what the payload holds.
    const std::string payload = payload_with(0xFFFFFFFFu, std::string(entries.data(), entries.size()));
    test_support::write_file(file, cache_file(startup_cache_magic, payload.size(), payload));
    open();
    // The entry count is far too high, but reading stops where the payload ends and the complete
    // entry is kept.
    EXPECT_EQ(cached("a"), "x 1 1");
    // The content of "b" claims 1000 bytes while the payload has eight zero bytes left, so it
    // comes back cut to those eight. Time 2 and size 9 stand before the content and are read
    // whole.
    EXPECT_EQ(cached("b"), std::string(8, '\0') + " 2 9");
}

TEST_F(startup_cache_test, a_failed_write_is_logged) {
    // The parent folder does not exist and is not created, so the file cannot be written.
    file = dir / "missing folder/Startup.cache";
    open();
    // Gives the cache something new to write; a start that changes nothing leaves the file alone
    // and would have no failure to log.
    store("a", "x", 1);
    test_support::log_capture log;
    startup_cache_write();
    EXPECT_TRUE(log.contains("unable to write startup cache to " + file));
}

// The resource loader serves a valid entry without reading the package: a file changed on disk
// behind an unchanged size and time still reads as the cached bytes.
class startup_cache_loader_test : public resources_test::resource_fixture {
protected:
    void TearDown() override { startup_cache_write(); }

    void open() {
        startup_cache_open(dir / "Startup.cache", startup_cache_exclusions,
                           std::size(startup_cache_exclusions), false);
    }

    // Reads through the callback interface and returns what both callbacks got, as "main|worker",
    // so "other|other" means that they saw the same bytes.
    std::string read_async(const std::string& path) {
        std::string result;
        class capture final : public read_file_callback {
        public:
            explicit capture(std::string* out) : out_(out) {}
            void file_read(substring, const char* data, uint64_t size) override {
                // Kept until main_file_read joins the two parts. The result is set only there, and
                // the bar makes it non-empty even for an empty file or null data, which is what
                // ends the wait below.
                worker_ = data ? std::string(data, size) : "<none>";
            }
            void main_file_read(substring, const char* data, uint64_t size) override {
                *out_ = (data ? std::string(data, size) : "<none>") + "|" + worker_;
            }

        private:
            std::string* out_;
            std::string worker_;
        };
        loader.read_file_async(path, std::make_unique<capture>(&result), 1 << 20);
        EXPECT_TRUE(resources_test::pump_until([&] { return !result.empty(); }));
        return result;
    }

    // Same size and modification time, other bytes.
    void swap_behind_stamp(const std::string& file, const std::string& content) {
        // The stamp has to be taken before the write changes it. The new content must have the old
        // length, as only the times are put back, and utimensat restores them with their
        // nanoseconds.
        struct stat status {};
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        test_support::write_file(file, content);
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
};

TEST_F(startup_cache_loader_test, a_warm_start_is_served_from_the_cache) {
    test_support::write_file(dir / "pkgs/Default/Preferences.velvane-settings", "{\"a\": 1}");
    test_support::write_file(dir / "pkgs/Default/Main.velvane-syntax", "syntax");
    test_support::write_file(dir / "pkgs/Default/Other.json", "other");
    mount({{"Packages/", dir / "pkgs", {}}});

    // The first start finds no cache file, so all three files are read from the package. The
    // syntax file is excluded and does not enter the cache.
    open();
    EXPECT_EQ(read("Packages/Default/Preferences.velvane-settings"), "{\"a\": 1}");
    EXPECT_EQ(read_async("Packages/Default/Other.json"), "other|other");
    EXPECT_EQ(read("Packages/Default/Main.velvane-syntax"), "syntax");
    startup_cache_write();
    const std::string written = test_support::read_file(dir / "Startup.cache");

    swap_behind_stamp(dir / "pkgs/Default/Preferences.velvane-settings", "{\"b\": 2}");
    swap_behind_stamp(dir / "pkgs/Default/Other.json", "OTHER");
    swap_behind_stamp(dir / "pkgs/Default/Main.velvane-syntax", "SYNTAX");
    rescan_all();

    open();
    // The old bytes prove that the cache answered, since the disk now holds "b" and 2. The syntax
    // file comes back in its new form because it was not cached.
    EXPECT_EQ(read("Packages/Default/Preferences.velvane-settings"), "{\"a\": 1}");
    EXPECT_EQ(read_async("Packages/Default/Other.json"), "other|other");
    EXPECT_EQ(read("Packages/Default/Main.velvane-syntax"), "SYNTAX");
    startup_cache_write();
    EXPECT_EQ(test_support::read_file(dir / "Startup.cache"), written)
        << "everything served, nothing rewritten";

    // A changed file is read from its package and recorded anew.
    test_support::write_file(dir / "pkgs/Default/Other.json", "changed!");
    rescan_all();
    open();
    EXPECT_EQ(read_async("Packages/Default/Other.json"), "changed!|changed!");
    startup_cache_write();
    open();
    // Only the content and the space after it are compared, because the modification time that
    // follows is the real one and differs from run to run.
    EXPECT_EQ(cached("Packages/Default/Other.json").substr(0, 9), "changed! ");
    EXPECT_EQ(cached("Packages/Default/Preferences.velvane-settings"), "<none>")
        << "not used in the last start";
}

} // namespace
