// The object store on repositories git made: roots from listings, the search order across roots
// and alternates, size limits that stop a search, and readers racing scans.
#include "ostrel/objects/object_store.h"

#include "core/memory/memory_arena.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/objects/loose_object.h"
#include "ostrel/support/forwarding_file_system.h"
#include "support/log_capture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <zlib.h>

using namespace ostrel;
using test_support::git_ok;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// Takes the first 40 characters and ignores what follows, such as a line feed. The text must have
// at least 40, because the end pointer is set without looking at the length.
object_id stored_object_id(const std::string& hex) {
    return object_id_from_hex(hex.data(), hex.data() + 40);
}

// Every file below root, as the reload lists it.
object_directory list_root(file_system& fs, const std::string& root, memory_arena& arena) {
    // The arena comes from the caller because the entries refer to their names by pointer and are
    // used after this function returns. The folders are collected because the listing call asks
    // for them, and are then dropped.
    object_directory directory{root, {}};
    std::vector<substring> folders;
    list_repository_tree(fs, root, directory.files, folders, arena);
    return directory;
}

// A loose object file with any header, stored under any id.
void write_loose(const std::string& root, const object_id& id, const std::string& raw) {
    // compressBound gives the largest size the stream can have, and compress then replaces it with
    // the real one. Without the resize below, the file would end in unused zero bytes.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    out.resize(size);
    const std::string path = loose_object_path(root, id);
    write_file(path, out);
}

// The order of the members matters: work is built from dir, and git_dir from work. Each fixture
// has its own directory, so two of them in one test share no objects.
struct repository_fixture {
    temp_dir dir;
    std::string work = dir / "repo";
    std::string git_dir = work + "/.git";
    posix_file_system fs;
    memory_arena arena{4096, 65536};

    repository_fixture() {
        git_ok(dir.path(), {"init", "-q", "repo"});
        // Keeps git from packing the loose objects on its own, which would change what the tests
        // find where.
        git_ok(work, {"config", "gc.auto", "0"});
    }
    // Returns the id of the new commit, not of the file. Tests that want the blob ask rev-parse
    // for HEAD:name.
    std::string commit_file(const std::string& name, const std::string& content) {
        write_file(work + "/" + name, content);
        git_ok(work, {"add", name});
        git_ok(work, {"commit", "-q", "-m", "add " + name});
        return git_ok(work, {"rev-parse", "HEAD"}).substr(0, 40);
    }
};

// Gives "type:content" for an object and the bare message for an error, so one comparison covers
// both outcomes. The kind of the error is lost here; read_outcome further down keeps it.
std::string read_text(object_store& store, const object_id& id, size_limit limit = size_limit::large_object) {
    auto found = store.find_object(id, nullptr, limit);
    if (!found.ok())
        return found.error().message;
    return std::string(object_type_name(found.value().type)) + ":" +
           found.value().content->bytes().to_string();
}

} // namespace

// The scratch read gives what find_object gives for every object: whole and deltified entries of a
// pack, a loose object written after it, an empty blob and an id nobody has.
TEST(object_store, scratch_reads_equal_find_object) {
    repository_fixture repo;
    std::string text;
    // A long text that differs by one line between commits gives git good reason to store most
    // versions as deltas when it repacks.
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + " of a file that grows a little each commit\n";
    // The argument also appends to text, so each commit holds the previous content plus one more
    // line.
    for (int i = 0; i < 6; ++i)
        repo.commit_file("grows.txt", text += "more " + std::to_string(i) + "\n");
    repo.commit_file("empty.txt", "");
    // Moves everything written so far into one pack and deletes the loose copies. The commit after
    // it stays loose, so both kinds of storage are read below.
    git_ok(repo.work, {"repack", "-adq"});
    repo.commit_file("loose.txt", "written after the pack\n");

    SP<object_store> store = make_sp<object_store>(&repo.fs);
    store->scan_packs({list_root(repo.fs, repo.git_dir, repo.arena)});
    std::istringstream all(
        git_ok(repo.work, {"cat-file", "--batch-all-objects", "--batch-check=%(objectname)"}));
    // One buffer serves all the reads, so bytes left from a longer object would show up in a
    // shorter one that follows. Each content is compared before the next read uses the buffer
    // again.
    std::vector<uint8_t> scratch;
    int objects = 0;
    for (std::string hex; std::getline(all, hex); ++objects) {
        substring content;
        auto read =
            store->read_object_into(stored_object_id(hex), nullptr, size_limit::object, scratch, content);
        ASSERT_TRUE(read.ok()) << hex << ": " << read.error().message;
        EXPECT_EQ(std::string(object_type_name(read.value())) + ":" + content.to_string(),
                  read_text(*store, stored_object_id(hex)));
    }
    // Keeps the loop from passing on an empty listing. Eight commits bring 8 commits, 8 trees and
    // 8 blobs, 24 objects in all.
    EXPECT_GT(objects, 20);
    substring content;
    auto missing = store->read_object_into(stored_object_id(std::string(40, '7')), nullptr,
                                           size_limit::object, scratch, content);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().is(error_kind::not_found));
}

