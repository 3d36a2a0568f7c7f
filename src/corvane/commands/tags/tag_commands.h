// Creating, deleting and pushing tags, with the palette steps for a new tag's name and message.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "corvane/commands/steps/ref_steps.h"
#include "ui/controls/commands/input_command.h"

#include <string>

// Whether a typed tag name is acceptable: not empty, no blank, not starting with "-" or "..".
bool is_valid_tag_name(const std::string& name);

// "create_tag": a tag at "commit", else the first selected history commit, else HEAD; annotated
// when it has a message or the repository asks for signed tags.
class create_tag_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    class tag_name_input_handler : public command_input_handler {
    public:
        explicit tag_name_input_handler(std::string target) : target_(std::move(target)) {}
        std::string name() const override { return "name"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        next_step next_input(const value& args) override;
        input_preview preview(const value& entry) override;
        bool is_valid(const value& entry) override;

    private:
        std::string target_;
    };

    class tag_message_input_handler : public command_input_handler {
    public:
        explicit tag_message_input_handler(std::string target) : target_(std::move(target)) {}
        std::string name() const override { return "message"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        input_preview preview(const value& entry) override;
        bool is_valid(const value& entry) override;

    private:
        std::string target_;
    };

    const char* name() const override { return "create_tag"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;

    // The commit the tag goes to, as HTML: "HEAD commit " or "commit " and the emphasised summary
    // (or the id); the expanded "commit" text when the commit is not in the graph.
    std::string target_description(const value& args, const context_variable_map& context) const;
};

// "delete_tag": asks, then deletes the tag "ref".
class delete_tag_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "delete_tag"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// The tag step of the remote tag commands: a remote step follows unless "remote" is given.
class tag_then_remote_input_handler : public select_tag_input_handler {
public:
    explicit tag_then_remote_input_handler(std::optional<command_reads> page)
        : select_tag_input_handler(page, "ref"), page_(page) {}
    next_step next_input(const value& args) override;

private:
    std::optional<command_reads> page_;
};

// "delete_tag_on_remote": asks, then deletes the tag "ref" on "remote".
class delete_tag_on_remote_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    using delete_remote_tag_input_handler = tag_then_remote_input_handler;

    const char* name() const override { return "delete_tag_on_remote"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "push_tag": pushes the tag "ref" to "remote" by its full name.
class push_tag_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    using push_select_tag_input_handler = tag_then_remote_input_handler;

    const char* name() const override { return "push_tag"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_enabled(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// The first step of a command on a tag and a remote: the tag step unless "ref" is given, then the
// remote step unless "remote" is a text.
std::unique_ptr<command_input_handler> tag_and_remote_steps(std::optional<command_reads> page,
                                                            const value& args,
                                                            const context_variable_map& context);
