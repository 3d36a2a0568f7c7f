// Creating, applying, popping, dropping and clearing stashes, with the palette steps that pick the
// stash flags, the message and a stash.
#pragma once

#include "corvane/commands/browse_page/page_commands.h"
#include "corvane/commands/set/repository_command.h"
#include "corvane/operations/commands/git_command.h"
#include "ui/controls/commands/command_builder_input_handler.h"
#include "ui/controls/commands/input_command.h"

#include <string>

struct browse_refs_state;

// The page's stashes, newest first, by message; stores the picked row's position (0 the newest).
class select_stash_input_handler : public command_input_handler {
public:
    select_stash_input_handler(const browse_refs_state* page, std::string name)
        : page_(page), name_(std::move(name)) {}

    std::string name() const override { return name_; }
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    value item_value(int32_t index, const std::string& text) override;

private:
    const browse_refs_state* page_;
    std::string name_;
};

// The stash record the arguments ask for: the known flags of "options" and the "message" text.
git_command stash_record(const value& args, const context_variable_map& context);

// "stash": stashes the working changes once the user has a name and an e-mail address.
class stash_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    class stash_options_input_handler : public command_builder_input_handler {
    public:
        using command_builder_input_handler::command_builder_input_handler;
        std::vector<command_flag> flags() const override;
        std::unique_ptr<command_input_handler> next_picker(int32_t picker) override;
        std::unique_ptr<command_input_handler> after_flags(const value& args, const value& last) override;
        void add_action_items(const value& args, std::vector<input_item>& items) override;
        std::string action_item_text(int32_t index) override;
    };

    class stash_message_input_handler : public command_input_handler {
    public:
        std::string name() const override { return "message"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        input_preview preview_in_context(const value& args, const context_variable_map& context,
                                         const value& entry) override;
    };

    const char* name() const override { return "stash"; }
    void run(const value& args, const context_variable_map& context) override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "pop_stash" and "apply_stash": the stash at the decimal "stash" (0 the newest); "clear_stashes":
// asks, then drops every stash.
std::span<const page_command_row> stash_command_rows();

// "drop_stash": asks, then drops the stash "stash" names by number or decimal text.
class drop_stash_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "drop_stash"; }
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};
