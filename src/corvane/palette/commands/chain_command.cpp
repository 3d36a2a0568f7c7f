// The "chain" command: reading its elements, and running or testing them in order.
#include "corvane/palette/commands/chain_command.h"

#include "core/base/log.h"
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "corvane/palette/commands/enabled_command_finder.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"

#include <string>

namespace {

// Treats a list of commands under the "commands" argument as one command. Running and both state
// queries take the same path: chain_elements finds the array, read_chain_element splits an element
// into name and arguments, and the process's finder resolves it for the context and the owner's
// window. Malformed elements are logged and skipped, while one that cannot be resolved ends the
// run.
const value::array* chain_elements(const value& args) {
    if (!args.is_object())
        return nullptr;
    const auto found = args.members().find("commands");
    if (found == args.members().end() || !found->second.is_array())
        return nullptr;
    return &found->second.elements();
}

// One element's command name and arguments; false (after logging it) for a malformed element.
bool read_chain_element(const value& element, std::string& name, value& args) {
    // Reset first because callers reuse one value for all elements; otherwise an element without
    // arguments would inherit those of the one before.
    args = value::make_object();
    if (element.is_object()) {
        const auto command = element.members().find("command");
        if (command != element.members().end() && command->second.is_string()) {
            name = command->second.string_value();
            const auto given = element.members().find("args");
            if (given != element.members().end())
                args = given->second;
            return true;
        }
    } else if (element.is_array() && !element.elements().empty() && element.elements()[0].is_string()) {
        name = element.elements()[0].string_value();
        // Only a pair supplies arguments: ["x", {"a": 1}] passes the object, while ["x"] or an
        // array of three runs x with an empty object.
        if (element.elements().size() == 2)
            args = element.elements()[1];
        return true;
    }
    log_stream stream;
    stream << "Skipping invalid command: ";
    element.write_text(stream.stream());
    return false;
}

px_window_t* native_of(const control* owner) {
    ::window* w = owner ? owner->window() : nullptr;
    // Null too when there is no owner or the owner is in no window.
    return w ? w->native_window() : nullptr;
}

} // namespace

const char* chain_command::caption(const value& args, inline_buffer* buffer) const {
    const value::array* elements = chain_elements(args);
    // Counts the raw elements, malformed ones included. The text is appended to the buffer, and
    // the returned pointer lives only as long as the buffer does.
    buffer->append_format("Run %zu commands", elements ? elements->size() : size_t{0});
    return buffer->c_str();
}

void chain_command::run(const value& args, const context_variable_map& context) {
    const value::array* elements = chain_elements(args);
    enabled_command_finder* finder = process_command_finder();
    if (!elements || !finder)
        return;
    // The commands may change the arguments' owner (a re-render), so the list is copied first.
    const value::array steps = *elements;
    std::string name;
    value step_args;
    for (const value& element : steps) {
        if (!read_chain_element(element, name, step_args))
            continue;
        // Looked up just before it runs, so the effects of earlier steps decide whether it is
        // enabled. A failed lookup stops the chain, and the steps already run are not undone.
        command* found = finder->find_enabled_command(substring(name), step_args, context, native_of(owner_));
        if (!found)
            return;
        found->run(step_args, context);
    }
}

bool chain_command::is_enabled_in_context(const value& args, const context_variable_map& context) const {
    const value::array* elements = chain_elements(args);
    enabled_command_finder* finder = process_command_finder();
    if (!elements || !finder)
        return true;
    std::string name;
    value step_args;
    for (const value& element : *elements) {
        if (!read_chain_element(element, name, step_args))
            continue;
        // Every step is tested against the present state, before any has run, so one that an
        // earlier step would enable counts as disabled.
        if (!finder->find_enabled_command(substring(name), step_args, context, native_of(owner_)))
            return false;
    }
    return true;
}

bool chain_command::is_visible_in_context(const value& args, const context_variable_map& context) const {
    const value::array* elements = chain_elements(args);
    enabled_command_finder* finder = process_command_finder();
    if (!elements || !finder)
        return true;
    std::string name;
    value step_args;
    bool visible = true;
    // Every element is walked, so that each malformed one is reported.
    for (const value& element : *elements) {
        if (!read_chain_element(element, name, step_args))
            continue;
        command* found = finder->find_enabled_command(substring(name), step_args, context, native_of(owner_));
        // A command the finder does not return hides the chain as well; an empty list leaves it
        // visible.
        if (!found || !found->is_visible_in_context(step_args, context))
            visible = false;
    }
    return visible;
}