TEST(object_store, reads_every_kind_of_object_git_wrote) {
    repository_fixture repo;
    const std::string commit = repo.commit_file("a.txt", "alpha\n");
    git_ok(repo.work, {"tag", "-a", "-m", "a tag", "v1"});
    const std::string tag = git_ok(repo.work, {"rev-parse", "v1"}).substr(0, 40);
    const std::string tree = git_ok(repo.work, {"rev-parse", "HEAD^{tree}"}).substr(0, 40);
    const std::string blob = git_ok(repo.work, {"rev-parse", "HEAD:a.txt"}).substr(0, 40);

    SP<object_store> store = make_sp<object_store>(&repo.fs);
    // Nothing has been repacked, so all four objects are loose files in the one root.
    store->scan_packs({list_root(repo.fs, repo.git_dir, repo.arena)});
    ASSERT_EQ(store->root_count(), 1u);
    for (const auto& [hex, type] :
         {std::pair{commit, "commit"}, {tag, "tag"}, {tree, "tree"}, {blob, "blob"}}) {
        // The first argument is the position of the root in the list given to scan_packs.
        EXPECT_TRUE(store->has_loose_id(0, stored_object_id(hex))) << hex;
        // Asked with a type, cat-file prints the raw content, which for a tree is the binary form
        // and not a listing.
        const std::string expected = git_ok(repo.work, {"cat-file", type, hex});
        EXPECT_EQ(read_text(*store, stored_object_id(hex)), std::string(type) + ":" + expected);
    }
    EXPECT_EQ(read_text(*store, stored_object_id(std::string(40, '1'))), "Unable to find object");
    EXPECT_EQ(
        store->find_object(stored_object_id(std::string(40, '1')), nullptr, size_limit::object).error().kind,
        error_kind::not_found);

    // Written after the scan: found by the final attempt at the loose file.
    const std::string later = repo.commit_file("b.txt", "beta\n");
    // has_loose_id answers from the last scan, so false here means not listed, not absent. The
    // read below succeeds all the same.
    EXPECT_FALSE(store->has_loose_id(0, stored_object_id(later)));
    EXPECT_EQ(read_text(*store, stored_object_id(later)).substr(0, 7), "commit:");

    // Without a file system the store refuses the read with an error of its own instead of
    // reporting the object as missing.
    SP<object_store> unready = make_sp<object_store>(nullptr);
    auto refused = unready->find_object(stored_object_id(blob), nullptr, size_limit::large_object);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "Repository not ready");
}

