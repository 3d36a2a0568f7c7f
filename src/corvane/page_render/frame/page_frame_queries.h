// What the page's root container answers for the whole page: the key-binding context flags and
// the arguments that commands run from the page receive.
#pragma once

#include "core/base/context_variables.h"
#include "corvane/browse/records/page_parts.h"

#include <optional>

struct context_rule;

// The commit dialog fills the details: the history mode with no commit row selected first.
bool commit_dialog_in_details(const browse_mode_state& mode, const browse_history_state& history);
// The details show a commit's tree rather than its changes.
bool details_show_tree(const browse_mode_state& mode, const browse_history_state& history,
                       const browse_layout_state& layout);
// The table of contents shows and the details show a tree: the key "tree_mode".
bool tree_mode(
    page_parts<const browse_layout_state, const browse_mode_state, const browse_history_state> page);

// The parts of the page its key-binding flags read.
using page_flag_reads =
    page_parts<const browse_mode_state, const browse_layout_state, const browse_history_state,
               const browse_working_state, const browse_repository_state, const browse_commit_message_state,
               const browse_command_history_state>;
// The page's answer to a key-binding rule; none for a key the page leaves to the controls.
std::optional<bool> answer_page_context(page_flag_reads page, const context_rule& query);

// The parts of the page the command arguments read.
using command_argument_reads =
    page_parts<const browse_location_state, const browse_repository_state, const browse_working_state,
               const browse_history_state, const browse_commit_message_state, const browse_delivered_state,
               const browse_mode_state>;
// The page's context variables, then "commit_message" and, for a file selected in the commit
// dialog, "path".
void fill_command_arguments(command_argument_reads page, context_variable_map& arguments);
