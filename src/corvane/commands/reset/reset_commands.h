// Undoing and redoing HEAD's moves through its reflog, and resetting the current branch.
#pragma once

#include "corvane/commands/browse_page/page_commands.h"
#include "corvane/commands/set/repository_command.h"
#include "corvane/operations/commands/git_command.h"

#include <optional>
#include <string>

struct browse_refs_state;

// The record that takes HEAD back over the top step of the undo list (undo) or forward over the
// top step of the redo list; none when that list or HEAD's reflog is empty. HEAD goes to the
// object id the reflog recorded for the state, not to a HEAD@{n} position that names another
// state once the reflog has grown; a step made by a checkout checks the branch out again instead,
// so that no branch moves.
std::optional<git_command> reflog_move_command(const browse_refs_state& page, bool undo);

// The action of a reflog message: the text before its first ":" (all of it without one).
std::string reflog_action_of(const std::string& message);

// "git_undo" and "git_redo", enabled while the reflog holds a step to move along.
std::span<const page_command_row> undo_command_rows();

// "reset": the current branch to "commit", soft, mixed or hard; a hard reset asks first.
class reset_command : public context_repository_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "reset"; }
    void run(const value& args, const context_variable_map& context) override;
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;
};
