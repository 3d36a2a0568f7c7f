// The model of a repository tab's browse page: where the repository is, what the page shows and
// which repository data it has been delivered. Only the page's update changes it; it knows no
// controls.
#pragma once

#include "core/base/context_variables.h"
#include "core/containers/index_set.h"
#include "core/history/history_input.h"
#include "core/json/json_value.h"
#include "core/memory/atom_table.h"
#include "core/memory/open_hash_table.h"
#include "corvane/browse/contents/table_of_contents_model.h"
#include "corvane/browse/history/history_rows.h"
#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/browse/model/browse_page_steps.h"
#include "corvane/browse/model/file_diff_style.h"
#include "corvane/browse/model/image_diff_table.h"
#include "corvane/browse/model/page_location.h"
#include "corvane/browse/model/page_tables.h"
#include "corvane/browse/model/side_bar_tab_kind.h"
#include "corvane/browse/records/browse_page_changes.h"
#include "corvane/browse/records/browse_page_records.h"
#include "corvane/operations/dates/date_text.h"
#include "corvane/operations/graph/ancestry.h"
#include "corvane/operations/graph/commit_graph.h"
#include "corvane/operations/graph/graph_handle.h"
#include "corvane/operations/graph/locked_graph.h"
#include "corvane/operations/reads/load_tree_operation.h"
#include "corvane/operations/settings/preference_defaults.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/repository/repository_records.h"
#include "ostrel/repository/repository_snapshot.h"
#include "ostrel/status/working_changes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A loaded comparison of two commits; in search and blame modes also its entries restricted to the
// files the search matched.
struct loaded_tree_diff {
    tree_diff_key key;
    // Shared with the repository service, which keeps the same list for its next delivery.
    shared_diff_entries list;
    std::vector<ostrel::diff_summary_entry> matched_entries;
    // Why the comparison failed (a commit or tree that cannot be read); empty when it succeeded.
    std::string error;

    const std::vector<ostrel::diff_summary_entry>& entries() const {
        static const std::vector<ostrel::diff_summary_entry> none;
        return list ? *list : none;
    }
};

struct app_effect;
class diff_display_editor;

enum class history_layout_kind : int32_t { twin = 0, zigzag = 1 };
enum class page_overlay : int32_t { none = 0, command_palette = 1, command_history = 2, merge_helper = 3 };

// --- Location and identity ---
struct browse_location_state {
    std::string git_dir;
    std::string working_dir;
    // The working directory came from the repository's "core.worktree".
    bool worktree_from_config = false;
    clock_format time_format = clock_format::system; // the "time_format" setting
    bool display_author_date = prefs::display_author_date.default_value;
    // The repository configuration of the last snapshot.
    SP<ostrel::config> repository_config{new ostrel::config};
    std::string user_name;
    int32_t user_name_level = static_cast<int32_t>(ostrel::config_level::global);
    std::optional<std::string> user_email;
    int32_t user_email_level = static_cast<int32_t>(ostrel::config_level::global);

    // Snapshot slice: a configuration other than the last one brings the user's name and e-mail
    // with the levels they were set at.
    void fold_config(const SP<ostrel::config>& config);
};

// --- Repository state from snapshots ---
struct browse_repository_state {
    bool in_rebase = false;
    // Set by the first completely scanned snapshot; never cleared.
    bool repository_loaded = false;
    // 1 predicted change, 2 predicted staging, 4 predicted unstaging; 0 for a plain rescan.
    uint32_t snapshot_change_bits = 0;
    ostrel::object_id head; // HEAD's commit in the last snapshot; zero when none
    ostrel::ref_target head_ref;
    commit_summary* head_commit = nullptr;
    std::vector<ostrel::object_id> merge_heads;
    std::vector<commit_summary*> merge_head_commits;
    ostrel::object_id cherry_pick_head;
    ostrel::ref_target cherry_pick_ref;
    ostrel::object_id revert_head;
    ostrel::ref_target revert_ref;
    ostrel::object_id rebase_head;
    ostrel::ref_target rebase_ref;
    bool rebase_paused = false;
    // A rebase directory exists, whether or not the rebase stopped with a REBASE_HEAD.
    bool rebase_in_progress = false;
    // The repository's "core.symlinks" is false: links are checked out as plain files.
    bool ignoring_symlinks = false;

