// Checking out, creating, renaming and deleting branches, with the questions that protect a revert
// under way and unmerged work.
#pragma once

#include "corvane/commands/set/repository_command.h"
#include "corvane/commands/steps/name_steps.h"
#include "corvane/commands/steps/ref_steps.h"
#include "corvane/operations/commands/git_command.h"
#include "ui/controls/commands/input_command.h"

#include <string>

class browse_mode_state;
struct browse_refs_state;
struct browse_repository_state;

// The parts of the page the unmerged question reads.
struct branch_merge_reads {
    const browse_repository_state& repository; // HEAD
    const browse_refs_state& refs;             // the branches' commits
    const browse_mode_state& mode;             // the graph and its remembered reachability
};

// Whether deleting the branch would lose commits: a local branch with an upstream when it is ahead
// of it; otherwise when HEAD's history does not contain the branch's commit. A walk that meets a
// commit not loaded yet answers false.
bool branch_not_fully_merged(const ostrel::owning_parsed_ref& ref, const branch_merge_reads& page);

// Posts the record, first asking while a revert is under way (which the checkout or the new
// branch would abort).
void post_with_revert_check(const browse_page_post& post, const browse_repository_state& page, bool checkout,
                            git_command record);

// "checkout_branch": checks out a branch, tag or remote branch, or creates a local branch there.
class checkout_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    class checkout_input_handler : public select_ref_input_handler {
    public:
        using select_ref_input_handler::select_ref_input_handler;
        next_step next_input_in_context(const value& args, const context_variable_map& context) override;
    };

    class checkout_options_input_handler : public command_input_handler {
    public:
        explicit checkout_options_input_handler(ostrel::ref_kind kind) : kind_(kind) {}
        std::string name() const override { return "create_branch"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        next_step next_input(const value& args) override;
        value item_value(int32_t index, const std::string& text) override;
        value initial_value(const value& args, const context_variable_map& context) override;

    private:
        ostrel::ref_kind kind_;
    };

    class new_local_branch_name_input_handler : public new_branch_name_input_handler {
    public:
        new_local_branch_name_input_handler(std::string default_name, std::string ref_short_name)
            : new_branch_name_input_handler(default_name), default_name_(std::move(default_name)),
              ref_short_name_(std::move(ref_short_name)) {}
        input_preview preview(const value& entry) override;

    private:
        std::string default_name_;
        std::string ref_short_name_;
    };

    const char* name() const override { return "checkout_branch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "checkout_local_branch": checks out the local branch a remote branch's name stands for.
class checkout_local_branch_command : public context_repository_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "checkout_local_branch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
};

// "create_branch": creates and checks out a local branch, from "from" or HEAD.
class create_branch_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "create_branch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "create_branch_from_remote_branch": a local branch from a remote branch, named as given.
class create_branch_from_remote_branch_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    class select_remote_branch_input_handler : public select_branch_input_handler {
    public:
        explicit select_remote_branch_input_handler(std::optional<command_reads> page);
        next_step next_input(const value& args) override;
    };

    const char* name() const override { return "create_branch_from_remote_branch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "delete_branch": deletes a local branch, or a remote branch here and on its remote.
class delete_branch_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "delete_branch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;

    // Posts the deletion as things stand when it runs: force only for unmerged work, and for a
    // remote branch also its deletion on the remote. Static: a late confirmation calls it after
    // the command may be gone.
    static void post_delete(const browse_page_post& post, command_reads page,
                            const ostrel::owning_parsed_ref& ref);
};

// "rename_branch": renames a local branch.
class rename_branch_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    class select_rename_branch_input_handler : public select_branch_input_handler {
    public:
        explicit select_rename_branch_input_handler(std::optional<command_reads> page);
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        next_step next_input(const value& args) override;
    };

    const char* name() const override { return "rename_branch"; }
    const char* caption_in_context(const value& args, const context_variable_map& context,
                                   inline_buffer* buffer) const override;
    void run(const value& args, const context_variable_map& context) override;
    bool is_visible(const value& args) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};
