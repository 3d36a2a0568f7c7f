// Reading a repository's own files: loose refs, merging with packed refs, resolving HEAD and
// the other ref files, and the tree listing.
#include "ostrel/layout/repository_files.h"

#include "core/memory/atom_table.h"
#include "core/memory/memory_arena.h"
#include "ostrel/io/posix_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace ostrel;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// The two ids differ from the first digit, so the two digits printed by describe are enough to
// tell which file or list an entry came from.
const std::string id_a = "1111111111111111111111111111111111111111";
const std::string id_b = "2222222222222222222222222222222222222222";

object_id hex_id(const std::string& hex) {
    return object_id_from_hex(hex.data(), hex.data() + hex.size());
}

// Each entry is followed by a space, the last one too, which is why the expected strings end in a
// space.
std::string describe(const std::vector<ref_entry>& list) {
    std::string out;
    for (const ref_entry& e : list)
        out += e.name.to_string() + "=" + to_hex(e.id).substr(0, 2) + " ";
    return out;
}

// Backdates a file so that a lock file reads as left behind, not as git at work.
void make_stale(const std::string& path) {
    // Sixty seconds is well past the age at which the listing still waits for a lock. utimes takes
    // the access time first and the modification time second, so both are set.
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= 60;
    times[1] = times[0];
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

// The arena belongs to the caller because the entries hold bare name pointers, which must stay
// valid after this function returns. The directories are not needed by the callers and are
// dropped.
std::vector<dir_entry> listing_of(file_system& fs, const std::string& root, memory_arena& arena) {
    std::vector<dir_entry> files;
    std::vector<substring> directories;
    list_repository_tree(fs, root, files, directories, arena);
    return files;
}

} // namespace

TEST(repository_files, loose_refs_take_only_well_formed_files) {
    temp_dir dir;
    posix_file_system fs;
    write_file(dir / "refs/heads/main", id_a + "\n");
    write_file(dir / "refs/heads/feature/x", id_b + "\n");
    write_file(dir / "refs/heads/crlf", id_a + "\r\n");
    // Still 40 characters, but the last is no hex digit, so a check of the length alone would let
    // it through.
    write_file(dir / "refs/heads/bad-digit", id_a.substr(0, 39) + "z\n");
    // Git does not count form feed and vertical tab as whitespace, so neither is trimmed and both
    // files fail to parse.
    write_file(dir / "refs/heads/form-feed", id_a + "\f");
    write_file(dir / "refs/heads/vertical-tab", id_a + "\v\n");
    write_file(dir / "refs/heads/main.lock", id_b + "\n");
    // Without the older time the listing would wait for this lock. Even when listed, the file must
    // not turn up as a branch called main.lock.
    make_stale(dir / "refs/heads/main.lock");
    // A symbolic ref under refs/remotes holds no id of its own and is left out of the remote list.
    write_file(dir / "refs/remotes/origin/HEAD", "ref: refs/remotes/origin/main\n");
    write_file(dir / "refs/remotes/origin/main", id_b + "\n");
    write_file(dir / "refs/tags/v1", id_a + "\n");
    // Notes and the stash hold valid ids but belong to none of the three lists.
    write_file(dir / "refs/notes/commits", id_a + "\n");
    write_file(dir / "refs/stash", id_a + "\n");
    memory_arena arena(4096, 4096);
    atom_table names;
    std::vector<ref_entry> local, remote, tags;
    // The same folder serves as git directory and common directory, as in a repository without
    // linked worktrees.
    collect_loose_refs(fs, dir.path(), dir.path(), listing_of(fs, dir.path(), arena), names, local, remote,
                       tags);
    // Sorted here so that the expectations do not depend on the order in which the folders were
    // read.
    for (auto* list : {&local, &remote, &tags})
        std::sort(list->begin(), list->end(), ref_less);
    // Trailing whitespace is trimmed as git trims it, CR LF included.
    // A file that holds no id is a broken ref git ignores, not a branch at the zero id.
    EXPECT_EQ(describe(local), "crlf=11 feature/x=22 main=11 ");
    EXPECT_EQ(describe(remote), "origin/main=22 ");
    EXPECT_EQ(describe(tags), "v1=11 ");
}

