// The records browse page messages carry, one per message kind and named as the kind; a kind
// without a payload is an empty record. Each names its fields as the poster and the update read them.
#pragma once

#include "core/base/context_variables.h"
#include "core/containers/index_set.h"
#include "core/history/history_input.h"
#include "core/json/json_value.h"
#include "corvane/browse/effects/dialog_effect.h"
#include "corvane/browse/effects/gitflow_config.h"
#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/browse/model/file_diff_style.h"
#include "corvane/browse/records/browse_page_records.h"
#include "corvane/browse/subscriptions/repository_subscription.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "corvane/operations/commands/git_command.h"
#include "corvane/operations/operations/operation_result.h"
#include "ostrel/index/index.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/refs/refs.h"
#include "ostrel/repository/repository_snapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct commit_summary;

namespace browse_messages {
// Restores the per-repository page state.
struct restore_state {
    value state; // object of saved page state
};

// Applies the page's settings. The settings object belongs to a library the model may not use, so
// the tab reads the effective values into an object and posts them.
struct load_settings {
    value values; // object of setting key -> value
};

struct show_error {
    std::string text;
};

struct set_history_selection {
    index_set rows; // history rows
};

struct set_details_view {
    file_selection_target target;
};

struct repository_snapshot {
    ostrel::repository_snapshot snapshot;
    uint32_t changes = 0;
};

struct commit_template {
    std::string text;
};

// The nodes belong to the page's commit graph.
struct commit_graph_loaded {
    bool rebuilt = false;
    bool streamed = false;
    std::vector<commit_summary*> commits;
    // When the commits arrived, in seconds since the program started, for the start-up timing.
    double arrived_at = 0;
};

struct filtered_graph {
    std::string query;
    bool first_chunk = false;
    bool complete = false;
    std::vector<commit_summary*> commits;
    std::vector<filter_commit_data> matches; // parallel to commits
};

struct refresh_upstream_status {};

struct deliver_commits {
    std::vector<commit_handle> commits;
    std::vector<commit_read_failure> failures;
};

struct deliver_signatures {
    std::vector<signature_delivery> signatures;
};

struct deliver_tree_diffs {
    std::vector<tree_diff_delivery> diffs;
};

struct deliver_file_diffs {
    std::vector<file_diff_delivery> diffs;
};

struct deliver_merges {
    std::vector<file_merge_delivery> merges;
};

struct deliver_blames {
    std::vector<blame_delivery> blames;
};

struct deliver_blobs {
    std::vector<blob_delivery> blobs;
};

struct deliver_trees {
    std::vector<tree_delivery> trees;
};

// The pair the history table reports.
struct set_visible_history_rows {
    int32_t first = 0;
    int32_t extent = 0;
};

// The rows [first, end) of a working section's list that meet the view, as the list reports them.
struct set_visible_file_rows {
    file_section section = section_none;
    int32_t first = 0;
    int32_t end = 0;
};

struct run_git_command {
    git_command command;
};

// Asks before running the command as run_git_command would.
struct confirm_git_command {
    std::string message;
    std::string title;
    std::string button_caption;
    git_command command;
};

struct cancel_git_command {
    uint64_t id = 0;
};

struct rescan {};

struct set_commit_message {
    std::string text;
    bool focus = false;
};

struct set_commit_message_status {
    std::string text;
};

// Posters without a choice send a plain commit.
struct commit {
    commit_mode mode = commit_mode::plain;
    bool no_verify = false;
};

struct toggle_untracked_files {};

struct edit_commit_message {
    std::string text;
    ostrel::object_id commit;
};

struct cancel_edit_commit_message {
    ostrel::object_id commit;
};

struct save_commit_message {
    ostrel::object_id commit;
};

struct show_commit_message_history {};

struct squash_with_parent {};

struct toggle_side_bar {};

struct toggle_console {};

struct set_side_bar_state {
    value state;
};

struct set_command_history_state {
    value state;
};

struct show_history {};

struct show_table_of_contents {};

struct show_locations {};

struct toggle_layout {};

struct navigate_back {};

struct navigate_forward {};

// The palette opens on this command with its arguments.
struct show_command_palette {
    std::string command;
    value arguments; // a JSON object
    context_variable_map context;
};

struct show_git_command_history {};

struct set_command_history_row {
    int32_t row = 0;
};

struct hide_overlay {};

struct navigate_to_commit {
    ostrel::object_id commit;
};

struct navigate_to_commit_text {
    std::string text; // hexadecimal
};

struct navigate_to_parent {};

struct navigate_to_child {};

struct navigate_to_head {};

struct navigate_to_commit_dialog {};

struct collapse_merge {};

struct expand_merge {};

struct command_started {
    uint64_t id = 0;
    git_command command;
};

struct command_output {
    uint64_t id = 0;
    std::string text;
};

struct command_finished {
    uint64_t id = 0;
    operation_result result;
};

// From the status timer, newest_id names the command whose status it hides: a newer command keeps
// its own status. Without it the status hides at once.
struct hide_command_status {
    std::optional<uint64_t> newest_id;
};

struct toggle_file_collapsed {
    std::string key;
    bool collapsed_by_default = false;
};

struct toggle_section_files {
    file_section section = section_none;
    bool flag = false;
};

struct toggle_working_files {};

// The file loads despite the size limit.
struct expand_directory {
    std::string file_key;
};

struct toggle_search {};

// Remember pushes the current location first.
struct search {
    std::string query;
    bool remember = false;
};

struct toggle_refs_filter {};

struct focus_refs_filter {};

struct set_refs_filter {
    std::string text;
};

struct toggle_files_filter {};

struct focus_files_filter {};

struct set_files_filter {
    std::string text;
};

struct exit_blame {};

struct blame_file {
    std::string path;
    int64_t line = 0;
};

struct set_blame_line {
    int64_t line = 0;
};

// A zero commit means the selection, else HEAD.
struct blame_file_at {
    ostrel::object_id commit;
    std::string path;
    int64_t line = 0;
};

struct view_tree {};

struct exit_tree_mode {};

struct set_automatic_diff_style {
    file_diff_style style = file_diff_style::inline_hunks;
};

struct toggle_image_diff_style {};

struct set_image_diff_state {
    std::string path;
    image_diff_record record;
};

struct set_ignore_whitespace {
    bool ignore = false;
};

// From the unstage timer, unstage_generation is the unstage it followed: a later unstage keeps
// the sections frozen.
struct set_resize_commit_sections {
    bool resize = false;
    std::optional<uint64_t> unstage_generation;
};

struct toggle_full_context {
    std::string path;
    ostrel::object_id old_id;
    ostrel::object_id new_id;
};

struct expand_hunk_context {
    file_diff_key key;
    int64_t hunk_index = 0;
    int32_t lines = 0;
    bool above = false;
};

struct focus_highlight {};

struct edit_git_user {
    bool before_commit = false;
};

struct set_git_user {
    std::string name;
    std::string email;
    bool global = false;
};

struct open_merge_tool {
    ostrel::unmerged_file file;
};

struct set_merge_tool_view {
    merge_status view;
};

struct toggle_diverged_banner {};

// The node belongs to the page's commit graph.
struct set_merge_expanded {
    commit_summary* commit = nullptr;
    bool expanded = false;
};

struct set_ref_hidden {
    ostrel::owning_parsed_ref ref;
    bool hidden = false;
};

struct hide_commit_refs {
    ostrel::object_id commit;
};

struct hide_all_refs_except {
    ostrel::owning_parsed_ref ref;
};

struct hide_all_refs_except_commit_refs {
    ostrel::object_id commit;
};

struct show_all_refs {};

struct set_ref_expanded {
    std::string name;
    bool erase = false;
    bool expanded = false;
};

struct edit_gitflow_config {};

struct set_gitflow_config {
    gitflow::config config;
};

struct open_submodule {
    std::string path;
};

struct show_merge_helper {
    merge_target_record target;
};

struct set_merge_options {
    uint8_t options = 0; // option bits
};

struct search_input {
    history_input_message input;
};

struct show_dialog {
    dialog_effect dialog;
};
} // namespace browse_messages
