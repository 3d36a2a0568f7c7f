// The browse page's update for navigation, selection, page modes and search.
// Not handled yet: each handler leaves the page as it is until the views that need it are built.
#include "corvane/browse/update/navigation_updates.h"

// The type of the third argument alone selects the handler, so each message type has its own
// overload and a caller holding a variant reaches the right one by visiting it. The message binds
// as a non-const reference, so it must be a named object, not a temporary. The parameters are
// unnamed because the empty body reads none of them, and whatever the message carries stays with
// the caller.
void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_history_selection&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_details_view&) {}

void handle_message(browse_page&, const browse_page_update_call&,
                    browse_messages::set_visible_history_rows&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::toggle_side_bar&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::toggle_console&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_side_bar_state&) {}

void handle_message(browse_page&, const browse_page_update_call&,
                    browse_messages::set_command_history_state&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::show_history&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::show_table_of_contents&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::show_locations&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::toggle_layout&) {}

// Direction is carried by the message type, not by a value inside one message: back and forward
// arrive at separate overloads.
void handle_message(browse_page&, const browse_page_update_call&, browse_messages::navigate_back&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::navigate_forward&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::show_command_palette&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::hide_overlay&) {}

// This message, navigate_to_commit_text and navigate_to_commit_dialog are three distinct types, so
// none of them can fall into another's handler.
void handle_message(browse_page&, const browse_page_update_call&, browse_messages::navigate_to_commit&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::navigate_to_commit_text&) {
}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::navigate_to_parent&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::navigate_to_child&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::navigate_to_head&) {}

void handle_message(browse_page&, const browse_page_update_call&,
                    browse_messages::navigate_to_commit_dialog&) {}

// toggle_search, search and search_input are also told apart by type alone, and the order of their
// definitions in the file has no effect on which one is called.
void handle_message(browse_page&, const browse_page_update_call&, browse_messages::toggle_search&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::search&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::exit_blame&) {}

// blame_file and blame_file_at are separate overloads; neither forwards to the other, so a change
// to one body leaves the other as it is.
void handle_message(browse_page&, const browse_page_update_call&, browse_messages::blame_file&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_blame_line&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::blame_file_at&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::view_tree&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::exit_tree_mode&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::toggle_diverged_banner&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::search_input&) {}