TEST(repository_files, loose_refs_hide_packed_refs_of_the_same_name) {
    atom_table names;
    std::vector<ref_entry> loose = {{names.intern("main")->text(), hex_id(id_a)},
                                    {names.intern("topic2")->text(), hex_id(id_a)}};
    // Deliberately unsorted, and with a different id for main, to show whose id survives the
    // merge.
    const std::vector<ref_entry> packed = {{names.intern("topic10")->text(), hex_id(id_b)},
                                           {names.intern("main")->text(), hex_id(id_b)},
                                           {names.intern("alpha")->text(), hex_id(id_b)}};
    std::sort(loose.begin(), loose.end(), ref_less);
    merge_packed_refs(loose, packed);
    // The result is in ref_less order, which compares digit runs as numbers: topic2 comes before
    // topic10, where a plain byte order would swap them. main appears once, with the loose id.
    EXPECT_EQ(describe(loose), "alpha=22 main=11 topic2=11 topic10=22 ");
}

TEST(repository_files, resolves_ref_files) {
    temp_dir dir;
    posix_file_system fs;
    // Separate folders, as in a linked worktree: HEAD is written to the git directory and the
    // branches exist only in the common one.
    const std::string git_dir = dir / "git";
    const std::string common = dir / "common";
    write_file(common + "/refs/heads/main", id_a + "\n");
    atom_table names;
    // Packed entries carry the short branch name, without refs/heads/. That is why
    // refs/remotes/origin/packed-only must not match this one and resolves to the zero id.
    const std::vector<ref_entry> packed = {{names.intern("packed-only")->text(), hex_id(id_b)}};
    file_stat packed_stat;
    // An arbitrary size that no file written here has, so it can be recognized in the tracked
    // files below.
    packed_stat.size = 99;

    struct head_case {
        std::string head;
        bool symbolic;
        const char* target;
        std::string id;
        std::vector<std::string> files;
    };
    // The files column is the order in which files are consulted. A missing loose ref is still
    // recorded, so that its later creation can be noticed. packed-refs is added when the id came
    // from it, and not for the unborn branch.
    const head_case cases[] = {
        {"ref: refs/heads/main\n", true, "refs/heads/main", id_a, {"HEAD", "refs/heads/main"}},
        {"ref: refs/heads/packed-only\n",
         true,
         "refs/heads/packed-only",
         id_b,
         {"HEAD", "refs/heads/packed-only", "packed-refs"}},
        {"ref: refs/heads/unborn\n",
         true,
         "refs/heads/unborn",
         std::string(40, '0'),
         {"HEAD", "refs/heads/unborn"}},
        {id_b + "\n", false, "", id_b, {"HEAD"}},
        {"ref: refs/heads/main\r\n", true, "refs/heads/main", id_a, {"HEAD", "refs/heads/main"}},
        {"ref:refs/heads/main \t\n", true, "refs/heads/main", id_a, {"HEAD", "refs/heads/main"}},
        {id_b + " \r\n", false, "", id_b, {"HEAD"}},
        {id_b + "\v\n", false, "", std::string(40, '0'), {"HEAD"}},
        {"ref: refs/remotes/origin/packed-only\n",
         true,
         "refs/remotes/origin/packed-only",
         std::string(40, '0'),
         {"HEAD", "refs/remotes/origin/packed-only"}},
        {"ref: refs/heads/loop\n", true, "refs/heads/loop", std::string(40, '0'), {}},
        {"garbage\n", false, "", std::string(40, '0'), {"HEAD"}},
    };
    // Each file names the other, so following them never reaches an id; the resolver has to give
    // up by itself and return the zero id.
    write_file(common + "/refs/heads/loop", "ref: refs/heads/loop2\n");
    write_file(common + "/refs/heads/loop2", "ref: refs/heads/loop\n");
    for (const head_case& c : cases) {
        write_file(git_dir + "/HEAD", c.head);
        ref_target record;
        std::vector<tracked_file> files;
        const object_id id =
            resolve_ref_file("HEAD", fs, git_dir, common, &record, &files, packed, packed_stat);
        EXPECT_EQ(to_hex(id), c.id) << c.head;
        EXPECT_EQ(record.symbolic, c.symbolic) << c.head;
        // The record describes HEAD itself, not the end of the chain: in the loop case the target
        // is refs/heads/loop, the first name read.
        EXPECT_EQ(record.target, c.target) << c.head;
        // For a symbolic HEAD the id stands in the return value; record.id is checked only when
        // HEAD holds the id directly.
        if (!c.symbolic) {
            EXPECT_EQ(to_hex(record.id), c.id) << c.head;
        }
        if (c.files.empty())
            continue; // the loop case: only that it ends matters
        std::vector<std::string> paths;
        for (const tracked_file& f : files)
            paths.push_back(f.path);
        EXPECT_EQ(paths, c.files) << c.head;
    }

    // The files read carry their stats; a missing one the zero stat, packed-refs the given one.
    write_file(git_dir + "/HEAD", "ref: refs/heads/packed-only\n");
    std::vector<tracked_file> files;
    // The record is optional: null is passed when only the files or the id are wanted.
    resolve_ref_file("HEAD", fs, git_dir, common, nullptr, &files, packed, packed_stat);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_NE(files[0].stat.size, 0u);
    // The loose file packed-only does not exist, and the zero stat says so. Once the file appears,
    // its stat will differ.
    EXPECT_EQ(files[1].stat.size, 0u);
    EXPECT_EQ(files[1].stat.mtime, 0);
    EXPECT_EQ(files[2].stat.size, 99u);
}

