// The object-store history reader behind blame and moved-line detection.
#include "ostrel/blame/blame_object_store.h"

#include "core/text/inline_buffer.h"
#include "ostrel/diff/renames.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/objects/signature.h"
#include "ostrel/objects/tree_parser.h"

#include <cstring>

namespace ostrel {

namespace {

// Answers what a blame walk asks of a repository: a commit's tree, parents and time, a file's
// content, the id at a path in a tree, and the files changed between two commits. Lookups along a
// path remember what they learned about each folder, so a later commit with the same folder need
// not read it again. Path lookups, blobs and followed-path comparisons read through the reader's
// own walk_cache_, while commits and first-parent comparisons use the caller's cache. Calls share
// scratch buffers and the table of known folders, so one reader serves one thread at a time. The
// free functions build a reader for a single call and pass it on.
std::vector<history_file_change> to_history_changes(const std::vector<diff_summary_entry>& entries) {
    std::vector<history_file_change> changes;
    changes.reserve(entries.size());
    for (const diff_summary_entry& e : entries)
        changes.push_back({e.old_id, e.old_path, e.new_id, e.new_path});
    return changes;
}

} // namespace

result<history_commit> object_store_history::read_commit(const object_id& id) {
    // The flag is kept apart from the pointer so that a store without a commit graph is asked
    // once, not again for every commit.
    if (!commit_graph_checked_) {
        commit_graph_ = store_.commit_graph();
        commit_graph_checked_ = true;
    }
    uint32_t position = 0;
    // A commit that the graph does not hold falls through to the object read below, so a graph
    // that covers part of the history is enough.
    if (commit_graph_ && commit_graph_->find(id, position)) {
        const commit_graph_entry entry = commit_graph_->entry_at(position);
        history_commit result{entry.tree, {}, entry.commit_time};
        result.parents.reserve(entry.parent_count);
        // One or two parents are stored in the entry itself; with three or more, parents_at fills
        // the reused graph_parents_. Both hold positions in the graph, which id_at turns into ids,
        // in parent order.
        if (entry.parent_count <= 2) {
            for (uint32_t i = 0; i < entry.parent_count; ++i)
                result.parents.push_back(commit_graph_->id_at(entry.parents[i]));
        } else {
            commit_graph_->parents_at(position, graph_parents_);
            for (uint32_t parent : graph_parents_)
                result.parents.push_back(commit_graph_->id_at(parent));
        }
        return result;
    }
    // Straight from the pack into a reused buffer: only the tree, parents and time are kept.
    substring content;
    const object_type type =
        TRY(store_.read_object_into(id, cache_, size_limit::object, commit_bytes_, content));
    // The read accepts an object of any type, so the id of a tree or blob gets this far and is
    // turned away here, before the parser sees its bytes.
    if (type != object_type::commit)
        return ::error(error_kind::malformed,
                       to_hex(id) + " is a " + object_type_name(type) + ", not a commit");
    const commit parsed = parse_stored_commit(store_, id, content);
    if (!parsed.valid)
        return ::error(error_kind::malformed, "Invalid commit " + to_hex(id));
    // The time is the committer's, not the author's.
    history_commit result{parsed.tree, {}, parse_signature(parsed.committer).seconds};
    result.parents.reserve(parsed.parent_count());
    for (uint64_t i = 0; i < parsed.parent_count(); ++i)
        result.parents.push_back(parsed.parent(i));
    return result;
}

// The limit asked for follows the size of the blob: with 8 versions per generation, a 100 KiB file
// asks for 800 KiB, where walk_cache_ starts with 256 KiB.
result<object_data> object_store_history::read_blob(const object_id& id) {
    object_data blob =
        TRY(read_object_of_type(store_, id, object_type::blob, &walk_cache_, size_limit::object));
    // A large file's next version is made from this one's delta chain: a generation holds a few
    // versions, so that the chain is not rebuilt from its start for every version.
    walk_cache_.raise_generation_limit(versions_per_generation * blob.content->size());
    return blob;
}

result<object_id> object_store_history::find_path_in_tree(const object_id& tree, substring path) {
    return look_up_path(tree, path);
}

// Walks the path one folder at a time, as find_path_in_tree does, but stops at the first subtree
// whose answer for the rest of the path is known.
result<object_id> object_store_history::look_up_path(const object_id& tree, substring path) {
    // Known subtrees store a path as its index here, which makes comparing them cheap. Paths are
    // added but not removed, so an index stays valid for the life of the reader.
    uint32_t path_index = 0;
    while (path_index < paths_.size() && substring(paths_[path_index]) != path)
        ++path_index;
    if (path_index == paths_.size())
        paths_.push_back(path.to_string());
    // A reference into paths_, and rest below views the same string: nothing may be added to
    // paths_ before the walk ends.
    const std::string& followed = paths_[path_index];
    // The subtrees read on the way, to learn their answers once the walk ends.
    object_id walked[16];
    uint32_t walked_rest[16];
    uint32_t walked_count = 0;
    object_id current = tree;
    size_t consumed = 0;
    // Stays zero unless the walk reaches a file, and zero is how callers learn that the path is
    // not there.
    object_id found;
    // The root too: commits that share a tree (merges taking one side, reverts) read it once.
    if (known_subtrees_.empty())
        known_subtrees_.resize(first_known_subtree_slots);
    // Takes the low bits of the id's first four bytes, which needs a table size that is a power of
    // two: 256, doubled up to 8192. The size is read at each call, so the slots are also right
    // after the table has grown.
    const auto slot_of = [this](const object_id& id) -> uint32_t {
        uint32_t prefix = 0;
        std::memcpy(&prefix, id.bytes.data(), sizeof prefix);
        return prefix & static_cast<uint32_t>(known_subtrees_.size() - 1);
    };
    // The count is not reset: 256 slots become 512 at lookup 1025, and 1024 at lookup 2049.
    if (++known_subtree_lookups_ > 4 * known_subtrees_.size() &&
        known_subtrees_.size() < known_subtree_slots) {
        // After the swap, held has the old entries and the member the larger empty table. Two old
        // entries cannot land in one slot, as they already differed in the lower bits.
        std::vector<known_subtree> held(2 * known_subtrees_.size());
        held.swap(known_subtrees_);
        for (const known_subtree& known : held)
            if (!object_id_is_zero(known.tree))
                known_subtrees_[slot_of(known.tree)] = known;
    }
    for (;;) {
        // All three must agree: another tree may share the slot, and the same tree may have been
        // met for another path or at another depth, where its answer differs.
        const known_subtree& known = known_subtrees_[slot_of(current)];
        if (known.tree == current && known.path == path_index && known.rest == consumed) {
            found = known.found;
            break;
        }
        // Folders deeper than 16 levels are still walked, just not remembered.
        if (walked_count < 16) {
            walked[walked_count] = current;
            walked_rest[walked_count++] = static_cast<uint32_t>(consumed);
        }
        object_data data =
            TRY(read_object_of_type(store_, current, object_type::tree, &walk_cache_, size_limit::object));
        if (!parse_tree(data.content->bytes(), entries_))
            return ::error(error_kind::malformed, "Invalid tree " + to_hex(current));
        const substring rest(followed.data() + consumed, followed.data() + followed.size());
        const char* slash = static_cast<const char*>(std::memchr(rest.begin, '/', rest.length()));
        const substring component(rest.begin, slash ? slash : rest.end);
        // Points into entries_, which the next tree read refills, so the id needed from it is
        // copied into current before the loop goes round.
        const tree_entry* match = nullptr;
        for (const tree_entry& entry : entries_) {
            if (entry.name_view() == component) {
                match = &entry;
                break;
            }
        }
        if (!match)
            break;
        if (!slash) {
            // Not a directory, link or submodule: the file is not there.
            if (match->mode == git_mode::file || match->mode == git_mode::executable)
                found = match->object();
            break;
        }
        if (match->mode != git_mode::directory)
            break; // a file cannot have a path below it
        // For src/lib/a.c, consumed is 4 after src and 8 after lib, which leaves a.c as the rest.
        consumed += component.length() + 1;
        current = match->object();
        // A cancelled lookup gives the same zero id as a missing path, so a caller that cares has
        // to ask cancelled().
        if (cancelled())
            return object_id();
    }
    // The trees walked all lead to the same answer, a zero one for a missing path included. The
    // error and cancel returns above skip this, so an unfinished walk records no answer.
    for (uint32_t i = 0; i < walked_count; ++i)
        known_subtrees_[slot_of(walked[i])] = known_subtree{walked[i], found, path_index, walked_rest[i]};
    return found;
}

result<history_changes> object_store_history::changes_for_followed_path(const object_id& older,
                                                                        const object_id& newer,
                                                                        substring path) {
    const history_commit old_commit = TRY(read_commit(older));
    const history_commit new_commit = TRY(read_commit(newer));
    const std::string followed = path.to_string();
    // Captures followed by reference, which is fine because diff_trees has finished with the
    // predicate before this method returns.
    const diff_entry_predicate predicate = [&followed](substring prefix, const tree_entry* old_entry,
                                                       const tree_entry* new_entry) {
        return accepts_followed_path_entry(prefix, old_entry, new_entry, followed);
    };
    inline_buffer path_buffer;
    std::vector<diff_summary_entry> entries;
    TRY(diff_trees(store_, &walk_cache_, attributes_, path_buffer, old_commit.tree, new_commit.tree,
                   predicate, cancel_, entries));
    history_changes result;
    // Has to run before the conversion below, so that what it does to entries reaches the changes.
    result.renames_detected = TRY(detect_renames(store_, &walk_cache_, entries, cancel_, false));
    result.changes = to_history_changes(entries);
    return result;
}

// Takes in the whole commit rather than one followed path, and reads through the caller's cache,
// which leaves walk_cache_ to the trees and versions of the path.
result<std::vector<history_file_change>>
object_store_history::changes_to_first_parent(const object_id& commit) {
    std::vector<diff_summary_entry> entries =
        TRY(diff_commit_to_first_parent(store_, cache_, attributes_, commit));
    TRY(detect_renames(store_, cache_, entries, cancel_, false));
    return to_history_changes(entries);
}

result<std::vector<object_id>> blame_lines(object_store& store, object_cache* cache,
                                           const attribute_store* attributes, const object_id& start,
                                           const object_id& target, substring path, object_data* target_blob,
                                           std::string* target_path, std::vector<uint64_t>& line_numbers,
                                           cancel_flag* cancel) {
    object_store_history history(store, cache, attributes, cancel);
    return blame_lines(history, start, target, path, target_blob, target_path, line_numbers);
}

result<std::vector<moved_line_source>> find_moved_lines(object_store& store, object_cache* cache,
                                                        const attribute_store* attributes, substring path,
                                                        const object_id& target, cancel_flag* cancel) {
    object_store_history history(store, cache, attributes, cancel);
    return find_moved_lines(history, path, target);
}

} // namespace ostrel
