/*
 * Collects the focus chain's context variables, then sends the named command along that chain and
 * reports whether a control took it.
 */
#include "ui/window/impl/focus_command.h"

#include "ui/controls/tree/control_message.h"
#include "ui/controls/tree/dispatch.h"

bool run_command_on_focus_chain(control& root, substring name, const value& args) {
    const context_variable_map context = context_of_focus_chain(root);
    control_message message;
    message.name = name;
    // Arguments and context are borrowed, so both must outlive the dispatch.
    message.arguments = &args;
    message.context = &context;
    return dispatch_focus_message(message_kind::run_command, message, root) != nullptr;
}
