// A palette step that collects flags into the "options" array, one picker per flag, until the user
// chooses an action item or no flag is left.
#pragma once

#include "ui/controls/commands/command_input_handler.h"

#include <string>
#include <vector>

// One flag of a command: its text ("--keep-index"), what it does, and the flags it cannot be
// combined with.
struct command_flag {
    std::string flag;
    std::string description;
    std::vector<std::string> excludes;
};

class command_builder_input_handler : public command_input_handler {
public:
    explicit command_builder_input_handler(int32_t picker = 0) : picker_(picker) {}

    std::string name() const override { return "options"; }
    // Appends the value to "options", making the array first when it is missing.
    void store(value& args, value entry) override;
    // "Choose flags": the action items first, then every flag still available, as the flag, a tab
    // and its description; the first row preselected.
    int32_t items(const value& args, const context_variable_map& context, input_items& out) override;
    // No flag chosen: after_flags(null). A flag chosen with more left: the next picker. Otherwise
    // after_flags with the last value.
    next_step next_input(const value& args) override;
    // An action item's index as an integer, a flag row's text as a string.
    value item_value(int32_t index, const std::string& text) override;
    value initial_value(const value& args, const context_variable_map& context) override;
    // An integer shows its action item's text, a string the flag it names, anything else nothing.
    std::string display_text(const value& entry, const std::string& text) override;

    virtual std::vector<command_flag> flags() const = 0;
    virtual std::unique_ptr<command_input_handler> next_picker(int32_t picker) = 0;
    // The step after the flags, or none; `last` is the last element of "options" or null.
    virtual std::unique_ptr<command_input_handler> after_flags(const value& args, const value& last);
    virtual void add_action_items(const value& /*args*/, std::vector<input_item>& /*items*/) {}
    virtual std::string action_item_text(int32_t /*index*/) { return {}; }

    int32_t picker() const { return picker_; }

    // Whether the flag is neither chosen already nor excluded by a chosen one.
    static bool is_available(const command_flag& flag, const value& args);

private:
    int32_t picker_ = 0;
    int32_t action_count_ = 0;
};
