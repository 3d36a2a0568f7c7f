// Decides whether one commit matches a history-search query tree, judged against one parent.
// Reads the commit, its tree comparison and blobs only when a term needs them, each at most once.
#pragma once

#include "core/text/substring.h"
#include "corvane/operations/graph/commit_summary.h"
#include "corvane/operations/graph/filter_commit_data.h"
#include "corvane/operations/query/query_node.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_data.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {
class attribute_store;
class object_cache;
class object_store;
} // namespace ostrel

class commit_matcher {
public:
    // A null store reads nothing (every object counts as unreadable).
    // `work_tree` is the repository's work-tree path (internal form); `stopped` is the search's
    // stop flag, handed to tree comparisons and rename detection; `data` may be null.
    commit_matcher(commit_summary* commit, uint64_t parent_index, ostrel::object_store* store,
                   ostrel::object_cache* cache, const ostrel::attribute_store* attributes,
                   substring work_tree, ostrel::cancel_flag* stopped, filter_commit_data* data);

    // File and line terms rewrite their node (path, line range) to what it names in the parent,
    // so that the caller can go on searching older commits with the same tree.
    bool matches(query_node& node);

    // Invalid when the commit cannot be read or parsed.
    const ostrel::commit& parsed_commit();
    // Whether a term has read the commit already (parsed_commit then reads nothing).
    bool read_commit() const { return commit_read_ != 0; }
    // A file or line term found its file added by this comparison, with no deleted file it was
    // renamed from: the parent's side holds none of the file's history.
    bool file_starts_here() const { return file_starts_here_ != 0; }
    // The full comparison with the selected parent (the whole tree as added past the last parent);
    // empty when the parent cannot be read.
    const std::vector<ostrel::diff_summary_entry>& changes();
    // Only the pairs on the way to `path`; a root commit gives its whole tree.
    std::vector<ostrel::diff_summary_entry> diff1(substring path);
    // The path's own addition plus every deletion of the commit: rename detection's input.
    std::vector<ostrel::diff_summary_entry> diff1_added_and_all_deleted(substring path);

private:
    // The message text terms search: what the history shows, decoded from the commit's encoding.
    substring message_text();
    bool match_path(const query_node& node);
    bool match_file(query_node& node);
    bool match_file_lines(query_node& node);
    bool match_contents(const query_node& node);
    std::string term_path(const std::string& path) const;
    // The parent's tree, or false when it cannot be had; the commit's own tree in `tree`.
    bool parent_tree(ostrel::object_id& parent, ostrel::object_id& tree);
    std::vector<ostrel::diff_summary_entry> compare(const ostrel::diff_entry_predicate& predicate);
    // The rename of `path` found among the commit's deletions, if any.
    bool find_rename(substring path, ostrel::diff_summary_entry& out);
    uint64_t count_occurrences(const ostrel::object_id& id, substring needle);
    ostrel::object_data read_blob(const ostrel::object_id& id);

    commit_summary* commit_;
    uint64_t parent_index_;
    ostrel::object_store* store_;
    ostrel::object_cache* cache_;
    const ostrel::attribute_store* attributes_;
    std::string work_tree_;
    ostrel::cancel_flag* stopped_;
    uint8_t commit_read_ = 0;
    uint8_t changes_done_ = 0;
    uint8_t content_changes_done_ = 0;
    uint8_t file_starts_here_ = 0;
    uint8_t message_decoded_ = 0;
    ostrel::object_data commit_data_;
    ostrel::commit parsed_;
    // The message as the history shows it, when that is not its bytes as they stand.
    std::string decoded_message_;
    std::vector<ostrel::diff_summary_entry> changes_;
    std::vector<ostrel::diff_summary_entry> content_changes_;
    filter_commit_data* data_;
};
