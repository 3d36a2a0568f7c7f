// The browse page's update for commits, commit messages and the git user.
// Not handled yet: each handler leaves the page as it is until the views that need it are built.
#include "corvane/browse/update/commit_updates.h"

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::commit_template&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_commit_message&) {}

void handle_message(browse_page&, const browse_page_update_call&,
                    browse_messages::set_commit_message_status&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::commit&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::edit_commit_message&) {}

void handle_message(browse_page&, const browse_page_update_call&,
                    browse_messages::cancel_edit_commit_message&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::save_commit_message&) {}

void handle_message(browse_page&, const browse_page_update_call&,
                    browse_messages::show_commit_message_history&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::squash_with_parent&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::edit_git_user&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_git_user&) {}