    // Snapshot slice: the operations' ids and refs, HEAD and the merge heads as graph commits.
    struct operation_fold {
        bool head_changed = false;
        bool head_ref_changed = false;
        bool merge_heads_changed = false;
    };
    operation_fold fold_operation(const ostrel::operation_state& op, const locked_graph& graph);
};

// --- Working directory ---
struct browse_working_state {
    std::vector<ostrel::working_diff_entry> working_directory;
    std::vector<ostrel::working_diff_entry> modified_files;
    std::vector<ostrel::working_diff_entry> untracked_files;
    std::vector<ostrel::diff_summary_entry> staged_files;
    std::vector<ostrel::unmerged_file> unmerged_files;
    // The file lists beside the diff.
    table_of_contents_model table_of_contents;

    // Unmerged, modified or staged files; untracked files do not count.
    bool has_local_changes() const;
    // Snapshot slice: the four file lists, with their rows' changes. The untracked rows are
    // recorded only when `untracked_rows_shown`.
    struct working_fold {
        // The last modified or unmerged file went and nothing unmerged is left.
        bool changes_resolved = false;
        // The staged list emptied or lost its last entry: the commit sections size again.
        bool staged_shrank = false;
    };
    working_fold fold_working_tree(ostrel::working_tree_state& tree, bool untracked_rows_shown,
                                   browse_page_changes& changes, row_animation kind);
};

// --- Refs ---
struct browse_refs_state {
    std::vector<std::string> remotes;
    std::vector<page_ref> local_branches;
    std::vector<page_ref> remote_branches;
    std::vector<page_ref> tags;
    bool refs_filter_visible = false;
    std::string refs_filter;
    std::vector<page_ref> visible_local_branches;
    std::vector<page_ref> visible_remote_tree;
    std::vector<page_ref> visible_tags;
    location_bar_model local_branch_rows;
    location_bar_model remote_rows;
    location_bar_model tag_rows;
    // Remote-name prefixes ("origin/") the remote tree shows, kept stable across snapshots.
    atom_table ref_name_atoms;
    // Full ref → hidden, and the same for prefixes (names ending in '/'; an empty name is the
    // whole kind).
    ref_hash_set excluded_refs;
    ref_hash_set excluded_ref_prefixes;
    std::vector<page_ref> shown_local_branches;
    std::vector<page_ref> shown_remote_branches;
    // Positions in the shown lists ordered by commit, equal commits in list order, so that a
    // commit's badges are found without walking every ref.
    std::vector<uint32_t> shown_local_by_commit;
    std::vector<uint32_t> shown_remote_by_commit;
    // The one ref left visible when every kind is hidden and exactly one ref is shown.
    std::optional<ostrel::owning_parsed_ref> solo_ref;
    // Location-bar key → expanded.
    string_hash_map<bool> expanded_refs;
    std::vector<ostrel::reflog_entry> head_reflog;
    // Stacks of HEAD reflog steps an undo or a redo would take, newest last.
    std::vector<reflog_step> undo_entries;
    std::vector<reflog_step> redo_entries;
    std::vector<ostrel::reflog_entry> stashes;
    std::vector<uint32_t> visible_stashes;
    std::vector<ostrel::submodule_state> submodules;
    branch_upstream_counts upstream_status;

    // The refs filter without surrounding spaces, and whether it filters anything.
    std::string refs_filter_text() const;
    bool refs_filter_active() const;
    void refilter_refs(browse_page_changes& changes, row_animation kind);
    void refilter_local_branches(browse_page_changes& changes, row_animation kind);
    void refilter_remote_tree(browse_page_changes& changes, row_animation kind);
    void refilter_tags(browse_page_changes& changes, row_animation kind);
    // `previous_count`: the length of the list `visible_stashes` indexes, when the stashes were
    // just replaced.
    void refilter_stashes(browse_page_changes& changes, row_animation kind, size_t previous_count = SIZE_MAX);
    void update_shown_refs();
    // The shown local (else remote) branches at the commit, in name order.
    std::vector<const page_ref*> shown_branches_at(const ostrel::object_id& commit, bool local) const;
    bool is_ref_excluded(const ostrel::owning_parsed_ref& ref) const;
    bool is_ref_prefix_excluded(const ostrel::owning_parsed_ref& prefix) const;
    bool has_excluded_refs() const;
    void set_ref_excluded(const ostrel::owning_parsed_ref& ref, bool hidden);

