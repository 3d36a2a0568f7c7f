// Undoing and redoing HEAD's moves through its reflog, and resetting the current branch.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "corvane/operations/commands/git_command.h"

#include <optional>
#include <string>

// The record that takes HEAD back over the top step of the undo list (undo) or forward over the
// top step of the redo list; none when that list or HEAD's reflog is empty. HEAD goes to the
// object id the reflog recorded for the state, not to a HEAD@{n} position that names another
// state once the reflog has grown; a step made by a checkout checks the branch out again instead,
// so that no branch moves.
std::optional<git_command> reflog_move_command(const browse_page& page, bool undo);

// The action of a reflog message: the text before its first ":" (all of it without one).
std::string reflog_action_of(const std::string& message);

// "git_undo" and "git_redo".
class git_undo_command : public repository_command {
public:
    git_undo_command(browse_page_post post, const browse_page* page, bool redo)
        : repository_command(std::move(post), page), redo_(redo) {}

    const char* name() const override { return redo_ ? "git_redo" : "git_undo"; }
    const char* caption(const value& args, inline_buffer* buffer) const override;
    void run(const value& args) override;
    bool is_enabled(const value& args) const override;

private:
    bool redo_ = false;
};

// "reset": the current branch to "commit", soft, mixed or hard; a hard reset asks first.
class reset_command : public repository_command {
public:
    using repository_command::repository_command;

    const char* name() const override { return "reset"; }
    void run(const value& args) override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;
};
