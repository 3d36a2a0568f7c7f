// The submodule commands: add one, open one in its own tab, update (and initialise) and sync.
#pragma once

#include "corvane/commands/browse_page/page_commands.h"
#include "corvane/commands/set/repository_command.h"
#include "corvane/commands/steps/name_steps.h"
#include "ostrel/repository/repository_records.h"
#include "ui/controls/commands/input_command.h"

#include <string>
#include <vector>

// "add_submodule": git submodule add [--name NAME] -- URL.
class add_submodule_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    // First step of adding a submodule. Its next_input leads to the name step, so the two steps
    // run in a row without input_in_context being needed for the second.
    class submodule_repository_path_input_handler : public repository_path_input_handler {
    public:
        submodule_repository_path_input_handler() : repository_path_input_handler({}) {}
        next_step next_input(const value& args) override;
        input_preview preview(const value& entry) override;
    };

    // Pre-filled with the last component of the URL.
    class submodule_name_input_handler : public command_input_handler {
    public:
        // The URL step, run and input_in_context all look up this same key. Renaming it in one
        // place would make the name step come up again or its answer go unread.
        std::string name() const override { return "submodule_name"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        input_preview preview(const value& entry) override;
        // Refuses an empty entry, so clearing the offered text does not count as an answer.
        bool is_valid(const value& entry) override;
    };

    const char* name() const override { return "add_submodule"; }
    void run(const value& args, const context_variable_map& context) override;
    // Gives the first step whose argument is absent, or null when nothing is left to ask.
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "open_submodule": the page opens the submodule at "submodule_path" in a tab.
class open_submodule_command : public context_repository_command, public input_command {
public:
    using context_repository_command::context_repository_command;

    // The submodules by name; the value stored is the chosen one's path.
    class select_submodule_input_handler : public command_input_handler {
    public:
        // Takes the list by value and moves it in, so the step does not depend on the lifetime of
        // the caller's list.
        explicit select_submodule_input_handler(std::vector<ostrel::submodule_state> submodules)
            : submodules_(std::move(submodules)) {}
        // Must stay the key that run and input_in_context read, since item_value's path is meant
        // for them.
        std::string name() const override { return "submodule_path"; }
        int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
        value item_value(int32_t index, const std::string& text) override;

    private:
        // Shared by items and item_value: row n stands for submodules_[n]. It is set once in the
        // constructor and not changed afterwards, which keeps that link valid.
        std::vector<ostrel::submodule_state> submodules_;
    };

    const char* name() const override { return "open_submodule"; }
    void run(const value& args, const context_variable_map& context) override;
    // The empty context makes no difference, because the check looks at neither the arguments nor
    // the context.
    bool is_enabled(const value& args) const override { return is_enabled_in_context(args, {}); }
    bool is_enabled_in_context(const value& args, const context_variable_map& context) const override;
    std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                            const context_variable_map& context) override;
};

// "update_submodule": git submodule update [--init] (--recursive | -- PATH).
class update_submodule_command : public context_repository_command {
public:
    using context_repository_command::context_repository_command;

    const char* name() const override { return "update_submodule"; }
    // This command has no palette steps to fall back on, so it returns without posting when it has
    // neither a path nor the recursive flag.
    void run(const value& args, const context_variable_map& context) override;
    // Passes an empty context, so a "submodule_path" that relies on a context variable can be
    // resolved through is_visible_in_context but not from here.
    bool is_visible(const value& args) const override { return is_visible_in_context(args, {}); }
    // Without "initialize" the base class decides. With it, the command is shown only where there
    // is something left to load.
    bool is_visible_in_context(const value& args, const context_variable_map& context) const override;
};

// "sync_submodule": git submodule sync (--recursive | -- PATH).
std::span<const page_command_row> sync_submodule_command_rows();