// Readers that want one kind of object get it, or an error that says what the id names instead;
// a missing object keeps the store's own error.
TEST(object_store, read_object_of_type_checks_the_type) {
    repository_fixture repo;
    const std::string commit = repo.commit_file("a.txt", "alpha\n");
    const std::string blob = git_ok(repo.work, {"rev-parse", "HEAD:a.txt"}).substr(0, 40);
    SP<object_store> store = make_sp<object_store>(&repo.fs);
    store->scan_packs({list_root(repo.fs, repo.git_dir, repo.arena)});

    auto read = read_object_of_type(*store, stored_object_id(commit), object_type::commit, nullptr,
                                    size_limit::object);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().type, object_type::commit);

    // The object is found but has the wrong type. The message names both types and the full id,
    // and the kind is malformed, which lets callers tell it from a missing object.
    auto wrong =
        read_object_of_type(*store, stored_object_id(blob), object_type::tree, nullptr, size_limit::object);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().message, blob + " is a blob, not a tree");
    EXPECT_EQ(wrong.error().kind, error_kind::malformed);

    auto missing = read_object_of_type(*store, stored_object_id(std::string(40, '2')), object_type::blob,
                                       nullptr, size_limit::object);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message, "Unable to find object");
    EXPECT_EQ(missing.error().kind, error_kind::not_found);
}

TEST(object_store, searches_alternates_and_stops_only_at_size_limits) {
    // The alternate is simply the second root in the list; no alternates file is written. Both
    // roots are read through main_repo.fs.
    repository_fixture main_repo, other_repo;
    other_repo.commit_file("x", "only in the alternate\n");
    const std::string blob = git_ok(other_repo.work, {"rev-parse", "HEAD:x"}).substr(0, 40);

    SP<object_store> store = make_sp<object_store>(&main_repo.fs);
    // Lists both roots anew on every call, since a listing made earlier would not show a loose
    // file written after it. The order of the list is the search order, so main_repo comes first.
    auto scan = [&] {
        store->scan_packs({list_root(main_repo.fs, main_repo.git_dir, main_repo.arena),
                           list_root(main_repo.fs, other_repo.git_dir, main_repo.arena)});
    };
    scan();
    EXPECT_EQ(read_text(*store, stored_object_id(blob)), "blob:only in the alternate\n");

    // A damaged copy in the first root is passed over.
    write_loose(main_repo.git_dir, stored_object_id(blob), "garbage header");
    scan();
    // Shows that the damaged copy is known to the store. Without this check the read below could
    // pass merely because the first root was never seen to hold the object.
    EXPECT_TRUE(store->has_loose_id(0, stored_object_id(blob)));
    EXPECT_EQ(read_text(*store, stored_object_id(blob)), "blob:only in the alternate\n");

    // A copy the limit refuses ends the search, although the alternate's copy would pass.
    write_loose(main_repo.git_dir, stored_object_id(blob),
                "blob " + std::to_string(32 << 20) + std::string(1, '\0'));
    // The file above has only a header that declares 32 << 20 = 33554432 bytes and no content, so
    // the refusal rests on the declared size. No new scan is needed, because the last one already
    // listed this id in the first root.
    EXPECT_EQ(read_text(*store, stored_object_id(blob), size_limit::automatic_diff),
              "Automatic diff size limit exceeded");
    auto refused = store->find_object(stored_object_id(blob), nullptr, size_limit::automatic_diff);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, error_kind::size_limit);
    // The damaged copy's error is malformed, not a size limit, so it did not stop the search.
    write_loose(main_repo.git_dir, stored_object_id(blob), "garbage header");
    // Reads the loose file directly, past the search across roots, to see the error that the
    // search passes over.
    EXPECT_EQ(find_loose_object(main_repo.fs, main_repo.git_dir, stored_object_id(blob), size_limit::object)
                  .error()
                  .kind,
              error_kind::malformed);

    // A shorter root list drops the alternate.
    store->scan_packs({list_root(main_repo.fs, main_repo.git_dir, main_repo.arena)});
    // A scan replaces the list of roots and does not add to it.
    EXPECT_EQ(store->root_count(), 1u);
}