    // Snapshot slices. The HEAD reflog with the undo and redo stacks, and the stashes; true when
    // the stashes changed.
    bool fold_reflogs(ostrel::ref_lists& refs, browse_page_changes& changes, row_animation kind);
    void fold_submodules(std::vector<ostrel::submodule_state>& fresh, bool ignore_case,
                         browse_page_changes& changes, row_animation kind);
    // Branches, remotes and tags with their filtered rows; true when a branch or tag changed.
    bool fold_ref_lists(ostrel::ref_lists& refs, browse_page_changes& changes, row_animation kind);
    // The checked-out branch is never hidden: the ref of a symbolic HEAD, shown again.
    ostrel::owning_parsed_ref unhide_checked_out(const ostrel::ref_target& head_ref);
    // Hidden refs whose branch or tag is gone are forgotten.
    void forget_gone_hidden_refs();
    // The local branch, else remote branch, else tag with exactly that short name; zero when none.
    ostrel::object_id find_ref_commit(const std::string& name) const;
};

// --- History ---
struct browse_history_state {
    history_rows history; // every commit, merges collapsed as the user chose
    // The rows in search and blame modes: every result is a row.
    history_rows filtered_history = history_rows::every_commit();
    // The current search's matches, parallel; read under the graph's lock.
    std::vector<commit_summary*> search_matches;
    std::vector<filter_commit_data> search_match_data;
    commit_id_map<uint32_t> search_match_index; // commit → index in search_matches
    uint64_t unstage_generation = 0;
    // Selected rows of the current mode's history; row -1 is the working-directory row.
    index_set history_selection;
    file_selection_target details_view;
    history_layout_kind history_layout = history_layout_kind::twin;
    int32_t first_visible_row = 0;
    int32_t visible_row_extent = 0;
    // Where the history's rows are in the graph's lanes, kept across batches of arriving commits.
    history_lane_state lane_state;

    // The selection is exactly the working-directory row.
    bool commit_dialog_shown() const;
    // What the current search found in the commit; null when it is no result.
    const filter_commit_data* search_match(const ostrel::object_id& commit) const;

    // Snapshot slices. The history starts from HEAD and the merge heads; new merge heads lay its
    // rows out again.
    void fold_history_starts(commit_summary* head_commit, const std::vector<commit_summary*>& merge_heads,
                             bool relayout, history_lane_state& lanes, browse_page_changes& changes);
    // While the working directory is shown, the details keep their file through the list changes
    // recorded from `counts_before` on, else show the first file of the most pressing list.
    void keep_working_details(const browse_working_state& working, uint32_t change_bits,
                              const std::array<size_t, change_list_count>& counts_before,
                              browse_page_changes& changes);
};

// --- Commit message ---
struct browse_commit_message_state {
    std::string commit_message;
    std::string commit_message_status;
    std::string message_before_commit;
    std::string commit_template;
    // The draft set aside while a rebase shows a commit's own message.
    std::optional<std::string> saved_commit_message;
    std::vector<std::string> previous_commit_messages; // oldest first, at most ten
    bool empty_message_warning = false;
    // Commit id → the text of its message being edited.
    std::map<ostrel::object_id, std::string> edited_commit_messages;
    std::string merge_message; // the last merge message a snapshot carried

    // The edited text of the commit's message; empty when it is not being edited.
    std::string_view edited_message(const ostrel::object_id& id) const;
    // Adds a used message at the end, once; the oldest goes beyond ten.
    void remember_commit_message(std::string message);
    // Snapshot slices. A rebase ended: the draft set aside comes back.
    void fold_rebase_end(bool was_in_rebase, bool in_rebase_now);
    // A merge, revert or cherry-pick ended: an edited message is remembered, the box resets.
    void fold_operation_end(std::string& merge_message, const ostrel::config* config);
    // The message git prepared replaces a box that is empty or holds what git or the template put
    // there.
    void fold_merge_message(std::string& merge_message, std::string prepared);
};

