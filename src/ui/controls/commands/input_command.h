// The second interface of a command that can ask the command palette for its missing arguments,
// one step at a time. A command without it is run directly.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/commands/command.h"
#include "ui/controls/commands/command_input_handler.h"

class input_command {
public:
    virtual ~input_command() = default;
    // What the palette shows while it collects the arguments; empty: the palette's own text.
    virtual std::string input_caption() const { return {}; }
    // The first step still missing from args, or none when they are complete.
    virtual std::unique_ptr<command_input_handler> input(const value& args);
    virtual std::unique_ptr<command_input_handler> input_in_context(const value& args,
                                                                    const context_variable_map& context);
};

// The input side of a command, or none.
input_command* as_input_command(command* c);
