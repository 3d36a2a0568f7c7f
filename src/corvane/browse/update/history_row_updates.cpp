// The browse page's update for history rows, merge collapsing and graph arrival.
// Not handled yet: each handler leaves the page as it is until the views that need it are built.
#include "corvane/browse/update/history_row_updates.h"

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::commit_graph_loaded&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::filtered_graph&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::collapse_merge&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::expand_merge&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_merge_expanded&) {}
