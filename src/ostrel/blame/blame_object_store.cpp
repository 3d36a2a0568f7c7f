// The object-store history reader behind blame and moved-line detection.
#include "ostrel/blame/blame_object_store.h"

#include "core/memory/inline_buffer.h"
#include "ostrel/diff/renames.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_store.h"

namespace ostrel {

namespace {

std::vector<history_file_change> to_history_changes(const std::vector<diff_summary_entry>& entries) {
    std::vector<history_file_change> changes;
    changes.reserve(entries.size());
    for (const diff_summary_entry& e : entries)
        changes.push_back({e.old_id, e.old_path, e.new_id, e.new_path});
    return changes;
}

} // namespace

result<history_commit> object_store_history::read_commit(const object_id& id) {
    SP<const buffer> bytes;
    const commit parsed = TRY(read_parsed_commit(store_, cache_, id, bytes));
    history_commit result{parsed.tree, {}};
    for (uint64_t i = 0; i < parsed.parent_count(); ++i)
        result.parents.push_back(parsed.parent(i));
    return result;
}

result<object_data> object_store_history::read_blob(const object_id& id) {
    return read_object_of_type(store_, id, object_type::blob, cache_, size_limit::object);
}

result<object_id> object_store_history::find_path_in_tree(const object_id& tree, substring path) {
    object_id walked = tree;
    return ostrel::find_path_in_tree(store_, cache_, path, walked, cancel_);
}

result<history_changes> object_store_history::changes_for_followed_path(const object_id& older,
                                                                        const object_id& newer,
                                                                        substring path) {
    const history_commit old_commit = TRY(read_commit(older));
    const history_commit new_commit = TRY(read_commit(newer));
    const std::string followed = path.to_string();
    const diff_entry_predicate predicate = [&followed](substring prefix, const tree_entry* old_entry,
                                                       const tree_entry* new_entry) {
        return accepts_followed_path_entry(prefix, old_entry, new_entry, followed);
    };
    inline_buffer path_buffer;
    std::vector<diff_summary_entry> entries;
    TRY(diff_trees(store_, cache_, attributes_, path_buffer, old_commit.tree, new_commit.tree, predicate,
                   cancel_, entries));
    history_changes result;
    result.renames_detected = TRY(detect_renames(store_, cache_, entries, cancel_, false));
    result.changes = to_history_changes(entries);
    return result;
}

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
