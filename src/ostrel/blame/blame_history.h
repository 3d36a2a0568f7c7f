// What blame and moved-line detection read of a repository's history: commits, blobs, paths in
// trees, and the file changes between two commits with renames paired. The object store with tree
// comparison and rename detection provides it to the program; tests give an in-memory history.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/tree_parser.h"

#include <optional>
#include <string>
#include <vector>

namespace ostrel {

// One changed file between two commits; a side that does not exist has the zero id and (unless a
// rename pairs it) the other side's path.
struct history_file_change {
    object_id old_id;
    std::string old_path;
    object_id new_id;
    std::string new_path;
};

struct history_changes {
    std::vector<history_file_change> changes;
    bool renames_detected = false; // rename detection ran and reported success
};

struct history_commit {
    object_id tree;
    std::vector<object_id> parents;
    // The committer's seconds: only the order in which blame hands lines on depends on it, to
    // keep few versions alive at once; any value gives the same result.
    int64_t time = 0;
};

// Every read fails with an error whose kind says why: not_found for an object that is not there
// (the parents of a shallow clone's oldest commits), which the walks take as absence; any other
// kind (damaged, cut, too large, unreadable) ends the walk with that error.
class blame_history {
public:
    virtual ~blame_history() = default;

    // A commit object that parses.
    virtual result<history_commit> read_commit(const object_id& id) = 0;
    // A blob object.
    virtual result<object_data> read_blob(const object_id& id) = 0;
    // The id of the regular file at path in the tree, or the zero id.
    virtual result<object_id> find_path_in_tree(const object_id& tree, substring path) = 0;
    // The older commit's tree against the newer one's, through `accepts_followed_path_entry` for
    // `path`, followed by rename detection.
    virtual result<history_changes> changes_for_followed_path(const object_id& older, const object_id& newer,
                                                              substring path) = 0;
    // The commit against its first parent (empty for a root commit), followed by rename detection.
    virtual result<std::vector<history_file_change>> changes_to_first_parent(const object_id& commit) = 0;
    // Set by another thread to stop the walk; read without a lock.
    virtual bool cancelled() const = 0;
};

// The tree-comparison filter that keeps what can explain where a followed file came from: every
// deleted entry, directories present on both sides (to enter them), and entries only on the new
// side whose path (directory prefix, then name) is a byte prefix of the followed path. Files
// changed in place are skipped.
// A read whose object is absent (not_found) as nothing; any other failure passed on.
template <class T>
result<std::optional<T>> absent_as_nothing(result<T> read) {
    if (read.ok())
        return std::optional<T>(read.release_value());
    if (read.error().is(error_kind::not_found))
        return std::optional<T>();
    return read.take_error();
}

bool accepts_followed_path_entry(substring directory_prefix, const tree_entry* old_entry,
                                 const tree_entry* new_entry, substring followed_path);

} // namespace ostrel