// A pack that cannot be opened is passed over as before, but no longer silently: the reason is
// logged once, when it starts failing, not at every scan or reopen.
TEST(object_store, a_damaged_pack_is_skipped_and_logged_once) {
    repository_fixture repo;
    // Commits the file and returns its blob's id in one step, so that blob_hex can be const.
    const std::string blob_hex = [&] {
        repo.commit_file("a.txt", "packed\n");
        return git_ok(repo.work, {"rev-parse", "HEAD:a.txt"}).substr(0, 40);
    }();
    git_ok(repo.work, {"repack", "-a", "-d", "-q"});
    // Removes loose objects that a pack also holds. A loose copy left behind would answer the
    // reads below and hide the damaged pack. The listing has to be made after this step.
    git_ok(repo.work, {"prune-packed"});
    memory_arena arena{4096, 65536};
    object_directory listing = list_root(repo.fs, repo.git_dir, arena);
    SP<object_store> store = make_sp<object_store>(&repo.fs);
    store->scan_packs({listing});
    ASSERT_EQ(store->pack_locations(0).size(), 1u);
    ASSERT_FALSE(store->has_loose_id(0, stored_object_id(blob_hex)));
    // Reads through the intact pack first, so the failure further down is a change from working to
    // failing.
    EXPECT_EQ(read_text(*store, stored_object_id(blob_hex)), "blob:packed\n");

    const std::string pack_path = store->pack_locations(0)[0].pack_path;
    // A pack starts with the four bytes "PACK". Only these are changed, so the length and the
    // index stay as they were.
    std::string bytes = test_support::read_file(pack_path);
    bytes.replace(0, 4, "KCAP");
    write_file(pack_path, bytes);

    test_support::log_capture log;
    // Makes the next read open the pack again, so that it meets the changed bytes.
    store->close_packs();
    EXPECT_EQ(read_text(*store, stored_object_id(blob_hex)), "Unable to find object");
    // The same listing once more: a scan that finds the pack unchanged must not forget that its
    // failure has been logged.
    store->scan_packs({listing});
    store->close_packs();
    EXPECT_EQ(read_text(*store, stored_object_id(blob_hex)), "Unable to find object");
    // Two failed reads with a scan and a release between them give one line.
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with position 0 tests for a prefix. What follows the last colon is left out of the
    // comparison.
    EXPECT_EQ(
        log.lines()[0].rfind("skipping pack " + pack_path + ": Magic number mismatch at open_pack: ", 0), 0u)
        << log.lines()[0];

    // Opens the pack without the store, which passes over the failure, so that the error and the
    // state of the pack can be seen directly.
    SP<pack> damaged = make_sp<pack>(store->pack_locations(0)[0].index_path, pack_path, 99);
    auto opened = damaged->open(repo.fs);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, error_kind::malformed);
    EXPECT_TRUE(damaged->open_failed());
    EXPECT_FALSE(damaged->is_open());
}

TEST(object_store, scan_recognises_loose_objects_and_pack_indexes) {
    temp_dir dir;
    const std::string root = dir.path();
    const std::string hex = "ABCDEF0123456789abcdef0123456789abcdef01";
    // None of these files is created, so the scan has to decide by names alone. Two indexes count,
    // pack-1.idx and from-loose-1.idx. tmp.idx, multi-pack-index and the index in a subfolder are
    // left out.
    const char* names[] = {
        "objects/AB/CDEF0123456789abcdef0123456789abcdef01", // either case
        "objects/ab/cdef0123456789abcdef0123456789abcdef0",  // 39 digits
        "objects/ab/cdef0123456789abcdef0123456789abcdef0g", // not hexadecimal
        "objects/info/packs",
        "objects/pack/pack-1.idx",
        "objects/pack/pack-1.pack",
        "objects/pack/from-loose-1.idx",
        "objects/pack/multi-pack-index",
        "objects/pack/tmp.idx",
        "objects/pack/sub/pack-2.idx",
    };
    object_directory directory{root, {}};
    // Goes up by one per name, so pack-1.idx gets 104 and from-loose-1.idx gets 106. That makes
    // the later name the newer pack, which has to come first.
    int64_t mtime = 100;
    for (const char* name : names) {
        dir_entry entry;
        entry.name = name;
        entry.name_length = static_cast<uint16_t>(std::strlen(name));
        entry.mtime = mtime++;
        directory.files.push_back(entry);
    }
    posix_file_system fs;
    SP<object_store> store = make_sp<object_store>(&fs);
    store->scan_packs({directory});
    EXPECT_TRUE(store->has_loose_id(0, stored_object_id(hex)));
    const auto packs = store->pack_locations(0);
    ASSERT_EQ(packs.size(), 2u);
    // Newest first.
    EXPECT_EQ(packs[0].index_path, root + "/objects/pack/from-loose-1.idx");
    // No such .pack name is in the listing; the path is derived from that of the index.
    EXPECT_EQ(packs[0].pack_path, root + "/objects/pack/from-loose-1.pack");
    EXPECT_EQ(packs[1].index_path, root + "/objects/pack/pack-1.idx");
}

