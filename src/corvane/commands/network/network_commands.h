// Fetch, pull and push: the network commands, with the palette steps that pick a mode, a remote
// and the branch to push, and the push target resolved from HEAD and the configuration.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "corvane/commands/steps/ref_steps.h"
#include "corvane/operations/commands/fetch_mode.h"
#include "ui/controls/commands/input_command.h"

#include <optional>
#include <string>

struct browse_location_state;
struct browse_refs_state;

// Where a push goes: the short branch name and the remote, each empty while unresolved, and
// whether the user is to be asked.
struct push_target {
    std::string branch;
    std::string remote;
    bool prompt = false;
};

// The target the way git's own push picks it: the branch's "pushremote", then
// "remote.pushdefault", then (unless asked to prompt) the branch's remote, then the only remote.
push_target resolve_push_target(command_reads page, const value& args, const context_variable_map& context);

// The fetch or pull mode a mode text names; none for a text that is no such mode, and for a pull
// mode unless allowed.
std::optional<fetch_mode> fetch_mode_of_text(const std::string& mode, bool allow_pull);

// The remote list of fetch and pull, with the only remote entered on the user's behalf.
class fetch_remote_input_handler : public command_input_handler {
public:
    explicit fetch_remote_input_handler(const browse_refs_state* page) : page_(page) {}

    std::string name() const override { return "remote"; }
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    value initial_value(const value& args, const context_variable_map& context) override;

private:
    const browse_refs_state* page_;
};

// "fetch": fetches from one remote or all of them, with tags or pruning.
class fetch_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    class fetch_mode_input_handler : public command_input_handler {
    public:
        explicit fetch_mode_input_handler(const browse_refs_state* page) : page_(page) {}
        std::string name() const override { return "mode"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        next_step next_input(const value& args) override;

    private:
        const browse_refs_state* page_;
    };

    const char* name() const override { return "fetch"; }
    const char* caption(const value& args, inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input(const value& args) override;
};

// "pull": pulls (merging, fast-forward only or rebasing) or fetches.
class pull_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    class pull_mode_input_handler : public command_input_handler {
    public:
        explicit pull_mode_input_handler(const browse_refs_state* page) : page_(page) {}
        std::string name() const override { return "mode"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        next_step next_input(const value& args) override;

    private:
        const browse_refs_state* page_;
    };

    const char* name() const override { return "pull"; }
    const char* caption(const value& args, inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input(const value& args) override;
};

// "push": pushes a local branch to a remote in one of the push modes.
class push_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    // The local branch to push, HEAD's branch entered on the user's behalf; stores its short name.
    class push_branch_input_handler : public select_branch_input_handler {
    public:
        explicit push_branch_input_handler(std::optional<command_reads> page);
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        next_step next_input(const value& args) override;
        value item_value(int32_t index, const std::string& text) override;
        value initial_value(const value& args, const context_variable_map& context) override;
    };

    class push_remote_input_handler : public command_input_handler {
    public:
        push_remote_input_handler(std::string branch, std::optional<command_reads> page)
            : branch_(std::move(branch)), page_(page) {}
        std::string name() const override { return "remote"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        next_step next_input(const value& args) override;
        std::string display_text(const value& entry, const std::string& text) override;
        value initial_value(const value& args, const context_variable_map& context) override;

    private:
        std::string branch_;
        std::optional<command_reads> page_;
    };

    class push_mode_input_handler : public command_input_handler {
    public:
        push_mode_input_handler(std::string branch, std::string remote, const browse_location_state* page)
            : branch_(std::move(branch)), remote_(std::move(remote)), page_(page) {}
        std::string name() const override { return "mode"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;

    private:
        std::string branch_;
        std::string remote_;
        const browse_location_state* page_;
    };

    const char* name() const override { return "push"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};
