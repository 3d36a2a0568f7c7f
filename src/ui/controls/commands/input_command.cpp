// Defaults of the input interface.
#include "ui/controls/commands/input_command.h"

// By default a command offers no input step, and the in-context form defers to the plain one.
std::unique_ptr<command_input_handler> input_command::input(const value&) {
    return nullptr;
}

std::unique_ptr<command_input_handler> input_command::input_in_context(const value& args,
                                                                       const context_variable_map&) {
    return input(args);
}

// Gives null for null or another kind of command.
input_command* as_input_command(command* c) {
    return dynamic_cast<input_command*>(c);
}