TEST(repository_files, reads_the_git_directory_before_the_common_one) {
    temp_dir dir;
    posix_file_system fs;
    // The contents have different lengths, 3 and 6 bytes, so the size in the stat also shows which
    // of the two files was read.
    write_file(dir / "git/both", "git");
    write_file(dir / "common/both", "common");
    write_file(dir / "common/only-common", "common");
    struct read_case {
        const char* name;
        const char* expected;
    };
    for (const read_case& c : {read_case{"both", "git"}, read_case{"only-common", "common"}}) {
        file_stat stat;
        auto read = read_repository_file(fs, dir / "git", dir / "common", c.name, true, &stat);
        ASSERT_TRUE(read.ok()) << c.name;
        EXPECT_EQ(read.value()->bytes().to_string(), c.expected);
        EXPECT_EQ(stat.size, std::string(c.expected).size());
    }
    // With the git directory passed in both places there is no second folder to fall back to, so
    // the read fails.
    EXPECT_FALSE(read_repository_file(fs, dir / "git", dir / "git", "only-common", true, nullptr).ok());
}

TEST(repository_files, listing_passes_stale_lock_files) {
    temp_dir dir;
    posix_file_system fs;
    write_file(dir / "refs/heads/main", id_a + "\n");
    write_file(dir / "refs/heads/main.lock", id_b + "\n");
    // A lock left behind a minute ago is not waited for.
    make_stale(dir / "refs/heads/main.lock");
    memory_arena arena(4096, 4096);
    std::vector<dir_entry> files;
    std::vector<substring> directories;
    list_repository_tree(fs, dir.path(), files, directories, arena);
    // main and its lock are both listed; leaving locks out is up to the code that collects refs.
    // The two directories are refs and refs/heads, so the root is not counted.
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(directories.size(), 2u);
}

