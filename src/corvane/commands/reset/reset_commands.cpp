// The undo, redo and reset commands.
#include "corvane/commands/reset/reset_commands.h"

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/arguments/command_arguments.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// The branch a checkout message names on the side given: "checkout: moving from X to Y".
std::string checkout_side(const std::string& message, bool from_side) {
    static constexpr std::string_view from = "moving from ";
    static constexpr std::string_view to = " to ";
    const size_t begin = message.find(from);
    if (begin == std::string::npos)
        return {};
    const size_t start = begin + from.size();
    const size_t middle = message.find(to, start);
    if (middle == std::string::npos)
        return {};
    return from_side ? message.substr(start, middle - start) : message.substr(middle + to.size());
}

bool is_local_branch(const browse_refs_state& page, const std::string& name) {
    return std::any_of(page.local_branches.begin(), page.local_branches.end(),
                       [&](const page_ref& ref) { return ref.name == name; });
}

// A rebase, merge or pull brings in changes the user did not make in this work tree. Moving across
// one with a mixed reset would leave them behind there: the files it added untracked, its edits as
// changes of the user's own. A keep reset (mode 3) moves the work tree with the branch and keeps
// the user's own changes, refusing when they lie in files the move would touch.
bool brings_in_changes(const std::string& action) {
    for (std::string_view kind : {"rebase", "merge", "pull"})
        if (action.compare(0, kind.size(), kind) == 0)
            return true;
    return false;
}

} // namespace

std::string reflog_action_of(const std::string& message) {
    return message.substr(0, message.find(':'));
}

std::optional<git_command> reflog_move_command(const browse_refs_state& page, bool undo) {
    const std::vector<reflog_step>& steps = undo ? page.undo_entries : page.redo_entries;
    const std::vector<ostrel::reflog_entry>& log = page.head_reflog;
    if (steps.empty() || log.empty())
        return std::nullopt;
    const reflog_step step = steps.back();
    if (step.from >= log.size() || step.to >= log.size())
        return std::nullopt;
    const uint32_t state = undo ? step.from : step.to;
    const ostrel::reflog_entry& made = log[step.to];
    const std::string action = reflog_action_of(made.message);
    reset_to_reflog_payload payload{undo ? "undo" : "redo", static_cast<int32_t>(log.size() - 1 - state),
                                    brings_in_changes(action) ? reset_mode::keep : reset_mode::mixed,
                                    log[state].new_id, ""};
    if (action == "checkout") {
        // A reset here would carry the current branch onto the other branch's commit.
        const std::string branch = checkout_side(made.message, undo);
        payload.branch = is_local_branch(page, branch) ? branch : ostrel::to_hex(log[state].new_id);
    }
    return git_command{std::move(payload)};
}

namespace {

std::string undo_caption(const browse_refs_state& page, bool redo) {
    const std::vector<reflog_step>& steps = redo ? page.redo_entries : page.undo_entries;
    const char* word = redo ? "Redo" : "Undo";
    if (steps.empty() || page.head_reflog.empty() || steps.back().to >= page.head_reflog.size())
        return word;
    return std::string(word) + ": " + reflog_action_of(page.head_reflog[steps.back().to].message);
}

std::optional<browse_page_message> undo_message(const browse_refs_state& page, bool redo) {
    if (std::optional<git_command> record = reflog_move_command(page, !redo))
        return browse_messages::run_git_command{std::move(*record)};
    return std::nullopt;
}

// clang-format off
constexpr page_command_row undo_rows[] = {
    {.name = "git_undo",
     .make = [](const page_command_call& call) { return undo_message(call.page, false); },
     .enabled = [](const page_command_call& call) { return reflog_move_command(call.page, true).has_value(); },
     .caption = [](const page_command_call& call) { return undo_caption(call.page, false); }},
    {.name = "git_redo",
     .make = [](const page_command_call& call) { return undo_message(call.page, true); },
     .enabled = [](const page_command_call& call) { return reflog_move_command(call.page, false).has_value(); },
     .caption = [](const page_command_call& call) { return undo_caption(call.page, true); }},
};
// clang-format on

} // namespace

std::span<const page_command_row> undo_command_rows() {
    return undo_rows;
}

void reset_command::run(const value& args, const context_variable_map& context) {
    // The texts the command's "mode" argument names.
    static constexpr std::pair<std::string_view, reset_mode> modes[] = {
        {"soft", reset_mode::soft}, {"mixed", reset_mode::mixed}, {"hard", reset_mode::hard}};
    const std::string mode_text = plain_text(args, "mode");
    const auto found = std::find_if(std::begin(modes), std::end(modes),
                                    [&](const auto& named) { return named.first == mode_text; });
    if (found == std::end(modes))
        return;
    const reset_mode mode = found->second;
    git_command record{reset_payload{expanded_id(args, context, "commit"), mode}};
    if (mode == reset_mode::hard && read_bool(args, "prompt", true)) {
        post(browse_messages::confirm_git_command{
            "This will do a hard reset, discarding any local changes and any commits not referenced by "
            "another branch.\n\nAre you sure you want to continue?",
            "Confirm Hard Reset", "Hard Reset", std::move(record)});
        return;
    }
    post(browse_messages::run_git_command{std::move(record)});
}

bool reset_command::is_enabled_in_context(const value& args, const context_variable_map& context) const {
    std::string commit;
    return find_expanded_string(args, context, "commit", commit);
}