// --- Side bar and layout ---
struct browse_layout_state {
    side_bar_tab_kind side_bar_tab = side_bar_tab_kind::history;
    // The table of contents shows the commit's tree rather than its list of files.
    bool toc_mode = false;
    bool commit_graph_as_column = false;
    bool locations_as_column = true;
    bool side_bar_visible = true;
    value side_bar_state;
    bool console_visible = false;
    bool show_untracked_files = false;
    bool resize_commit_sections = true;

    bool table_of_contents_visible() const;
};

// --- Delivered data ---
struct browse_delivered_state {
    std::vector<commit_handle> commits;
    // The wanted commits whose object could not be read, with why; and every id whose failure the
    // user has been told of, so that a read that fails again after a rescan is not told twice.
    std::vector<commit_read_failure> commit_failures;
    std::set<ostrel::object_id> reported_commit_failures;
    std::vector<signature_delivery> signatures;
    std::vector<loaded_tree_diff> tree_diffs;
    std::vector<loaded_file_diff> file_diffs;
    std::vector<file_merge_delivery> file_merges;
    std::vector<blame_delivery> blames;
    std::vector<blob_delivery> blobs;
    std::map<ostrel::object_id, std::shared_ptr<tree_data>> trees;
    // Builds the display lines of the text diffs the page shows differently (white space, context,
    // the entire file); the tab's, not owned. Without it the page changes no diff's lines.
    diff_display_editor* diff_display = nullptr;

    const commit* find_loaded_commit(const ostrel::object_id& id) const;
    // Why the commit's read failed; null when it did not (or has not been asked for).
    const std::string* commit_read_error(const ostrel::object_id& id) const;
    // Why the comparison from base to top failed; null when it did not or is not loaded.
    const std::string* tree_diff_error(const ostrel::object_id& base, const ostrel::object_id& top) const;
    // The first delivered text of the file at the commit; null when none was delivered.
    std::shared_ptr<lexed_file> find_loaded_blob(const ostrel::object_id& commit,
                                                 const std::string& path) const;
    // The first delivered blame of path from commit down to target; null when none was delivered.
    const blame_data* find_loaded_blame(const ostrel::object_id& commit, const ostrel::object_id& target,
                                        const std::string& path) const;
};

// --- File views ---
// Rows [first, end) of a file list; end -1 while unknown.
struct file_row_range {
    int32_t first = 0;
    int32_t end = -1;
};

struct browse_file_view_state {
    file_diff_style automatic_diff_style = file_diff_style::inline_hunks;
    // Per-file records cleared with the selection; the page-wide style starts from the setting.
    image_diff_table image_diff_state;
    bool settings_loaded = false;
    // The setting's value, and the page's own (the user may toggle it).
    bool ignore_diff_white_space_default = prefs::ignore_diff_white_space.default_value;
    bool ignore_diff_white_space = prefs::ignore_diff_white_space.default_value;
    bool highlight_missing_key = false;
    bool highlight_unsigned = false;
    // By file key: a recorded collapse flag, with the keys in the order they were recorded.
    std::unordered_map<std::string, bool> file_expansion;
    std::deque<std::string> file_expansion_order;
    static constexpr size_t max_collapsed_files = 50000;
    // By file key: loaded despite the size limit (and tree folders opened the same way), shown
    // with full context. Both are cleared with the per-selection state.
    std::set<std::string> load_anyway_files;
    std::set<std::string> full_context_files;
    // By working section, the rows of its list in view as last reported; end -1 until its list
    // reports. Only the diffs of the rows down to the view and of a few below it are loaded.
    std::array<file_row_range, section_staged + 1> visible_file_rows;

    // The recorded collapse flag of the file key, else `collapsed_by_default`.
    bool is_file_collapsed(std::string_view key, bool collapsed_by_default) const;
    // Flips the key's flag; a key seen first gets the opposite of its default. Beyond
    // max_collapsed_files keys the oldest recorded key is forgotten.
    void toggle_file_collapsed(const std::string& key, bool collapsed_by_default);
};