TEST(object_store, readers_run_beside_scans_and_pack_releases) {
    repository_fixture repo;
    std::vector<std::string> blobs;
    std::string names;
    for (int i = 0; i < 8; ++i) {
        write_file(repo.work + "/f" + std::to_string(i), "content " + std::to_string(i) + "\n");
        names += "f" + std::to_string(i) + "\n";
    }
    git_ok(repo.work, {"add", "."});
    // The ids are computed from the files without storing anything; git add has already written
    // the blobs. The output has the order of names, one id per line.
    const std::string ids = git_ok(repo.work, {"hash-object", "--stdin-paths"}, names);
    // An id takes 40 characters and its line feed one more, hence the step of 41.
    for (size_t at = 0; at + 40 <= ids.size(); at += 41)
        blobs.push_back(ids.substr(at, 40));
    SP<object_store> store = make_sp<object_store>(&repo.fs);
    // Made once, before the threads start, so the writer only reads it and the arena is not
    // touched while they run.
    const object_directory listing = list_root(repo.fs, repo.git_dir, repo.arena);
    store->scan_packs({listing});

    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    // t is captured by value because the loop goes on changing it while the threads run. It shifts
    // the starting blob, so in the same round the four readers ask for different ones.
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                const std::string& hex = blobs[size_t(round + t) % blobs.size()];
                if (read_text(*store, stored_object_id(hex)).substr(0, 5) != "blob:")
                    ++failures;
            }
        });
    // Keeps replacing the scan result and releasing the packs for as long as the readers run, so
    // reads fall before, between and after both calls.
    std::thread writer([&] {
        while (!stop) {
            store->scan_packs({listing});
            store->close_packs();
            std::this_thread::yield();
        }
    });
    // The readers are joined before stop is set, so the writer works until the last read is done.
    // Joining the writer first would wait forever, as nothing would have set stop.
    for (auto& reader : readers)
        reader.join();
    stop = true;
    writer.join();
    EXPECT_EQ(failures, 0);
    // The first read after a release clears it.
    store->close_packs();
    EXPECT_TRUE(store->packs_released());
    EXPECT_EQ(read_text(*store, stored_object_id(blobs[0])).substr(0, 5), "blob:");
    EXPECT_FALSE(store->packs_released());
}

namespace {

// Text of many different lines, so that it deflates to a stream of some length.
std::string varied_text(int lines) {
    // 7919 shares no factor with 1000, so the numbers do not repeat within the first 1000 lines.
    // They start 0, 919, 838.
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + " of the damaged file\n";
    return text;
}

// offset counts from the start of the pack file. packed_size is the space the entry takes there,
// its header included, not the size of the object.
struct packed_entry {
    uint64_t offset = 0;
    uint64_t packed_size = 0;
};

// Where git put an object in the pack, as verify-pack lists it.
packed_entry find_packed_entry(const std::string& work, const std::string& index_path,
                               const std::string& hex) {
    std::istringstream lines(git_ok(work, {"verify-pack", "-v", index_path}));
    std::string line;
    while (std::getline(lines, line)) {
        // The id has to open the line. In a line for a deltified object the id of its base appears
        // further on and must not match.
        if (line.rfind(hex, 0) != 0)
            continue;
        std::istringstream fields(line);
        std::string id, type;
        uint64_t size = 0;
        packed_entry entry;
        // verify-pack prints id, type, object size, size in the pack and offset, in this order.
        // The object size is read just to get past it.
        fields >> id >> type >> size >> entry.packed_size >> entry.offset;
        return entry;
    }
    // Marks the test as failed but lets it go on, with an entry of zeros.
    ADD_FAILURE() << hex << " not in " << index_path;
    return {};
}

std::string kind_name(error_kind kind) {
    // The names are looked up by the number of the kind, so their order has to match error_kind. A
    // new kind needs a name at the same position, or the lookup gives the wrong name or reads past
    // the end.
    static const char* const names[] = {"unspecified", "not_found", "size_limit", "malformed",
                                        "truncated",   "io",        "unsupported"};
    return names[static_cast<int>(kind)];
}

// "<kind>: <message>" of a failed read, or the content.
std::string read_outcome(object_store& store, const object_id& id, size_limit limit = size_limit::object) {
    auto found = store.find_object(id, nullptr, limit);
    if (!found.ok())
        return kind_name(found.error().kind) + ": " + found.error().message;
    return found.value().content->bytes().to_string();
}

} // namespace

