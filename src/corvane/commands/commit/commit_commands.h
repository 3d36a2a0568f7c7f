// Commit, revert, squash, the console and the palette: repository commands outside the ref
// families.
#pragma once

#include "corvane/commands/browse_page/page_commands.h"
#include "corvane/commands/set/repository_command.h"
#include "ui/controls/commands/input_command.h"

class control;

// "commit": commits the staged changes, plainly or amending, optionally without hooks. Asks for
// the mode when the arguments have none.
class commit_command : public repository_command, public input_command {
public:
    using repository_command::repository_command;

    // The "mode" row: "commit" or "commit --amend".
    class commit_mode_input_handler : public command_input_handler {
    public:
        std::string name() const override { return "mode"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    };

    const char* name() const override { return "commit"; }
    const char* caption(const value& args, inline_buffer* buffer) const override;
    using command::run;
    void run(const value& args) override;
    // Shown only while the page can commit.
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input(const value& args) override;
};

// "revert_commit": reverts the commit named by "commit", else the selected commits, without
// committing.
class revert_commit_command : public context_repository_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "revert_commit"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
};

// "squash_commit": squashes the one selected commit into its parent; "toggle_console": shows or
// hides the console of git output.
std::span<const page_command_row> commit_command_rows();

// "show_command_palette": opens the palette on the command named by "command" with "args".
class show_command_palette_command : public context_repository_command {
public:
    show_command_palette_command(browse_page_post post, control* owner)
        : context_repository_command(std::move(post), std::nullopt), owner_(owner) {}

    const char* name() const override { return "show_command_palette"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;

private:
    // The command "command" names, found through the tab's lookup; none for an empty name, an
    // unknown one, or this command itself (which would ask itself again without end).
    command* named_command(const value& args) const;

    control* owner_;
};
