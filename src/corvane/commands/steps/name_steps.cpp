// The remote, URL and branch name steps.
#include "corvane/commands/steps/name_steps.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"

// Supplies the palette steps for a remote, a repository URL and branch names. The remote step
// lists the page's remotes and marks one of them; the others add no rows, offer a starting text
// and check the entry through is_non_empty_text. Where a step has an initial_value, it returns an
// answer already known from the arguments or the page, and null when there is none.
int32_t select_remote_input_handler::items(const value& args, const context_variable_map& context,
                                           input_items& out) {
    out.caption = "Remote";
    std::string wanted;
    const bool asked = find_expanded_string(args, context, name_, wanted);
    const std::vector<std::string>& remotes = page_->remotes;
    for (const std::string& remote : remotes) {
        if (remotes.size() == 1 || (asked && remote == wanted)) {
            // Read before the push, so the size is the index of the row about to be added: 1 for
            // the second remote.
            out.selected = static_cast<int32_t>(out.items.size());
            out.text = remote;
        }
        out.items.push_back({remote, {}});
    }
    return 1;
}

std::string select_remote_input_handler::display_text(const value&, const std::string& text) {
    return text;
}

value select_remote_input_handler::initial_value(const value& args, const context_variable_map& context) {
    if (offer_ == 0)
        return value();
    // A sole remote wins over the one the arguments name. With several, the wanted name is
    // returned as written, listed or not.
    if (page_->remotes.size() == 1)
        return value(page_->remotes.front());
    std::string wanted;
    if (find_expanded_string(args, context, name_, wanted))
        return value(wanted);
    return value();
}

int32_t repository_path_input_handler::items(const value&, const context_variable_map&, input_items& out) {
    out.text = default_text_;
    out.caption = "Repository URL";
    return 0;
}

bool repository_path_input_handler::is_valid(const value& entry) {
    return is_non_empty_text(entry);
}

int32_t new_branch_name_input_handler::items(const value&, const context_variable_map&, input_items& out) {
    out.caption = "New Branch Name";
    out.text = default_name_;
    return 0;
}

input_preview new_branch_name_input_handler::preview(const value& entry) {
    if (!entry.is_string())
        return {};
    return {"Rename " + default_name_ + " to " + entry.string_value(), true};
}

bool new_branch_name_input_handler::is_valid(const value& entry) {
    return is_non_empty_text(entry);
}

value new_branch_name_input_handler::initial_value(const value& args, const context_variable_map&) {
    const std::string* given = find_plain_string(args, "new_name");
    // An empty "new_name" counts as not given.
    return given && !given->empty() ? value(*given) : value();
}

int32_t branch_name_input_handler::items(const value&, const context_variable_map&, input_items& out) {
    out.caption = "Branch Name";
    out.text = prefix_;
    // For the prefix "feature/" the caret lands at 8, counted in bytes; otherwise out.caret is
    // left untouched.
    if (keep_caret_ == 0)
        out.caret = static_cast<uint32_t>(prefix_.size());
    return 0;
}

bool branch_name_input_handler::is_valid(const value& entry) {
    return is_non_empty_text(entry);
}
