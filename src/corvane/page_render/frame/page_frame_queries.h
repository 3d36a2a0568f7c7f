// What the page's root container answers for the whole page: the key-binding context flags and
// the arguments that commands run from the page receive.
#pragma once

#include "core/base/context_variables.h"

#include <optional>

class browse_mode_state;
class browse_page;
struct browse_history_state;
struct browse_layout_state;
struct context_rule;

// The commit dialog fills the details: the history mode with no commit row selected first.
bool commit_dialog_in_details(const browse_mode_state& mode, const browse_history_state& history);
// The details show a commit's tree rather than its changes.
bool details_show_tree(const browse_mode_state& mode, const browse_history_state& history,
                       const browse_layout_state& layout);
// The table of contents shows and the details show a tree: the key "tree_mode".
bool tree_mode(const browse_page& page);

// The page's answer to a key-binding rule; none for a key the page leaves to the controls.
std::optional<bool> answer_page_context(const browse_page& page, const context_rule& query);

// The page's context variables, then "commit_message" and, for a file selected in the commit
// dialog, "path".
void fill_command_arguments(const browse_page& page, context_variable_map& arguments);
