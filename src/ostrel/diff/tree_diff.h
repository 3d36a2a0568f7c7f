// Comparing trees into lists of changed files: tree against tree in tree order, a tree listed as
// added, a file's blob found by path, and HEAD's tree against the index.
#pragma once

#include "core/base/result.h"
#include "core/memory/ref_counted.h"
#include "core/text/inline_buffer.h"
#include "core/text/substring.h"
#include "ostrel/index/cached_trees.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/tree_parser.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class attribute_store;
class object_cache;
class object_store;
struct index_path_table;

// The encoding a file's text is shown in when its attributes name none.
inline constexpr uint32_t diff_default_encoding = 38; // UTF-8

// One changed file. A zero id means the file is absent on that side (mode 0).
struct diff_summary_entry {
    std::string old_path;
    object_id old_id;
    uint16_t old_mode = 0;
    std::string new_path;
    object_id new_id;
    uint16_t new_mode = 0;
    uint32_t encoding = diff_default_encoding;

    // 'A' added, 'D' deleted, otherwise 'M'.
    char status_letter() const;
    // Whether the present side is a gitlink.
    bool is_submodule() const;
};

diff_summary_entry make_diff_summary_entry(substring old_path, const object_id& old_id, uint16_t old_mode,
                                           substring new_path, const object_id& new_id, uint16_t new_mode,
                                           uint32_t encoding);

// Asked with the directory prefix (ending in '/', empty at the root) and the two sides' entries
// (null where a side has none). False skips the pair, and for two directories the whole subtree.
// An empty function accepts everything.
using diff_entry_predicate =
    std::function<bool(substring prefix, const tree_entry* old_entry, const tree_entry* new_entry)>;

// Set by another thread to stop a long walk; read without a lock.
using cancel_flag = volatile const uint8_t;

// The encoding to show `path` in: the attributes' encoding unless the file has a working-tree
// encoding (its blobs are stored as UTF-8). `attributes` may be null.
uint32_t diff_entry_encoding(const attribute_store* attributes, substring path);

// Every walk below reads trees through the object store. The zero id stands for the empty tree;
// any other tree that cannot be read or parsed ends the walk with the store's error (its kind
// kept: not_found, malformed, truncated, size_limit, io), and what was appended to `out` by then
// is not to be used. A cancelled walk ends with success and a partial `out`.

// Appends the changed files between two trees, in tree order. `path` holds the prefix of both
// trees and is restored on return.
result<void> diff_trees(object_store& store, object_cache* cache, const attribute_store* attributes,
                        inline_buffer& path, const object_id& old_tree, const object_id& new_tree,
                        const diff_entry_predicate& predicate, cancel_flag* cancel,
                        std::vector<diff_summary_entry>& out);

// The entry itself, or every file below it when it is a directory, as added (or deleted).
result<void> report_added_subtree(object_store& store, object_cache* cache, const attribute_store* attributes,
                                  inline_buffer& path, const tree_entry& entry,
                                  const diff_entry_predicate& predicate, cancel_flag* cancel,
                                  std::vector<diff_summary_entry>& out);
result<void> report_deleted_subtree(object_store& store, object_cache* cache,
                                    const attribute_store* attributes, inline_buffer& path,
                                    const tree_entry& entry, const diff_entry_predicate& predicate,
                                    cancel_flag* cancel, std::vector<diff_summary_entry>& out);

// Every file of the tree as an addition (the diff of a commit without parents).
result<void> list_tree_as_added(object_store& store, object_cache* cache, const attribute_store* attributes,
                                inline_buffer& path, const object_id& tree, cancel_flag* cancel,
                                std::vector<diff_summary_entry>& out);

// The commit `id` read and parsed; `keep` receives the buffer its views point into. A commit
// that does not parse is a malformed error.
result<commit> read_parsed_commit(object_store& store, object_cache* cache, const object_id& id,
                                  SP<const buffer>& keep);

// The commit's first parent's tree against its own; empty for a root commit. No renames are
// looked for.
result<std::vector<diff_summary_entry>> diff_commit_to_first_parent(object_store& store, object_cache* cache,
                                                                    const attribute_store* attributes,
                                                                    const object_id& commit);

// The regular or executable file at `path` below `tree` (which follows the walk down), or the
// zero id. A path that ends at a directory, link or submodule finds nothing.
result<object_id> find_path_in_tree(object_store& store, object_cache* cache, substring path, object_id& tree,
                                    cancel_flag* cancel);

// The staged changes: HEAD's tree against the index, sorted by path. Additions have an empty
// old path, deletions an empty new path. Unmerged and intent-to-add entries give nothing. The
// zero root (an unborn branch) lists every staged file as added. A folder whose tree the index
// records in `cached_trees` (may be null) with the same id holds no change and is not read.
result<void> diff_tree_to_index(std::vector<diff_summary_entry>& out, object_store& store,
                                object_cache* cache, const attribute_store* attributes,
                                const index_path_table& index, const object_id& root,
                                const cached_tree_table* cached_trees = nullptr);

} // namespace ostrel
