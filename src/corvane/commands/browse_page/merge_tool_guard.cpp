// Leaving the merge tool only after the user agreed to lose its unsaved changes.
#include "corvane/commands/browse_page/merge_tool_guard.h"

#include "corvane/browse/model/browse_page.h"

#include <memory>
#include <utility>

void confirm_leave_merge_tool(const browse_mode_state& page, const browse_page_post& post,
                              browse_page_message message) {
    if (page.mode != ui_mode::merge) {
        post(std::move(message));
        return;
    }
    // The dialog's answer may come after the command is gone: it keeps its own copies of the
    // message and of the message function.
    auto held = std::make_shared<browse_page_message>(std::move(message));
    dialog_confirm confirm{"Warning: navigating away from the merge tool will abandon all unsaved changes",
                           "Abandon changes?", "Abandon changes and continue",
                           [post, held] { post(copy_browse_page_message(*held)); }};
    post(browse_messages::show_dialog{dialog_effect{std::move(confirm)}});
}
