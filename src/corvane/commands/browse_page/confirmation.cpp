// The confirmation dialog of repository commands.
#include "corvane/commands/browse_page/confirmation.h"

#include <utility>

// Moves the three texts and the callback into one dialog_confirm and posts it as a page message;
// on_confirm is not called here, only handed on.
void post_confirmation(const browse_page_post& post, std::string message, std::string title,
                       std::string button_caption, std::function<void()> on_confirm) {
    dialog_confirm confirm{std::move(message), std::move(title), std::move(button_caption),
                           std::move(on_confirm)};
    post(browse_messages::show_dialog{dialog_effect{std::move(confirm)}});
}