// A pack that git wrote, then damaged as a disk or another program would: the read fails with
// the cause, the object and the pack file, never as a missing object.
TEST(object_store, damaged_packs_say_what_is_wrong_and_where) {
    const std::string content = varied_text(400);
    struct damage_case {
        const char* name;
        // Changes copies of the two files in memory; the test writes them back afterwards. The
        // entry tells where the object lies in the pack.
        std::function<void(std::string& pack, std::string& index, const packed_entry& entry)> damage;
        const char* expected; // before " (object ...)"
    };
    const damage_case cases[] = {
        {"cut in the middle of the object",
         [](std::string& pack, std::string&, const packed_entry& entry) {
             // Leaves the first half of the entry. With offset 12 and a packed size of 1000, the
             // file would end at byte 512, inside the deflated data.
             pack.resize(entry.offset + entry.packed_size / 2);
         },
         "truncated: Deflate failed"},
        {"cut right after the object's first byte",
         [](std::string& pack, std::string&, const packed_entry& entry) { pack.resize(entry.offset + 1); },
         "truncated: Invalid pack data"},
        {"a byte flipped inside the object's data",
         [](std::string& pack, std::string&, const packed_entry& entry) {
             // XOR with a value other than zero is sure to change the byte. The length stays the
             // same, so the error has to be malformed and not truncated.
             pack[entry.offset + entry.packed_size / 2] ^= 0x5A;
         },
         "malformed: Deflate failed"},
        {"an index offset of 2^64 - 20",
         [](std::string&, std::string& index, const packed_entry& entry) {
             // The 32-bit offset that holds entry.offset becomes a reference to a new 64-bit one.
             const uint32_t count = uint32_t(uint8_t(index[1032 - 4])) << 24 |
                                    uint32_t(uint8_t(index[1032 - 3])) << 16 |
                                    uint32_t(uint8_t(index[1032 - 2])) << 8 | uint8_t(index[1032 - 1]);
             // A version 2 index starts with 8 bytes of header and 256 counts of 4 bytes, 1032
             // bytes in all, and the last count is the number of objects. Then come 20 bytes of id
             // and 4 of checksum per object, and after them the 32-bit offsets. With 3 objects
             // those start at 1032 + 72 = 1104.
             const size_t offsets32 = 1032 + 24 * size_t(count);
             for (size_t i = 0; i < count; ++i) {
                 const size_t at = offsets32 + 4 * i;
                 // The numbers are big-endian. The casts to uint8_t keep bytes from 0x80 up from
                 // turning negative where char is signed.
                 const uint32_t value = uint32_t(uint8_t(index[at])) << 24 |
                                        uint32_t(uint8_t(index[at + 1])) << 16 |
                                        uint32_t(uint8_t(index[at + 2])) << 8 | uint8_t(index[at + 3]);
                 // The top bit marks a reference into the table of 64-bit offsets, and the
                 // remaining bits are the position there, here 0.
                 if (value == entry.offset)
                     index.replace(at, 4, std::string("\x80\0\0\0", 4));
             }
             // The 64-bit offsets stand right before the last 40 bytes, which are two checksums.
             // This small pack has none yet, so the new one gets position 0. An offset this large
             // makes a bounds check wrap around if it adds 20 or more to it before comparing.
             index.insert(index.size() - 40, std::string("\xff\xff\xff\xff\xff\xff\xff\xec", 8));
         },
         "truncated: Invalid pack data"},
    };
    for (const damage_case& c : cases) {
        // Names the case in the output of a failed check. Every case builds its own repository, as
        // the damage stays on disk.
        SCOPED_TRACE(c.name);
        repository_fixture repo;
        repo.commit_file("damaged.txt", content);
        const std::string hex = git_ok(repo.work, {"rev-parse", "HEAD:damaged.txt"}).substr(0, 40);
        git_ok(repo.work, {"repack", "-a", "-d", "-q"});
        git_ok(repo.work, {"prune-packed"});
        SP<object_store> store = make_sp<object_store>(&repo.fs);
        store->scan_packs({list_root(repo.fs, repo.git_dir, repo.arena)});
        ASSERT_EQ(store->pack_locations(0).size(), 1u);
        const pack_location location = store->pack_locations(0)[0];
        const packed_entry entry = find_packed_entry(repo.work, location.index_path, hex);
        // Shows that the object reads well before the damage, so the error further down is due to
        // the change alone.
        ASSERT_EQ(read_outcome(*store, stored_object_id(hex)), content);

        std::string pack = test_support::read_file(location.pack_path);
        std::string index = test_support::read_file(location.index_path);
        c.damage(pack, index, entry);
        // Comes before the files are overwritten. Packs are read through a mapping, and shortening
        // a mapped file can crash a reader. It also makes the next read open the damaged files.
        store->close_packs();
        // git writes packs and indexes read-only, so they need write permission before they can be
        // overwritten.
        chmod(location.pack_path.c_str(), 0644);
        chmod(location.index_path.c_str(), 0644);
        write_file(location.pack_path, pack);
        write_file(location.index_path, index);
        EXPECT_EQ(read_outcome(*store, stored_object_id(hex)),
                  std::string(c.expected) + " (object " + hex + " in " + location.pack_path + ")");
    }
}

