// The flag picker step.
#include "ui/controls/commands/command_builder_input_handler.h"

#include <algorithm>
#include <utility>

namespace {

// Runs a chain of flag pickers that share one state, the "options" array in the arguments. For
// each picker, items lists the action rows and then the flags still available, item_value turns
// the chosen row into an integer or a flag, store appends it, and next_input reads the last
// element to decide what follows. The order matters: item_value depends on the action row count
// that items recorded on the same handler.
const value* options_of(const value& args) {
    if (!args.is_object())
        return nullptr;
    const auto found = args.members().find("options");
    return found == args.members().end() || !found->second.is_array() ? nullptr : &found->second;
}

bool holds_string(const value* options, const std::string& text) {
    if (!options)
        return false;
    return std::any_of(options->elements().begin(), options->elements().end(),
                       [&](const value& v) { return v.is_string() && v.string_value() == text; });
}

} // namespace

// Only the candidate's own excludes are read. If A lists B but B does not list A, choosing B hides
// A, while choosing A still leaves B on offer; a mutual exclusion has to be listed on both flags.
bool command_builder_input_handler::is_available(const command_flag& flag, const value& args) {
    const value* options = options_of(args);
    if (holds_string(options, flag.flag))
        return false;
    return std::none_of(flag.excludes.begin(), flag.excludes.end(),
                        [&](const std::string& other) { return holds_string(options, other); });
}

void command_builder_input_handler::store(value& args, value entry) {
    if (!args.is_object())
        args = value::make_object();
    value& options = args.members()["options"];
    if (!options.is_array())
        options = value::make_array();
    options.elements().push_back(std::move(entry));
}

int32_t command_builder_input_handler::items(const value& args, const context_variable_map&,
                                             input_items& out) {
    out.selected = 0;
    out.caption = "Choose flags";
    // Counting from the size before the call keeps rows already in out.items out of the action
    // count.
    const size_t before = out.items.size();
    add_action_items(args, out.items);
    action_count_ = static_cast<int32_t>(out.items.size() - before);
    for (const command_flag& flag : flags())
        if (is_available(flag, args))
            out.items.push_back({flag.flag + "\t" + flag.description, {}});
    return 1;
}

next_step command_builder_input_handler::next_input(const value& args) {
    const value* options = options_of(args);
    if (!options || options->elements().empty())
        return next_step::to(after_flags(args, value()));
    const value& last = options->elements().back();
    // Action items are stored as integers, so choosing one ends the picking even while flags
    // remain. A string is a flag, and asks for another picker only if some flag is still
    // available.
    if (last.is_string()) {
        const std::vector<command_flag> all = flags();
        const bool more = std::any_of(all.begin(), all.end(),
                                      [&](const command_flag& flag) { return is_available(flag, args); });
        if (more)
            return next_step::to(next_picker(picker_ + 1));
    }
    return next_step::to(after_flags(args, last));
}

value command_builder_input_handler::item_value(int32_t index, const std::string& text) {
    // Action rows come first, so with two of them indexes 0 and 1 are stored as integers, and row
    // 2, "--all<tab>Everything", is stored as "--all". Text without a tab is kept whole.
    if (index < action_count_)
        return value(index);
    // A flag row reads "flag<tab>description": the flag is what is stored.
    return value(text.substr(0, text.find('\t')));
}

value command_builder_input_handler::initial_value(const value&, const context_variable_map&) {
    return value();
}

std::string command_builder_input_handler::display_text(const value& entry, const std::string&) {
    if (entry.is_integer())
        return action_item_text(static_cast<int32_t>(entry.integer_value()));
    // The search runs over the unfiltered flags, because a flag already in "options" no longer
    // counts as available.
    if (entry.is_string())
        for (const command_flag& flag : flags())
            if (flag.flag == entry.string_value())
                return flag.flag;
    return {};
}

// A null step here makes next_step::to equal to done(), so the arguments are complete.
std::unique_ptr<command_input_handler> command_builder_input_handler::after_flags(const value&,
                                                                                  const value&) {
    return nullptr;
}
