// The browse page's update for ref visibility, the refs filter and the location tree.
// Not handled yet: each handler leaves the page as it is until the views that need it are built.
#include "corvane/browse/update/ref_visibility_updates.h"

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::toggle_refs_filter&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::focus_refs_filter&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_refs_filter&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_ref_hidden&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::hide_commit_refs&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::hide_all_refs_except&) {}

void handle_message(browse_page&, const browse_page_update_call&,
                    browse_messages::hide_all_refs_except_commit_refs&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::show_all_refs&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_ref_expanded&) {}
