// The browse page's update for git Flow, submodules, the merge helper and the merge tool.
// Not handled yet: each handler leaves the page as it is until the views that need it are built.
#include "corvane/browse/update/merge_and_submodule_updates.h"

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::open_merge_tool&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_merge_tool_view&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::edit_gitflow_config&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_gitflow_config&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::open_submodule&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::show_merge_helper&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_merge_options&) {}
