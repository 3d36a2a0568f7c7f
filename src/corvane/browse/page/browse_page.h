// The model of a repository tab's browse page: where the repository is, what the page shows and
// which repository data it has been delivered. Only the page's update changes it.
#pragma once

#include "corvane/browse/page/browse_page_message.h"
#include "corvane/browse/page/browse_page_records.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/reads/load_tree_operation.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/repository/repository_snapshot.h"
#include "ostrel/status/working_changes.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// A loaded comparison of two commits; in search and blame modes also its entries restricted to the
// files the search matched.
struct loaded_tree_diff {
    tree_diff_key key;
    std::vector<ostrel::diff_summary_entry> entries;
    std::vector<ostrel::diff_summary_entry> matched_entries;
};

class browse_page {
public:
    browse_page();
    ~browse_page();
    browse_page(const browse_page&) = delete;
    browse_page& operator=(const browse_page&) = delete;

    // Everything the page wants loaded now, with callbacks that post through `post`. Reads the
    // page only.
    repository_subscription subscriptions(const browse_page_post& post) const;

    // --- Location and identity ---
    std::string working_dir;
    std::string git_dir;
    bool location_flag = false;
    SP<ostrel::config> config; // the repository configuration of the last snapshot
    ostrel::object_id head_id; // HEAD's commit in the last snapshot; zero when none

    // --- Modes ---
    ui_mode mode = ui_mode::history;
    // The table of contents' tab shows the commit's tree and the table of contents is visible.
    bool tree_mode = false;
    bool ignore_whitespace = false;

    // --- History ---
    std::unique_ptr<commit_graph> graph;
    std::vector<commit_summary*> history;          // every row
    std::vector<commit_summary*> filtered_history; // the rows in search and blame modes
    std::vector<row_range> selection;
    int32_t first_visible_row = 0;
    int32_t visible_row_extent = 0;
    std::string search_text;
    blame_target blame;

    // --- Files ---
    file_selection_target selected_file;
    std::vector<ostrel::unmerged_file> unmerged_files;
    std::vector<ostrel::working_diff_entry> modified_files;
    std::vector<ostrel::working_diff_entry> untracked_files;
    std::vector<ostrel::diff_summary_entry> staged_files;
    // By file key: a recorded collapse flag, full context, loaded despite the size limit.
    std::unordered_map<std::string, bool> collapsed_files;
    std::set<std::string> full_context_files;
    std::set<std::string> load_anyway_files;
    // The conflicted file the merge tool shows, as merge mode was entered with it.
    ostrel::unmerged_file merge_target;

    // --- Delivered data ---
    std::vector<commit_handle> commits;
    std::vector<loaded_tree_diff> tree_diffs;
    std::map<ostrel::object_id, std::shared_ptr<tree_data>> trees;
    std::vector<blame_delivery> blames;
    // The current search's matches, parallel; read under the graph's lock.
    std::vector<commit_summary*> search_matches;
    std::vector<filter_commit_data> search_match_data;

    // --- Queries the subscriptions and views share ---
    // The rows of the current mode.
    const std::vector<commit_summary*>& rows() const;
    bool commit_row_selected() const;
    // Zero when no commit row is selected.
    ostrel::object_id selected_commit() const;
    ostrel::object_id diff_base() const;
};
