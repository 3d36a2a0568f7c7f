// "git": runs the user's own git command line. Its "argv" lists the arguments after "git"; an
// element that is a placeholder ("$select_remote", "$select_branch", "$select_local_branch",
// "$select_remote_branch", "$select_commit", "$select_tag", "$select_stash", "$text") is filled
// by a palette step, and any other element holding "$" is expanded from the context variables.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "corvane/commands/stash/stash_commands.h"
#include "corvane/commands/steps/commit_steps.h"
#include "corvane/commands/steps/name_steps.h"
#include "corvane/commands/steps/ref_steps.h"
#include "ui/controls/commands/input_command.h"

#include <string>
#include <vector>

// The arguments "argv" reads as: up to its first element that is not a text, which gives one
// empty argument; a missing or non-array "argv" is empty.
std::vector<std::string> adhoc_argv(const value& args);

// The list with every placeholder that has its value replaced. With `preview`, an empty "$text"
// stays "$text" (the palette's preview); without it, it becomes the empty argument.
std::vector<std::string> substitute_adhoc_arguments(const value& args, const context_variable_map& context,
                                                    bool preview);

// The palette step for the first placeholder without its value, or none.
std::unique_ptr<command_input_handler> next_adhoc_step(std::optional<command_reads> page, const value& args);

// What each step of the command shares: its next step and its preview, both computed from the
// arguments collected so far.
template <class base>
class adhoc_step : public base {
public:
    using base::base;
    next_step next_input_in_context(const value& args, const context_variable_map&) override {
        return next_step::to(next_adhoc_step(page_of_step, args));
    }
    input_preview preview_in_context(const value& args, const context_variable_map& context,
                                     const value&) override {
        std::string line = "git ";
        for (const std::string& argument : substitute_adhoc_arguments(args, context, true))
            line += argument + " ";
        return {line, true};
    }

    std::optional<command_reads> page_of_step;
};

class adhoc_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    class adhoc_remote_input_handler : public adhoc_step<select_remote_input_handler> {
    public:
        adhoc_remote_input_handler(std::optional<command_reads> page, std::string key);
    };
    class adhoc_branch_input_handler : public adhoc_step<select_branch_input_handler> {
    public:
        adhoc_branch_input_handler(std::optional<command_reads> page, std::string key, bool local_only,
                                   bool remote_only);
    };
    class adhoc_commit_input_handler : public adhoc_step<partial_commit_id_input_handler> {
    public:
        adhoc_commit_input_handler(std::optional<command_reads> page, std::string key);
    };
    class adhoc_tag_input_handler : public adhoc_step<select_tag_input_handler> {
    public:
        adhoc_tag_input_handler(std::optional<command_reads> page, std::string key);
    };
    class adhoc_stash_input_handler : public adhoc_step<select_stash_input_handler> {
    public:
        adhoc_stash_input_handler(std::optional<command_reads> page, std::string key);
    };
    // Free text, with neither rows nor placeholder.
    class adhoc_text_input_handler : public adhoc_step<command_input_handler> {
    public:
        adhoc_text_input_handler(std::optional<command_reads> page, std::string key);
        std::string name() const override { return key_; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;

    private:
        std::string key_;
    };

    const char* name() const override { return "git"; }
    void run(const value& args, const context_variable_map& context) override;
    bool is_enabled(const value& args) const override { return is_enabled_in_context(args, {}); }
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};
