// Opening the palette on a command whose arguments are incomplete.
#include "corvane/commands/browse_page/missing_arguments.h"

#include "ui/controls/commands/command_input_handler.h"
#include "ui/controls/commands/input_command.h"

// Builds the command's first input step and lists its rows as a trial, then posts the palette
// message unless that trial shows there is nothing to enter.
bool ask_for_missing_arguments(const browse_page_post& post, input_command& input, const char* name,
                               const value& args, const context_variable_map& context) {
    const std::unique_ptr<command_input_handler> step = input.input_in_context(args, context);
    if (!step)
        return false;
    input_items shown;
    // A result other than 1 opens the palette even without rows.
    if (step->items(args, context, shown) == 1 && shown.items.empty())
        return false;
    post(
        browse_messages::show_command_palette{name, args.is_object() ? args : value::make_object(), context});
    return true;
}
