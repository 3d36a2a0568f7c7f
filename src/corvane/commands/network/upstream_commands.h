// The configuration that ties branches to remotes: set or unset a branch's upstream, and change a
// remote's URL.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "corvane/commands/steps/name_steps.h"
#include "corvane/commands/steps/ref_steps.h"
#include "ui/controls/commands/input_command.h"

#include <string>

// "set_upstream": git branch --set-upstream-to for "branch" and "upstream".
class set_upstream_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    // The local branch; the upstream step follows unless "upstream" is given.
    class branch_input_handler : public select_branch_input_handler {
    public:
        explicit branch_input_handler(std::optional<command_reads> page);
        value item_value(int32_t index, const std::string& text) override;
        next_step next_input(const value& args) override;
    };

    // The remote branch, with the branch's current upstream preselected; stored in full.
    class upstream_input_handler : public select_branch_input_handler {
    public:
        upstream_input_handler(std::optional<command_reads> page, std::string preselect);
        value item_value(int32_t index, const std::string& text) override;
    };

    const char* name() const override { return "set_upstream"; }
    const char* caption(const value&, inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override { return is_visible_in_context(args, {}); }
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "unset_upstream": git branch --unset-upstream for "branch".
class unset_upstream_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    // The local branches that have a configured remote.
    class branch_input_handler : public select_branch_input_handler {
    public:
        explicit branch_input_handler(std::optional<command_reads> page);
        bool is_excluded(ostrel::ref_kind kind, const page_ref& candidate) const override;
    };

    const char* name() const override { return "unset_upstream"; }
    const char* caption(const value&, inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override { return is_visible_in_context(args, {}); }
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "update_remote_url": sets remote.NAME.url in the repository's configuration.
class update_remote_url_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    class set_remote_url_remote_input_handler : public select_remote_input_handler {
    public:
        explicit set_remote_url_remote_input_handler(std::optional<command_reads> page)
            : select_remote_input_handler(refs_of(page), "remote", 0), page_(page) {}
        next_step next_input_in_context(const value& args, const context_variable_map& context) override;

    private:
        std::optional<command_reads> page_;
    };

    // The new URL, pre-filled with the remote's current one; only a non-empty text is taken.
    class set_remote_url_url_input_handler : public repository_path_input_handler {
    public:
        explicit set_remote_url_url_input_handler(std::string current)
            : repository_path_input_handler(std::move(current)) {}
        std::string name() const override { return "url"; }
    };

    const char* name() const override { return "update_remote_url"; }
    std::string input_caption() const override { return "Update Remote URL"; }
    void run(const value& args, const context_variable_map& context) override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// The step update_remote_url still needs with these arguments, or none.
std::unique_ptr<command_input_handler> next_remote_url_step(std::optional<command_reads> page,
                                                            const value& args,
                                                            const context_variable_map& context);
