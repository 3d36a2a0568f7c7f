// Reading a repository's own files: the listing of its git directory, files that may live in
// the git directory or the common directory of linked worktrees, loose refs and ref files.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"
#include "ostrel/io/file_system.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/refs/refs.h"

#include <string>
#include <vector>

class atom_table;
class memory_arena;

namespace ostrel {

// A file that was read, with its stat at that time (all zero when it could not be queried).
struct tracked_file {
    std::string path;
    file_stat stat;
};

// What a ref file itself says: the ref it names, or the id written in it.
struct ref_target {
    bool symbolic = false;
    std::string target; // a full ref name; empty when not symbolic
    object_id id;       // zero when symbolic, missing or unreadable
};

// The wait for fresh lock files gives up after this many pauses of 100 ms (a lock dated in the
// future, by clock skew, would otherwise hold the listing until that time is 10 seconds past).
inline constexpr int lock_wait_pauses = 30;

// The calendar clock and the pause of that wait; tests hand in their own.
struct lock_wait_clock {
    void* context = nullptr;
    int64_t (*now_seconds)(void* context) = nullptr;
    void (*pause)(void* context) = nullptr; // 100 ms
};

// Lists the whole tree under root, breadth first (files relative to root, directories in full),
// and waits while a lock file younger than 10 seconds shows that git is writing; the wait
// gives up after lock_wait_pauses pauses and takes the listing as it is.
void list_repository_tree(file_system& fs, substring root, std::vector<dir_entry>& files,
                          std::vector<substring>& directories, memory_arena& arena,
                          const lock_wait_clock* clock = nullptr);

// first/name, or second/name when that fails and second is another directory. With `stat`,
// the path tried last is described too.
result<mem_region_ptr> read_repository_file(file_system& fs, substring first, substring second,
                                            substring name, bool follow_symlinks, file_stat* stat);

// The loose refs of a listing (names relative to the git directory, entries of the common
// directory included): files under refs/heads, refs/remotes and refs/tags that hold an id and
// a line end, appended to the three lists. Lock files and other sizes are skipped.
void collect_loose_refs(file_system& fs, substring git_dir, substring common_dir,
                        const std::vector<dir_entry>& listing, atom_table& names,
                        std::vector<ref_entry>& local_branches, std::vector<ref_entry>& remote_branches,
                        std::vector<ref_entry>& tags);

// Adds the packed refs that no loose ref of the same name hides, then sorts with ref_less.
// `loose` must be sorted with ref_less.
void merge_packed_refs(std::vector<ref_entry>& loose, const std::vector<ref_entry>& packed);

// Resolves the ref file `name` to an id, following symbolic refs (a chain is bounded) and
// falling back to the packed local branches. `record` receives the first step; `files`, when
// given, every file read (and "packed-refs" when the packed list answered).
object_id resolve_ref_file(const char* name, file_system& fs, substring first, substring second,
                           ref_target* record, std::vector<tracked_file>* files,
                           const std::vector<ref_entry>& packed_local_branches,
                           const file_stat& packed_refs_stat);

} // namespace ostrel
