// Cherry-picking commits onto the current branch and writing a patch file.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "ui/controls/commands/command_builder_input_handler.h"
#include "ui/controls/commands/input_command.h"

#include <string>

// "cherry_pick": "commit", or every selected history commit, oldest of the selection first.
class cherry_pick_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    class cherry_pick_options_input_handler : public command_builder_input_handler {
    public:
        using command_builder_input_handler::command_builder_input_handler;
        std::vector<command_flag> flags() const override;
        std::unique_ptr<command_input_handler> next_picker(int32_t picker) override;
        void add_action_items(const value& args, std::vector<input_item>& items) override;
        std::string action_item_text(int32_t index) override;
    };

    const char* name() const override { return "cherry_pick"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "create_patch": asks where to save, then has the changes written there as a patch.
class create_patch_command : public context_repository_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "create_patch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
};

// The name a patch of `path` is suggested under: its file name without the extension, or "Patch".
std::string suggested_patch_name(const std::string& path);
