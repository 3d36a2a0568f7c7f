// Blame and moved-line detection over a repository's object store: the history reader that the
// program uses, and the entry points that take the store directly.
#pragma once

#include "ostrel/blame/blame.h"
#include "ostrel/blame/moved_lines.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/objects/commit_graph_file.h"
#include "ostrel/objects/object_cache.h"

#include <string>
#include <vector>

namespace ostrel {

class attribute_store;
class object_store;

// Reads commits and blobs under the object size limit, with the store's errors (their kinds kept).
class object_store_history final : public blame_history {
public:
    // `cache` belongs to the calling thread; `attributes` and `cancel` may be null.
    object_store_history(object_store& store, object_cache* cache, const attribute_store* attributes,
                         cancel_flag* cancel)
        : store_(store), cache_(cache), attributes_(attributes), cancel_(cancel) {}

    result<history_commit> read_commit(const object_id& id) override;
    result<object_data> read_blob(const object_id& id) override;
    result<object_id> find_path_in_tree(const object_id& tree, substring path) override;
    result<history_changes> changes_for_followed_path(const object_id& older, const object_id& newer,
                                                      substring path) override;
    result<std::vector<history_file_change>> changes_to_first_parent(const object_id& commit) override;
    bool cancelled() const override { return cancel_ && *cancel_; }

private:
    // What a tree met on the way to a path holds at the rest of that path.
    struct known_subtree {
        object_id tree; // zero: an empty slot
        object_id found;
        uint32_t path = 0; // index into paths_
        uint32_t rest = 0; // where the rest of the path starts in it
    };

    result<object_id> look_up_path(const object_id& tree, substring path);

    object_store& store_;
    object_cache* cache_;
    const attribute_store* attributes_;
    cancel_flag* cancel_;
    bool commit_graph_checked_ = false;
    SP<const commit_graph_file> commit_graph_;
    std::vector<uint32_t> graph_parents_;
    std::vector<uint8_t> commit_bytes_;
    // Most commits leave most folders as they were: a subtree seen before answers at once, so
    // the walk reads only the trees that changed along the path. A fixed table, one tree per
    // slot by the id's leading bits, the newest kept: the folders that stay the same over many
    // commits keep their slot, while the root trees, new at nearly every commit, only pass
    // through, where a table of every tree met would grow by one per commit for nothing. It
    // starts small and doubles with the lookups, so a short history does not pay for the table
    // of a long one.
    std::vector<known_subtree> known_subtrees_;
    uint64_t known_subtree_lookups_ = 0;
    static constexpr uint32_t first_known_subtree_slots = 256;
    static constexpr uint32_t known_subtree_slots = 8192;
    std::vector<std::string> paths_;
    std::vector<tree_entry> entries_;
    // The trees along the followed path, the file's versions and the comparisons that look for
    // where it came from, apart from the caller's cache: nearly every commit has its own root
    // tree, read once and then only as the base of the next one's delta, so a few hundred KiB
    // keep the bases a walk needs in memory that stays warm, where a larger cache fills with
    // trees no later read asks for and pushes the heap up (a file's versions raise the limit
    // below).
    object_cache walk_cache_{walk_cache_bytes};
    static constexpr uint64_t walk_cache_bytes = 0x40000;
    static constexpr uint64_t versions_per_generation = 8;
};

result<std::vector<object_id>> blame_lines(object_store& store, object_cache* cache,
                                           const attribute_store* attributes, const object_id& start,
                                           const object_id& target, substring path, object_data* target_blob,
                                           std::string* target_path, std::vector<uint64_t>& line_numbers,
                                           cancel_flag* cancel);

result<std::vector<moved_line_source>> find_moved_lines(object_store& store, object_cache* cache,
                                                        const attribute_store* attributes, substring path,
                                                        const object_id& target, cancel_flag* cancel);

} // namespace ostrel
