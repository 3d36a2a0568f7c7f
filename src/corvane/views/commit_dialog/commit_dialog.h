// The commit dialog: the message box with earlier messages, the author line, the buttons that
// commit or continue, skip or abort a merge, rebase, cherry-pick or revert, and the working
// directory's file sections; rebuilt from the page's data on every render.
#pragma once

#include "corvane/browse/contents/file_tree_entries.h"
#include "corvane/browse/records/browse_page_records.h"
#include "corvane/views/commit_dialog/working_sections.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/index/index.h"
#include "ostrel/repository/repository_records.h"
#include "ostrel/status/working_changes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class control_builder;

// Everything one render of the dialog reads.
struct commit_dialog_inputs {
    // The page's lists, borrowed: a render hands them over without copying (a large work tree
    // has tens of thousands of entries), and the rows made later on demand read the page's
    // current lists, as the table of contents does. Never null.
    const std::vector<ostrel::working_diff_entry>* modified_files = &no_working_entries;
    const std::vector<ostrel::working_diff_entry>* untracked_files = &no_working_entries;
    const std::vector<ostrel::diff_summary_entry>* staged_files = &no_staged_entries;
    const std::vector<ostrel::unmerged_file>* unmerged_files = &no_unmerged_entries;
    // The table-of-contents rows of each section; an entry's item indexes the list above.
    const std::vector<file_tree_entry>* modified_tree = &no_tree_entries;
    const std::vector<file_tree_entry>* untracked_tree = &no_tree_entries;
    const std::vector<file_tree_entry>* staged_tree = &no_tree_entries;
    const std::vector<file_tree_entry>* unmerged_tree = &no_tree_entries;

    static inline const std::vector<ostrel::working_diff_entry> no_working_entries{};
    static inline const std::vector<ostrel::diff_summary_entry> no_staged_entries{};
    static inline const std::vector<ostrel::unmerged_file> no_unmerged_entries{};
    static inline const std::vector<file_tree_entry> no_tree_entries{};
    std::string commit_message;
    std::string selection_description;
    bool message_at_top = true;
    bool empty_message_warning = false;
    // Oldest first.
    std::vector<std::string> previous_commit_messages;
    bool merging = false;
    bool cherry_picking = false;
    bool reverting = false;
    bool rebasing = false;
    bool rebase_stopped_for_edit = false;
    bool untracked_expanded = false;
    bool resize_enabled = true;
    bool status_loaded = false;
    std::string user_name;
    std::optional<std::string> user_email;
    file_selection_target selected_file;
    // Nanoseconds since 1970, read once per render; 0 or less: no file counts as recent.
    int64_t now = 0;
    working_rows_context context;
};

// The buttons of the dialog's state; an empty continue action leaves the button inert.
struct commit_dialog_buttons {
    char state = 'G';
    bool message_box = true;
    std::string abort_caption;
    std::string abort_tool_tip;
    git_command abort_command{rebase_abort_payload{}};
    std::string continue_caption;
    std::string continue_tool_tip;
    const char* continue_command_name = nullptr;
    std::function<void()> continue_action;
    // Empty: no commit button.
    std::string commit_caption;
    // The commit button with its "Advanced options…" drop-down.
    bool split_commit = false;
};

commit_dialog_buttons choose_commit_dialog_buttons(const commit_dialog_inputs& inputs);

// The label of an earlier message in the list: its first line, cut after 32 code points (or
// before malformed UTF-8) with "…".
std::string previous_message_label(const std::string& message);

// The callbacks the dialog hands its sections and rows: staging, unstaging and discarding lines,
// file modes and context lines, each posting its message.
working_row_callbacks make_commit_dialog_callbacks(const browse_page_post& post);
// True for a file changed less than a day before now.
recent_file_test make_recent_file_test(int64_t now);

std::unique_ptr<control_builder> render_commit_dialog(const commit_dialog_inputs& inputs);

// The unfinished operation's flags as the repository reports them.
void set_operation_flags(commit_dialog_inputs& inputs, const ostrel::operation_state& operation);
