// Merging another branch into the current one (through the page's merge helper when no flags
// are given) and rebasing onto a branch or commit.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "corvane/commands/steps/ref_steps.h"
#include "ui/controls/commands/input_command.h"

#include <string>

// The branch step of merge and rebase: local and remote branches without the current branch,
// starting on its upstream.
class select_merge_source_input_handler : public select_branch_input_handler {
public:
    // current: the branch HEAD points to; rebase: the preview reads "Rebase", else "Merge".
    select_merge_source_input_handler(std::optional<command_reads> page, std::string current, bool rebase);

    bool is_excluded(ostrel::ref_kind kind, const page_ref& candidate) const override;
    input_preview preview_in_context(const value& args, const context_variable_map& context,
                                     const value& entry) override;

private:
    std::string current_;
    bool rebase_;
};

// "merge_branch": without "options" opens the merge helper for the branch; with them, merges.
class merge_branch_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "merge_branch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
    std::unique_ptr<command_input_handler> input(const value& args) override;
};

// "rebase_branch": rebases the current branch (or HEAD) onto a branch or a commit.
class rebase_branch_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "rebase_branch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    // Hidden when the target is already in HEAD's history; shown while the walk cannot tell.
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
    std::unique_ptr<command_input_handler> input(const value& args) override;
};