// Loose object files that git wrote, then damaged; a size the limit refuses keeps its own text,
// which the user interface recognises.
TEST(object_store, damaged_loose_objects_say_what_is_wrong_and_where) {
    const std::string content = varied_text(400);
    struct damage_case {
        const char* name;
        std::function<void(std::string& file)> damage;
        const char* expected; // before " (object ...)", or the whole outcome
        bool names_file;
    };
    // A file that ends too early is truncated, and one with wrong bytes is malformed. The message
    // tells how far the read came: "Invalid deflate data" when not even the object's header could
    // be inflated, "Unable to read object" when the content failed after it.
    const damage_case cases[] = {
        {"cut in half", [](std::string& file) { file.resize(file.size() / 2); },
         "truncated: Unable to read object", true},
        {"cut after the zlib header", [](std::string& file) { file.resize(2); },
         "truncated: Invalid deflate data", true},
        {"emptied", [](std::string& file) { file.clear(); }, "truncated: Invalid deflate data", true},
        {"checksum byte flipped", [](std::string& file) { file.back() ^= 1; },
         "malformed: Unable to read object", true},
        {"not zlib", [](std::string& file) { file = "plain text, not a stream"; },
         "malformed: Invalid deflate data", true},
        {"declares 2 GiB",
         [](std::string& file) {
             // The NUL that ends the header is added as a character, because inside the literal it
             // would end the text. The size is 2^31, one more than a signed 32-bit number holds,
             // and no content follows it.
             const std::string raw = std::string("blob 2147483648") + '\0';
             uLongf size = compressBound(raw.size());
             file.assign(size, '\0');
             compress(reinterpret_cast<Bytef*>(file.data()), &size,
                      reinterpret_cast<const Bytef*>(raw.data()), raw.size());
             file.resize(size);
         },
         "size_limit: Object size limit exceeded", false},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.name);
        repository_fixture repo;
        repo.commit_file("damaged.txt", content);
        const std::string hex = git_ok(repo.work, {"rev-parse", "HEAD:damaged.txt"}).substr(0, 40);
        SP<object_store> store = make_sp<object_store>(&repo.fs);
        store->scan_packs({list_root(repo.fs, repo.git_dir, repo.arena)});
        ASSERT_EQ(read_outcome(*store, stored_object_id(hex)), content);

        // Unlike the packs above, a loose file needs no close_packs or new scan after the change:
        // the second read goes to the disk again.
        const std::string path = loose_object_path(repo.git_dir, stored_object_id(hex));
        std::string file = test_support::read_file(path);
        c.damage(file);
        chmod(path.c_str(), 0644);
        write_file(path, file);
        // The size limit's message stays bare, so the object and path are expected only where
        // names_file is set.
        EXPECT_EQ(read_outcome(*store, stored_object_id(hex)),
                  std::string(c.expected) + (c.names_file ? " (object " + hex + " in " + path + ")" : ""));
    }
    // An object no root has is still simply missing.
    repository_fixture repo;
    // This repository has no commits, so the read finds neither a damaged copy nor an intact one.
    SP<object_store> store = make_sp<object_store>(&repo.fs);
    store->scan_packs({list_root(repo.fs, repo.git_dir, repo.arena)});
    EXPECT_EQ(read_outcome(*store, stored_object_id(std::string(40, '3'))),
              "not_found: Unable to find object");
}

