// The message groups whose handling is not built yet: each hook leaves the page as it is.
#include "corvane/browse/page/browse_page_update_hooks.h"

// The parameters are unnamed because the body reads none of them. For restore_state or
// load_settings, dispatch still returns run afterwards, so the after-step works on the page as it
// was before the message.
void handle_saved_state_messages(browse_page&, const browse_page_update_call&, browse_page_message&) {}

void handle_snapshot_message(browse_page&, const browse_page_update_call&, browse_page_message&) {}

void handle_upstream_status_message(browse_page&, const browse_page_update_call&, browse_page_message&) {}

void handle_git_command_messages(browse_page&, const browse_page_update_call&, browse_page_message&) {}

void handle_commit_messages(browse_page&, const browse_page_update_call&, browse_page_message&) {}

void handle_navigation_messages(browse_page&, const browse_page_update_call&, browse_page_message&) {}

void handle_ref_visibility_messages(browse_page&, const browse_page_update_call&, browse_page_message&) {}

void handle_history_row_messages(browse_page&, const browse_page_update_call&, browse_page_message&) {}

// Unlike the void hooks, this one must return a value, since dispatch hands its result straight to
// update.
after_step handle_file_view_messages(browse_page&, const browse_page_update_call&, browse_page_message&) {
    // With run, the after-step follows each message of this group.
    return after_step::run;
}

void handle_merge_and_submodule_messages(browse_page&, const browse_page_update_call&, browse_page_message&) {
}
