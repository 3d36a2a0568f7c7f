// The content cache of working-file ids: what keeps an entry, what forces a new read, and which
// failures are remembered.
#include "ostrel/content/content_identity.h"

#include "core/memory/memory_arena.h"
#include "ostrel/content/filter.h"
#include "ostrel/content/text_stats.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/objects/object_hash.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/support/forwarding_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace ostrel;
using test_support::temp_dir;
using test_support::write_file;

// Counts whole-file reads and remembers how the last one was asked for.
class read_counting_file_system final : public ostrel_test::forwarding_file_system {
public:
    result<mem_region_ptr> read_file(substring path, bool follow_symlinks, read_mode mode,
                                     size_limit limit) override {
        ++reads;
        last_mode = mode;
        return real.read_file(path, follow_symlinks, mode, limit);
    }

    int reads = 0;
    read_mode last_mode = read_mode::mappable;
};

object_id blob_id(const std::string& content) {
    return hash_blob(content.data(), content.size());
}

object_id some_id(uint8_t first) {
    object_id id;
    id.bytes[0] = first;
    return id;
}

void age(const std::string& path) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// One work tree, its store (with no objects: no index blob can be read) and the inputs of a call,
// which each case changes one at a time.
struct fixture {
    temp_dir work_tree;
    read_counting_file_system fs;
    posix_file_system store_fs;
    SP<object_store> store = make_sp<object_store>(&store_fs);
    content_cache cache;

    // Ages the file by an hour first: the cache does not remember files written moments ago.
    file_stat stat_of(const std::string& path) {
        const std::string full = work_tree / path;
        age(full);
        file_stat stat;
        fs.stat(full.data(), full.size(), stat);
        return stat;
    }
};

struct call {
    std::string path = "file.txt";
    file_stat stat;
    object_id index_id = some_id(1);
    std::string filter;
    const bound_filter* driver = nullptr;
    character_encoding encoding = encoding_undefined;
    newline_normalisation normalisation = newline_normalisation::none;
};

object_id hash(fixture& f, const call& c) {
    return hash_working_file(f.fs, *f.store, nullptr, substring(f.work_tree.path()), f.cache, c.stat,
                             substring(c.path), c.index_id, substring(c.filter), c.driver, c.encoding,
                             static_cast<uint8_t>(c.normalisation));
}

TEST(content_identity, reads_a_file_once_until_its_stat_attributes_or_index_id_change) {
    fixture f;
    const std::string content = "caf\xe9\r\nbar\r\n";
    write_file(f.work_tree / "file.txt", content);
    const std::string work_tree = f.work_tree.path();
    filter_driver upper{"tr a-z A-Z", "", "", false};
    const bound_filter upper_filter(&upper, &work_tree);

    call base;
    base.stat = f.stat_of("file.txt");
    EXPECT_EQ(hash(f, base), blob_id(content));
    EXPECT_EQ(hash(f, base), blob_id(content));
    EXPECT_EQ(f.fs.reads, 1);
    EXPECT_EQ(f.fs.last_mode, read_mode::sequential) << "a working file must never be mapped";

    struct change {
        const char* name;
        std::function<void(call&)> apply;
        std::string hashed; // what the changed call hashes
    };
    const change changes[] = {
        {"filter attribute",
         [&](call& c) {
             c.filter = "upper";
             c.driver = &upper_filter;
         },
         "CAF\xe9\r\nBAR\r\n"},
        {"working-tree-encoding", [](call& c) { c.encoding = static_cast<character_encoding>(1); },
         "caf\xc3\xa9\r\nbar\r\n"},
        {"line-ending normalisation", [](call& c) { c.normalisation = newline_normalisation::text_set; },
         "caf\xe9\nbar\n"},
        {"index id (the file was staged)", [](call& c) { c.index_id = some_id(2); }, content},
        {"modification time", [](call& c) { c.stat.mtime += 1; }, content},
        {"inode", [](call& c) { c.stat.inode += 1; }, content},
    };
    for (const change& ch : changes) {
        call changed = base;
        ch.apply(changed);
        const int before = f.fs.reads;
        EXPECT_EQ(hash(f, changed), blob_id(ch.hashed)) << ch.name;
        EXPECT_EQ(hash(f, changed), blob_id(ch.hashed)) << ch.name;
        EXPECT_EQ(f.fs.reads, before + 1) << ch.name;
        EXPECT_EQ(f.cache.size(), 1u) << ch.name << ": one entry per path";
    }
}

TEST(content_identity, a_missing_file_caches_the_zero_id_until_its_stat_changes) {
    fixture f;
    call missing;
    missing.path = "gone.txt";
    EXPECT_TRUE(object_id_is_zero(hash(f, missing)));
    EXPECT_TRUE(object_id_is_zero(hash(f, missing)));
    EXPECT_EQ(f.fs.reads, 1);
    ASSERT_EQ(f.cache.size(), 1u);
    EXPECT_TRUE(object_id_is_zero(f.cache.at("gone.txt").id));

    write_file(f.work_tree / "gone.txt", "back\n");
    missing.stat = f.stat_of("gone.txt");
    EXPECT_EQ(hash(f, missing), blob_id("back\n"));
    EXPECT_EQ(f.fs.reads, 2);
}

TEST(content_identity, a_failing_clean_filter_gives_the_zero_id_and_leaves_no_entry) {
    fixture f;
    write_file(f.work_tree / "file.txt", "data\n");
    const std::string work_tree = f.work_tree.path();
    filter_driver required{"cat >/dev/null; exit 3", "", "", true};
    const bound_filter failing(&required, &work_tree);

    call plain;
    plain.stat = f.stat_of("file.txt");
    EXPECT_EQ(hash(f, plain), blob_id("data\n"));
    ASSERT_EQ(f.cache.size(), 1u);

    call filtered = plain;
    filtered.filter = "broken";
    filtered.driver = &failing;
    EXPECT_TRUE(object_id_is_zero(hash(f, filtered)));
    EXPECT_TRUE(f.cache.empty()) << "the entry of the earlier attributes must go too";
    EXPECT_TRUE(object_id_is_zero(hash(f, filtered)));
    EXPECT_EQ(f.fs.reads, 3) << "a filter failure is retried at every call";

    // Only a required driver's failure is an error. git, too, hashes the unfiltered bytes when
    // a driver that is not required fails; where a required one fails git stops with an error,
    // and the engine gives the zero id, which marks the file as changed.
    filter_driver optional_driver{"cat >/dev/null; exit 3", "", "", false};
    const bound_filter optional_filter(&optional_driver, &work_tree);
    filtered.driver = &optional_filter;
    EXPECT_EQ(hash(f, filtered), blob_id("data\n"));
    EXPECT_EQ(f.cache.size(), 1u);
}

} // namespace

TEST(content_identity, a_file_written_moments_ago_is_hashed_again_at_every_call) {
    // A second same-size write inside one timestamp tick leaves the stat as it was; only a fresh
    // read can see it.
    fixture f;
    write_file(f.work_tree / "fresh.txt", "one\n");
    call c;
    c.path = "fresh.txt";
    const std::string full = f.work_tree / "fresh.txt";
    f.fs.stat(full.data(), full.size(), c.stat);
    EXPECT_EQ(hash(f, c), blob_id("one\n"));
    write_file(f.work_tree / "fresh.txt", "two\n");
    EXPECT_EQ(hash(f, c), blob_id("two\n"));
    EXPECT_EQ(f.fs.reads, 2);
    EXPECT_TRUE(f.cache.empty());
}
