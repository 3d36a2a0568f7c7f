// Rewriting commits on HEAD's history: move one up or down, drop, squash, fix up, and reopen a
// commit to edit its contents. Each posts one interactive commit edit; the operation checks it.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "corvane/operations/commands/git_command_payloads.h"

// "move_commit": "commit", and "down" (false moves it towards HEAD).
class move_commit_command : public repository_command {
public:
    using repository_command::repository_command;
    const char* name() const override { return "move_commit"; }
    using command::run;
    void run(const value& args) override;
    void run(const value& args, const context_variable_map& context) override;
};

// "drop_commits", "squash_commits" and "fixup_commits": the commits of "commits" (an array of
// texts), else those of the selected history rows. Squash and fixup fold every commit but the
// last into the last.
class fold_commits_command : public repository_command {
public:
    enum class action { drop, squash, fixup };
    fold_commits_command(browse_page_post post, const browse_page* page, action kind)
        : repository_command(std::move(post), page), action_(kind) {}

    const char* name() const override;
    void run(const value& args) override;
    bool is_enabled(const value& args) const override;

private:
    action action_;
};

// "edit_commit_contents": "commit" is undone so that its changes can be committed again.
class edit_commit_contents_command : public repository_command {
public:
    using repository_command::repository_command;
    const char* name() const override { return "edit_commit_contents"; }
    using command::run;
    void run(const value& args) override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;
};
