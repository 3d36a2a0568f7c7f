// Palette steps that pick a remote or take a typed URL or branch name.
#pragma once

#include "ui/controls/commands/command_input_handler.h"

#include <cstdint>
#include <string>

struct browse_refs_state;

// The page's remotes. The only remote, or the one the argument under the step's name asks for, is
// preselected; with `offer` it is also entered on the user's behalf.
class select_remote_input_handler : public command_input_handler {
public:
    select_remote_input_handler(const browse_refs_state* page, std::string name, int32_t offer)
        : page_(page), name_(std::move(name)), offer_(offer) {}

    std::string name() const override { return name_; }
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    std::string display_text(const value& entry, const std::string& text) override;
    value initial_value(const value& args, const context_variable_map& context) override;

private:
    const browse_refs_state* page_;
    std::string name_;
    int32_t offer_ = 0;
};

// A repository URL or path, stored as "repository_path".
class repository_path_input_handler : public command_input_handler {
public:
    explicit repository_path_input_handler(std::string default_text)
        : default_text_(std::move(default_text)) {}

    std::string name() const override { return "repository_path"; }
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    bool is_valid(const value& entry) override;

private:
    std::string default_text_;
};

// The new name of a branch being renamed, stored as "new_name".
class new_branch_name_input_handler : public command_input_handler {
public:
    explicit new_branch_name_input_handler(std::string default_name)
        : default_name_(std::move(default_name)) {}

    std::string name() const override { return "new_name"; }
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    input_preview preview(const value& entry) override;
    bool is_valid(const value& entry) override;
    value initial_value(const value& args, const context_variable_map& context) override;

private:
    std::string default_name_;
};

// A branch name typed after a prefix, stored as "name". Unless `keep_caret`, the caret starts
// after the prefix.
class branch_name_input_handler : public command_input_handler {
public:
    branch_name_input_handler(std::string prefix, int32_t keep_caret)
        : prefix_(std::move(prefix)), keep_caret_(keep_caret) {}

    std::string name() const override { return "name"; }
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    bool is_valid(const value& entry) override;

private:
    std::string prefix_;
    int32_t keep_caret_ = 0;
};
