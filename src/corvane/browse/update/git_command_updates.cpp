// The browse page's update for git commands and the command history.
// Not handled yet: each handler leaves the page as it is until the views that need it are built.
#include "corvane/browse/update/git_command_updates.h"

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::run_git_command&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::confirm_git_command&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::cancel_git_command&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::rescan&) {}

void handle_message(browse_page&, const browse_page_update_call&,
                    browse_messages::show_git_command_history&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_command_history_row&) {
}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::command_started&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::command_output&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::command_finished&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::hide_command_status&) {}
