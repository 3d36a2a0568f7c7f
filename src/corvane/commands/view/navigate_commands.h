// Going to a commit named by a (partial) id, a branch, a tag or a stash. A name that finds nothing
// is reported in a message dialog and the view stays where it is.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "ui/controls/commands/input_command.h"

#include <string>

// "navigate_to_commit": "commit" is a full id or a prefix of exactly one loaded commit.
class navigate_to_commit_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "navigate_to_commit"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "navigate_to_branch": "branch" is a local branch's name, else a remote branch's, short or full.
class navigate_to_branch_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "navigate_to_branch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    // With at least one local and one remote branch.
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "navigate_to_tag": "ref" is a tag's name, short or full, resolved to its commit.
class navigate_to_tag_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "navigate_to_tag"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "navigate_to_stash": "stash" is the stash's index, 0 the newest, as a number or decimal text.
class navigate_to_stash_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "navigate_to_stash"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};
