// Adding, renaming and deleting the repository's remotes, with the steps that take a remote name,
// its URL and an existing remote.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "corvane/commands/steps/name_steps.h"
#include "text/regex/program/fast_regex.h"
#include "ui/controls/commands/input_command.h"

#include <string>

// What a remote name must not contain: a backslash, "..", "/.", "@{", "//", "?", "*", "[", a
// blank, "~", "^", ":", a control character or DEL; nor end with "." or "/", nor start with "/".
inline constexpr const char* remote_name_pattern =
    R"((\\|\.$|\.\.|\/\.|@{|\/\/|\/$|^\/|\?|\*|\[| |\~|\^|\:|[\x00-\x20]|\x7f))";

// "add_remote": adds a remote under a name and URL.
class add_remote_command : public repository_command, public input_command {
public:
    using repository_command::repository_command;

    // The first step of add_remote. Its name() is the key that run and caption read from the
    // arguments, so the key has to change in all three places together.
    class remote_name_input_handler : public command_input_handler {
    public:
        remote_name_input_handler();
        std::string name() const override { return "name"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        next_step next_input(const value& args) override;
        input_preview preview_in_context(const value& args, const context_variable_map& context,
                                         const value& entry) override;
        // Also called by preview_in_context, so a change to this rule changes which entries show
        // the error text.
        bool is_valid(const value& entry) override;

    private:
        // Compiled in the constructor from remote_name_pattern and matched in is_valid.
        fast_regex forbidden_;
    };

    // The second step of add_remote, reached from the name step when "url" is missing. It hands
    // its base an empty starting text, while update_remote_url passes the current URL to the same
    // base.
    class remote_url_input_handler : public repository_path_input_handler {
    public:
        remote_url_input_handler() : repository_path_input_handler({}) {}
        std::string name() const override { return "url"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    };

    const char* name() const override { return "add_remote"; }
    const char* caption(const value& args, inline_buffer* buffer) const override;
    using command::run;
    // Declaring run here would hide the base's other overloads of that name; the using-declaration
    // above keeps them callable on this class.
    void run(const value& args) override;
    std::unique_ptr<command_input_handler> input(const value& args) override;
};

// "delete_remote": removes a remote, after a confirmation unless "prompt" is false.
class delete_remote_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    // Also handed to ask_for_missing_arguments by run, so it identifies the command there too.
    const char* name() const override { return "delete_remote"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    // Takes the context because "remote" may be given through context variables;
    // caption_in_context and input_in_context look it up the same way, so all three agree on which
    // remote is meant.
    void run(const value& args, const context_variable_map& context) override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "rename_remote": gives a remote a new name.
class rename_remote_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    // The remote picker with one addition: its next_input leads on to the new name. The plain
    // select_remote_input_handler is enough for delete_remote, which needs no second answer.
    class rename_remote_input_handler : public select_remote_input_handler {
    public:
        explicit rename_remote_input_handler(std::optional<command_reads> page)
            : select_remote_input_handler(refs_of(page), "remote", 1) {}
        next_step next_input(const value& args) override;
    };

    // A separate type from the step of the same name in add_remote_command: it answers "new_name"
    // instead of "name", has its own caption and holds no compiled pattern.
    class remote_name_input_handler : public command_input_handler {
    public:
        std::string name() const override { return "new_name"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        bool is_valid(const value& entry) override;
    };

    const char* name() const override { return "rename_remote"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    // Overrides the form without context, so the remote picker comes first whatever the arguments
    // hold.
    std::unique_ptr<command_input_handler> input(const value& args) override;
};