TEST(repository_files, listing_follows_folder_links_but_lists_each_folder_once) {
    // Shared refs through a link are read; a link back to an ancestor, or two folders linking to
    // each other, must not send the walk round for ever.
    temp_dir dir;
    posix_file_system fs;
    write_file(dir / "shared/tags/v1", id_a + "\n");
    write_file(dir / "git/refs/heads/main", id_a + "\n");
    write_file(dir / "git/a/file", "x");
    write_file(dir / "git/b/file", "y");
    // The links come after the files because symlink creates no parent folders. The target lies
    // outside the listed root, yet its file must appear under the path of the link, as
    // refs/tags/v1.
    ASSERT_EQ(symlink((dir / "shared/tags").c_str(), (dir / "git/refs/tags").c_str()), 0);
    // Relative to refs/heads, ".." is refs, an ancestor of the link.
    ASSERT_EQ(symlink("..", (dir / "git/refs/heads/up").c_str()), 0);
    ASSERT_EQ(symlink("../b", (dir / "git/a/to-b").c_str()), 0);
    ASSERT_EQ(symlink("../a", (dir / "git/b/to-a").c_str()), 0);
    memory_arena arena(4096, 4096);
    std::vector<dir_entry> files;
    std::vector<substring> directories;
    list_repository_tree(fs, dir / "git", files, directories, arena);
    std::vector<std::string> names;
    for (const dir_entry& file : files)
        names.emplace_back(file.name, file.name_length);
    std::sort(names.begin(), names.end());
    // Each file appears once and under its real folder: b/file, not a/to-b/file, although a is
    // linked to b and b to a.
    EXPECT_EQ(names, (std::vector<std::string>{"a/file", "b/file", "refs/heads/main", "refs/tags/v1"}));
}

namespace {

// A calendar clock that stands still at `now` and counts the pauses; the pause can take the
// lock away, as git does when it is done.
struct still_clock {
    int64_t now = 0;
    int pauses = 0;
    // Pauses are counted from 1 upwards, so -1 is never reached and the lock stays.
    int remove_lock_at = -1;
    std::string lock;

    // The returned clock points back to this object, which must therefore stay in place and
    // outlive each use. The lambdas capture nothing, and get their state through the context
    // pointer.
    lock_wait_clock clock() {
        lock_wait_clock out;
        out.context = this;
        out.now_seconds = [](void* self) { return static_cast<still_clock*>(self)->now; };
        out.pause = [](void* self) {
            auto* c = static_cast<still_clock*>(self);
            // Counted before the comparison: with remove_lock_at 3 the lock disappears during the
            // third pause. Nothing sleeps, so the test takes no real time.
            if (++c->pauses == c->remove_lock_at)
                std::remove(c->lock.c_str());
        };
        return out;
    }
};

int64_t mtime_seconds(const std::string& path) {
    struct stat status;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return static_cast<int64_t>(status.st_mtime);
}

} // namespace

TEST(repository_files, listing_waits_for_a_fresh_lock_within_a_bound) {
    struct wait_case {
        const char* what;
        int64_t lock_age; // seconds before the clock's now
        int remove_lock_at;
        int pauses;
        bool lock_listed;
    };
    // The clock stands still, so a lock's age never changes while the listing waits. At age 2 only
    // the removal ends the wait; at -3600, an hour in the future, only the bound does; at 10 there
    // is no wait at all.
    const wait_case cases[] = {
        {"git finishes and takes its lock away", 2, 3, 3, false},
        {"a lock dated in the future ends the wait at the bound", -3600, -1, lock_wait_pauses, true},
        {"a lock ten seconds old is left behind", 10, -1, 0, true},
    };
    for (const wait_case& c : cases) {
        temp_dir dir;
        posix_file_system fs;
        write_file(dir / "refs/heads/main", id_a + "\n");
        const std::string lock = dir / "refs/heads/main.lock";
        write_file(lock, id_b + "\n");
        // The clock is set from the file's own modification time, not from the system time, so a
        // slow run cannot change the age of the lock. The initializers follow the order of the
        // fields: now, pauses, remove_lock_at, lock.
        still_clock clock{mtime_seconds(lock) + c.lock_age, 0, c.remove_lock_at, lock};
        const lock_wait_clock wait = clock.clock();
        memory_arena arena(4096, 4096);
        std::vector<dir_entry> files;
        std::vector<substring> directories;
        list_repository_tree(fs, dir.path(), files, directories, arena, &wait);
        EXPECT_EQ(clock.pauses, c.pauses) << c.what;
        std::vector<std::string> names;
        for (const dir_entry& file : files)
            names.emplace_back(file.name, file.name_length);
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected{"refs/heads/main"};
        if (c.lock_listed)
            expected.push_back("refs/heads/main.lock");
        // In the first case the lock existed when the listing began and is gone from the result,
        // so what was seen before the wait must not be kept. The bound only ends the wait: a lock
        // still present is then listed like any other file.
        EXPECT_EQ(names, expected) << c.what;
    }
}
