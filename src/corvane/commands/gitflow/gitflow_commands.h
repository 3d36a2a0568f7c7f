// The Git Flow commands: set up or edit the settings (through the page's dialog), and start,
// finish, publish and rebase the branches of each kind with the git-flow extension.
#pragma once

#include "corvane/commands/browse_page/page_commands.h"
#include "corvane/commands/set/repository_command.h"
#include "corvane/commands/steps/name_steps.h"
#include "corvane/commands/steps/ref_steps.h"
#include "corvane/operations/commands/gitflow.h"
#include "ui/controls/commands/input_command.h"

#include <cstdint>
#include <string>

// The base of every Git Flow command: whether Git Flow is set up in the page's repository.
class gitflow_command : public context_repository_command {
public:
    using context_repository_command::context_repository_command;

protected:
    bool is_initialised() const;
};

// "init_gitflow": the page opens the settings dialog for a first set-up; "edit_gitflow_config":
// the page opens the settings dialog of a set-up repository.
std::span<const page_command_row> gitflow_settings_command_rows();

// "gitflow_start_<kind>": git flow <kind> start NAME [BASE]; support branches also take a base.
class gitflow_start_command : public gitflow_command, public input_command {
public:
    gitflow_start_command(browse_page_post post, std::optional<command_reads> page, gitflow_branch_kind kind)
        : gitflow_command(std::move(post), page), kind_(kind) {}

    class name_input_handler : public branch_name_input_handler {
    public:
        name_input_handler(std::optional<command_reads> page, gitflow_branch_kind kind)
            : branch_name_input_handler({}, 0), page_(page), kind_(kind) {}
        next_step next_input(const value& args) override;

    private:
        std::optional<command_reads> page_;
        gitflow_branch_kind kind_;
    };

    class select_base_input_handler : public select_ref_input_handler {
    public:
        explicit select_base_input_handler(std::optional<command_reads> page)
            : select_ref_input_handler(page, "base") {}
    };

    const char* name() const override;
    // Reads its arguments without the context.
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value&) const override { return is_initialised(); }
    std::unique_ptr<command_input_handler> input(const value& args) override;

private:
    gitflow_branch_kind kind_;
};

// The local branches of one Git Flow kind, by the settings read when the step is made.
class gitflow_branch_input_handler : public select_branch_input_handler {
public:
    gitflow_branch_input_handler(std::optional<command_reads> page, gitflow_branch_kind kind);
    bool is_excluded(ostrel::ref_kind kind, const page_ref& candidate) const override;

protected:
    gitflow::config settings_;
    gitflow_branch_kind kind_;
};

// "gitflow_finish_<kind>", "gitflow_publish_<kind>" and "gitflow_rebase_<kind>" (action 1, 2
// and 3): the Git Flow name is the branch's name after its kind's prefix.
class gitflow_branch_command : public gitflow_command, public input_command {
public:
    gitflow_branch_command(browse_page_post post, std::optional<command_reads> page, int action,
                           gitflow_branch_kind kind)
        : gitflow_command(std::move(post), page), action_(action), kind_(kind) {}

    // Finish: for release and hotfix branches the tag message follows unless given.
    class branch_input_handler : public gitflow_branch_input_handler {
    public:
        using gitflow_branch_input_handler::gitflow_branch_input_handler;
        next_step next_input(const value& args) override;
    };

    class tag_message_input_handler : public command_input_handler {
    public:
        std::string name() const override { return "message"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        input_preview preview(const value& entry) override;
    };

    const char* name() const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override { return is_visible_in_context(args, {}); }
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;

private:
    int action_;
    gitflow_branch_kind kind_;
};

// "gitflow_" + action ("start", "finish", "publish", "rebase") + "_" + the branch kind's word, at
// action * 8 + kind; null outside the table.
const char* gitflow_command_name(int action, gitflow_branch_kind kind);

// The Git Flow name of a branch of the kind whose prefix is given: the name after the prefix.
// Empty when the name does not start with the prefix or nothing follows it, so that neither
// another branch nor the current one is acted on.
std::string gitflow_name(const std::string& branch, const std::string& prefix);
