// The page commands: bound commands whose callbacks post one message.
#include "corvane/commands/page/page_commands.h"

#include "corvane/browse/page/browse_page.h"
#include "corvane/commands/page/merge_tool_guard.h"
#include "ui/controls/commands/bound_command.h"

#include <utility>

namespace {

namespace m = browse_messages;

using message_maker = browse_page_message (*)(const browse_page& page);

// One row of the command table. The maker is a plain function pointer, which lets the table be
// constexpr but means that a lambda used in it cannot capture anything; what it needs must come
// from the page it is passed.
struct page_command_entry {
    const char* name;
    message_maker make;
    // Posted through the merge tool's guard.
    bool guarded = false;
    // Made as a command that receives the arguments (which it does not read).
    bool with_args = false;
};

// Maker for messages that carry no data: it ignores the page and returns a default-built record.
template <class record>
browse_page_message plain(const browse_page&) {
    return record{};
}

// clang-format off
constexpr page_command_entry entries[] = {
    {"toggle_side_bar", plain<m::toggle_side_bar>},
    {"edit_commit", [](const browse_page& page) -> browse_page_message {
         // The selected commit is read when the command runs, not when it is created, so the
         // message follows the selection. The save and cancel entries work the same way.
         return m::edit_commit_message{{}, page.selected_commit()};
     }},
    {"save_commit_message", [](const browse_page& page) -> browse_page_message {
         return m::save_commit_message{page.selected_commit()};
     }},
    {"cancel_edit_commit_message", [](const browse_page& page) -> browse_page_message {
         return m::cancel_edit_commit_message{page.selected_commit()};
     }},
    {"show_git_command_history", plain<m::show_git_command_history>},
    {"hide_overlay", plain<m::hide_overlay>},
    {"hide_command_status", plain<m::hide_command_status>},
    {"toggle_diverged_banner", plain<m::toggle_diverged_banner>},
    {"show_commit_message_history", plain<m::show_commit_message_history>},
    {"toggle_search", plain<m::toggle_search>, true},
    {"exit_blame", plain<m::exit_blame>},
    {"exit_tree_mode", plain<m::exit_tree_mode>},
    {"navigate_forward", plain<m::navigate_forward>, true},
    {"navigate_back", plain<m::navigate_back>, true},
    {"navigate_to_commit_dialog", plain<m::navigate_to_commit_dialog>, true},
    {"navigate_to_commit_message", plain<m::navigate_to_commit_dialog>, true},
    {"navigate_to_head", plain<m::navigate_to_head>, true},
    {"navigate_to_parent", plain<m::navigate_to_parent>, true},
    {"navigate_to_child", plain<m::navigate_to_child>, true},
    {"collapse_merge", plain<m::collapse_merge>, false, true},
    {"expand_merge", plain<m::expand_merge>, false, true},
    {"edit_git_user", [](const browse_page&) -> browse_page_message { return m::edit_git_user{false}; }},
    {"stage_all", [](const browse_page&) -> browse_page_message {
         return m::run_git_command{{stage_all_payload{false}}};
     }},
    {"refresh", plain<m::rescan>},
    {"toggle_image_diff_style", plain<m::toggle_image_diff_style>},
};
// clang-format on

} // namespace

// Searches the table by name and wraps the matching row in a command. The command keeps the raw
// page pointer, so the page must outlive it, while post is held as a copy.
std::unique_ptr<command> make_page_command(std::string_view name, const browse_page* page,
                                           const browse_page_post& post) {
    for (const page_command_entry& entry : entries) {
        if (name != entry.name)
            continue;
        auto send = [page, post, make = entry.make, guarded = entry.guarded] {
            // The message is made before the guard is consulted, so it carries the page's state
            // from the moment the command was run.
            browse_page_message message = make(*page);
            if (guarded)
                confirm_leave_merge_tool(*page, post, std::move(message));
            else
                post(std::move(message));
        };
        // "collapse_merge" and "expand_merge" take this branch. The wrapper accepts the arguments
        // and drops them, so both kinds of command share one send.
        if (entry.with_args)
            return std::make_unique<bound_command_with_args>(entry.name, [send](const value&) { send(); });
        // Passes entry.name instead of the parameter: it points to a string literal, which lasts
        // for the whole program, while the caller's view may not.
        return std::make_unique<bound_command>(entry.name, std::move(send));
    }
    return nullptr;
}