// A pack the memory was too short to map (the system's answer when neither a mapping nor a copy
// of the file can be had) may hold any object: a search that finds the object nowhere else says
// so rather than call it missing, and a later open with memory to spare reads it again.
TEST(object_store, a_pack_that_could_not_be_mapped_for_lack_of_memory_is_not_missing_objects) {
    // Passes calls on to the real file system but fails mapped reads of pack files while failing
    // is set. The flag lets one store go through both the shortage and the recovery.
    struct short_of_memory : ostrel_test::forwarding_file_system {
        bool failing = true;
        result<mem_region_ptr> read_file(substring path, bool follow_symlinks, read_mode mode,
                                         size_limit limit) override {
            // The index stays readable, so the store can list the pack although its content is out
            // of reach.
            if (failing && mode == read_mode::mapped && path.ends_with(substring(".pack")))
                return ::error(error_kind::io, map_out_of_memory_message);
            return real.read_file(path, follow_symlinks, mode, limit);
        }
    };
    repository_fixture repo;
    repo.commit_file("a.txt", "packed\n");
    const std::string blob_hex = git_ok(repo.work, {"rev-parse", "HEAD:a.txt"}).substr(0, 40);
    git_ok(repo.work, {"repack", "-a", "-d", "-q"});
    git_ok(repo.work, {"prune-packed"});
    short_of_memory fs;
    memory_arena arena{4096, 65536};
    SP<object_store> store = make_sp<object_store>(&fs);
    test_support::log_capture log;
    // The scan works during the shortage too: the pack is still listed with its location, and the
    // error shows up at the first read.
    store->scan_packs({list_root(fs, repo.git_dir, arena)});
    ASSERT_EQ(store->pack_locations(0).size(), 1u);
    const std::string pack_path = store->pack_locations(0)[0].pack_path;
    const std::string expected =
        "io: Unable to map file: Cannot allocate memory (object " + blob_hex + " in " + pack_path + ")";
    EXPECT_EQ(read_outcome(*store, stored_object_id(blob_hex)), expected);
    std::vector<uint8_t> scratch;
    substring content;
    // The scratch read is a separate entry point and has to report the same cause as find_object.
    auto scratch_read =
        store->read_object_into(stored_object_id(blob_hex), nullptr, size_limit::object, scratch, content);
    ASSERT_FALSE(scratch_read.ok());
    EXPECT_TRUE(is_out_of_memory(scratch_read.error())) << scratch_read.error().message;
    // Nor is an object found nowhere else: the pack may hold it.
    EXPECT_EQ(read_outcome(*store, stored_object_id(std::string(40, '1'))).rfind("io: Unable to map file", 0),
              0u);

    fs.failing = false;
    // Lets go of the failed attempt, so the next read tries to open the pack again. The scan is
    // not repeated, which shows that the pack was still known to the store.
    store->close_packs();
    EXPECT_EQ(read_outcome(*store, stored_object_id(blob_hex)), "packed\n");
}
