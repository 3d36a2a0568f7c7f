// The browse page's git command message builders.
#include "corvane/browse/model/browse_page_message_builders.h"

#include <utility>

// Wraps its arguments in the matching record, which converts to a message on return.
browse_page_message make_git_command_message(git_command command) {
    return browse_messages::run_git_command{std::move(command)};
}

// The command travels inside the confirmation record, moved along with its texts, so nothing is
// posted or run here.
browse_page_message make_confirm_git_command_message(std::string message, std::string title,
                                                     std::string button_caption, git_command command) {
    return browse_messages::confirm_git_command{std::move(message), std::move(title),
                                                std::move(button_caption), std::move(command)};
}