// --- Modes ---
class browse_mode_state {
public:
    // Whether refs are ancestors of HEAD, as the commands' visibility asks; cleared per snapshot.
    mutable reachability_cache head_ancestry;
    ui_mode mode = ui_mode::history;
    bool filter_complete = false;
    // Remembers the searches run, without duplicates; its observers are told quietly.
    history_input search_input{text_history::quiet_listeners | text_history::no_duplicates};
    std::string filter_query; // the query the history search runs
    blame_target blame;
    // The conflicted file the merge tool shows, as merge mode was entered with it.
    ostrel::unmerged_file merge_tool_file;
    merge_status merge_tool_view;
    page_overlay overlay = page_overlay::none;
    std::string palette_command;
    value palette_args;
    context_variable_map palette_context;

    // The graph, locked for the caller's step (locked_graph says what that allows).
    locked_graph lock_graph() const { return locked_graph(*graph_); }
    // The graph as the commands that edit commits carry it to the git thread.
    graph_handle lend_graph() const { return graph_handle(*graph_); }
    // Whether target is `from` or an ancestor of it, as head_ancestry remembers the answers.
    int cached_reachability(const ostrel::object_id& from, const ostrel::object_id& target) const {
        return head_ancestry.reachable_from(from, target, *graph_);
    }
    // Snapshot slice: a blame of the working directory follows a HEAD that moved.
    void fold_head_into_blame(const ostrel::object_id& head);

private:
    // Read and filled only under its lock, so it is reached through lock_graph() and lend_graph();
    // the page hands it to the loader that fills it through its subscriptions.
    friend class browse_page;
    std::unique_ptr<commit_graph> graph_ = std::make_unique<commit_graph>();
};

// --- Command history ---
struct browse_command_history_state {
    command_history_ring command_history;
    bool command_status_visible = false;
    bool always_show_command_status = prefs::always_show_command_status.default_value;
    int32_t command_history_row = -1;
    value command_history_state;
    // The edit-commit command whose rewrite the selection last followed to its replacement: a commit
    // the rewrite left behind (another ref still holds it) is followed once, after which the user may
    // select it again.
    uint64_t rewrite_followed = 0;
};

// --- Banners, merge helper, navigation ---
struct browse_navigation_state {
    bool diverged_banner_visible = false;
    merge_target_record merge_helper_target;
    merge_base_record merge_base_result;
    uint8_t merge_options = 0;
    std::vector<location_record> back_locations;
    std::vector<location_record> forward_locations;
};

// The page is its parts, each with its fields, its slice of the snapshot fold and what it answers
// alone; `page.<field>` names a part's field directly. What spans several parts stays here.
class browse_page : public browse_location_state,
                    public browse_repository_state,
                    public browse_working_state,
                    public browse_refs_state,
                    public browse_history_state,
                    public browse_commit_message_state,
                    public browse_layout_state,
                    public browse_delivered_state,
                    public browse_file_view_state,
                    public browse_mode_state,
                    public browse_command_history_state,
                    public browse_navigation_state {
public:
    // A page that shows no repository yet: nothing is discovered.
    browse_page();
    // The page of the repository found at `location` (discover_page_location finds it).
    browse_page(page_location location, std::vector<std::string> previous_commit_messages);
    ~browse_page();
    browse_page(const browse_page&) = delete;
    browse_page& operator=(const browse_page&) = delete;

    // Handles one message: changes the page, records row changes and appends effects (none when
    // effects is null). Then brings the loaded diffs and the table of contents in line with the
    // page, and posts the messages the handler asked to follow, which later calls handle.
    void update(browse_page_changes* changes, std::vector<app_effect>* effects, browse_page_post post,
                browse_page_message&& message);

    // Everything the page wants loaded now, with callbacks that post through `post`. Reads the
    // page only.
    repository_subscription subscriptions(const browse_page_post& post) const;

    // The saved page state: the layout keys alone, or the layout and everything else.
    void save_layout_state(value::object& state) const;
    void save_state(value::object& state) const;

    // --- History selection and modes (browse_page_steps.h has the steps) ---
    history_rows& shown_history() {
        return mode == ui_mode::search || mode == ui_mode::blame ? filtered_history : history;
    }

    // --- Snapshots ---
    // Folds a rescan's snapshot into the page, recording what each list lost and gained; what the
    // page handles next goes to `follow_ups` (none when null).
    void apply_repository_snapshot(ostrel::repository_snapshot snapshot, uint32_t change_bits,
                                   browse_page_changes& changes, std::vector<app_effect>* effects,
                                   std::vector<browse_page_message>* follow_ups);
};
