// Line fingerprints, their distance, greedy rename pairing and the reordering of renames, on
// blobs written into a real repository.
#include "ostrel/diff/renames.h"

#include "core/memory/memory_arena.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/objects/object_store.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace ostrel;
using test_support::git_ok;
using test_support::temp_dir;

namespace {

// The length comes from the string and not from a terminator, so an empty text or one with zero
// bytes is passed on whole.
content_fingerprint fingerprint(const std::string& text) {
    return line_fingerprint(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::string counting_lines_text(int from, int to, const std::string& tag = "") {
    std::string text;
    for (int i = from; i < to; ++i)
        text += tag + "line " + std::to_string(i) + "\n";
    return text;
}

// A bare repository that git fills and the engine reads. Tests write their objects first, then
// call scan() once. The store is given a pointer to fs, so fs must stay declared before it to be
// built earlier and destroyed later.
struct blob_repository {
    temp_dir dir;
    posix_file_system fs;
    memory_arena arena{4096, 65536};
    SP<object_store> store = make_sp<object_store>(&fs);

    blob_repository() { git_ok(dir.path(), {"init", "-q", "--bare", "r.git"}); }
    // git prints 40 hex digits and a line feed; only the digits are parsed. The id depends on the
    // content alone, so the same content gives the same id again.
    object_id blob(const std::string& content) {
        const std::string hex = git_ok(dir / "r.git", {"hash-object", "-w", "--stdin"}, content);
        return object_id_from_hex(hex.data(), hex.data() + 40);
    }
    // The listing is made at the time of the call, so a pack has to be written before it to be
    // among the files handed to scan_packs.
    void scan() {
        object_directory directory{dir / "r.git", {}};
        std::vector<substring> folders;
        list_repository_tree(fs, directory.path, directory.files, folders, arena);
        store->scan_packs({directory});
    }
};

// The missing old side has the zero id and mode 0, but the path is filled in on both sides. An
// addition left unpaired therefore reads "A b.txt -> b.txt".
diff_summary_entry added(const std::string& path, const object_id& id) {
    return make_diff_summary_entry(path, object_id(), 0, path, id, git_mode::file, 38);
}
// The mirror image of added(), with the new side missing. The mode can be set so that a deleted
// submodule can be offered as a source.
diff_summary_entry deleted(const std::string& path, const object_id& id, uint16_t mode = git_mode::file) {
    return make_diff_summary_entry(path, id, mode, path, object_id(), 0, 38);
}

// A found rename shows as the letter M with two different paths, while an unpaired entry repeats
// one path.
std::vector<std::string> describe_renames(const std::vector<diff_summary_entry>& entries) {
    std::vector<std::string> out;
    for (const diff_summary_entry& e : entries)
        out.push_back(std::string(1, e.status_letter()) + " " + e.old_path + " -> " + e.new_path);
    return out;
}

} // namespace

TEST(line_fingerprint, buckets_and_distance) {
    const std::string text = counting_lines_text(0, 100);
    EXPECT_EQ(fingerprint(text).words, fingerprint(text.substr(0, text.size() - 1)).words)
        << "a final LF starts no further line";
    EXPECT_EQ(fingerprint("").words, content_fingerprint().words);
    EXPECT_EQ(fingerprint_distance(fingerprint(""), fingerprint("")), 0.0f);
    EXPECT_EQ(fingerprint_distance(fingerprint(text), fingerprint(text)), 0.0f);
    // Never more than 256 bits, even with many distinct lines.
    int bits = 0;
    for (uint32_t word : fingerprint(counting_lines_text(0, 5000)).words)
        bits += __builtin_popcount(word);
    // Exact equality also catches a fingerprint that stops short of the limit: 5000 distinct lines
    // must fill it.
    EXPECT_EQ(bits, 256);
    // One line more on top of 100 must move the distance off zero, yet keep it small.
    const float near = fingerprint_distance(fingerprint(text), fingerprint(text + "one more line\n"));
    EXPECT_GT(near, 0.0f);
    EXPECT_LT(near, 0.05f);
    // The tag changes each of the 100 lines, so the texts have no line in common and must lie far
    // apart.
    EXPECT_GT(fingerprint_distance(fingerprint(text), fingerprint(counting_lines_text(0, 100, "other "))),
              0.35f);
}

TEST(detect_renames, greedy_pairing) {
    blob_repository repository;
    const std::string text = counting_lines_text(0, 200);
    const object_id original = repository.blob(text);
    const object_id edited = repository.blob(text + "appended\n");
    const object_id unrelated = repository.blob(counting_lines_text(0, 200, "unrelated "));
    const object_id empty = repository.blob("");
    // Equal content means an equal id, so the empty files case pairs two entries with the same
    // blob.
    const object_id other_empty = repository.blob("");
    const std::string head =
        git_ok(repository.dir / "r.git", {"hash-object", "-w", "-t", "commit", "--stdin"},
               "tree 4b825dc642cb6eb9a060e54bf8d69288fbef4904\n\nmessage\n");
    // The commit is a real object in this repository, so the submodule case cannot pass just
    // because its id is nowhere to be found.
    const object_id commit_id = object_id_from_hex(head.data(), head.data() + 40);
    repository.scan();
    const uint8_t never = 0;

    // In "first addition takes it" both additions are close enough to the one deletion. b.txt
    // comes first and uses it up, so c.txt stays an addition, as a deletion serves one rename at
    // most.
    struct case_t {
        const char* name;
        std::vector<diff_summary_entry> entries;
        bool renamed;
        std::vector<std::string> expected;
    } cases[] = {
        {"moved with an edit",
         {deleted("a.txt", original), added("b.txt", edited)},
         true,
         {"M a.txt -> b.txt"}},
        {"too different",
         {deleted("a.txt", original), added("b.txt", unrelated)},
         false,
         {"D a.txt -> a.txt", "A b.txt -> b.txt"}},
        {"first addition takes it",
         {deleted("a.txt", original), added("b.txt", original), added("c.txt", edited)},
         true,
         {"M a.txt -> b.txt", "A c.txt -> c.txt"}},
        {"earlier deletion wins a tie",
         {deleted("a.txt", original), deleted("x.txt", original), added("b.txt", original)},
         true,
         {"D x.txt -> x.txt", "M a.txt -> b.txt"}},
        {"empty files pair", {deleted("e1", empty), added("e2", other_empty)}, true, {"M e1 -> e2"}},
        {"submodule is never a source",
         {deleted("sub", commit_id, git_mode::submodule), added("b.txt", original)},
         false,
         {"D sub -> sub", "A b.txt -> b.txt"}},
    };
    // The reference is not const because detect_renames changes the entries; each case owns its
    // list, so none sees another's result.
    for (case_t& c : cases) {
        const result<bool> renamed = detect_renames(*repository.store, nullptr, c.entries, &never, false);
        ASSERT_TRUE(renamed.ok()) << c.name;
        EXPECT_EQ(renamed.value(), c.renamed) << c.name;
        EXPECT_EQ(describe_renames(c.entries), c.expected) << c.name;
    }
}

// 4000 deletions against 5000 additions make 20 million possible pairs. The same list is refused
// with the last argument false and paired with it true, and a cancel flag set from the start gives
// false even in the wide setting.
TEST(detect_renames, list_limits_and_cancel) {
    blob_repository repository;
    const object_id blob = repository.blob(counting_lines_text(0, 50));
    // Packed, so that the thousands of reads below come from the cache.
    git_ok(repository.dir / "r.git", {"pack-objects", "-q", "objects/pack/pack"}, to_hex(blob) + "\n");
    // This removes the loose copy that the pack now holds, leaving the pack as the only source.
    // The scan has to follow it.
    git_ok(repository.dir / "r.git", {"prune-packed"});
    repository.scan();
    object_cache cache;
    std::vector<diff_summary_entry> many;
    for (int i = 0; i < 4000; ++i)
        many.push_back(deleted("old/" + std::to_string(i), blob));
    for (int i = 0; i < 5000; ++i)
        many.push_back(added("new/" + std::to_string(i), blob));
    const uint8_t never = 0;
    // Every call gets its own copy of the list, since a successful run shrinks it.
    std::vector<diff_summary_entry> normal = many;
    EXPECT_FALSE(detect_renames(*repository.store, &cache, normal, &never, false).value());
    EXPECT_EQ(normal.size(), many.size());
    std::vector<diff_summary_entry> wide = many;
    EXPECT_TRUE(detect_renames(*repository.store, &cache, wide, &never, true).value());
    // 4000 renames and the 1000 additions that found no partner remain of the 9000 entries.
    EXPECT_EQ(wide.size(), 5000u); // every deletion became a rename
    const uint8_t cancelled = 1;
    std::vector<diff_summary_entry> stopped = many;
    EXPECT_FALSE(detect_renames(*repository.store, &cache, stopped, &cancelled, true).value());
}

// All entries share one id, so only the paths tell a rename from a change in place: "same" has
// equal paths and stays with the addition and the deletion. Both groups keep their order, which
// puts r1 before r2 at the end.
TEST(move_renames_last, keeps_order_within_groups) {
    const object_id id = object_id_from_hex("1111111111111111111111111111111111111111",
                                            "1111111111111111111111111111111111111111" + 40);
    std::vector<diff_summary_entry> entries = {
        make_diff_summary_entry("r1", id, git_mode::file, "n1", id, git_mode::file, 38),
        added("a", id),
        make_diff_summary_entry("same", id, git_mode::file, "same", id, git_mode::file, 38),
        make_diff_summary_entry("r2", id, git_mode::file, "n2", id, git_mode::file, 38),
        deleted("d", id),
    };
    move_renames_last(entries);
    EXPECT_EQ(describe_renames(entries), (std::vector<std::string>{"A a -> a", "M same -> same", "D d -> d",
                                                                   "M r1 -> n1", "M r2 -> n2"}));
}
