// The browse page's update for one group of messages: navigation, selection, page modes and search.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_update_call.h"
#include "corvane/browse/records/page_parts.h"

// Declares the handlers for moving through the history, changing modes and searching, as overloads
// of one name that are told apart by the message type in the last parameter. The first parameter
// sets how far a handler can reach: a lone record comes as a plain reference, and several come
// together as a page_parts list. A record marked const in that list is there to be read and not
// changed, so the signature shows which state a message can alter through the page. Messages
// arrive by non-const reference, so a handler may move their contents out, and a caller should not
// count on them afterwards.
struct browse_command_history_state;
struct browse_history_state;
struct browse_layout_state;
class browse_mode_state;

// What the handlers that move the selection, change modes and record places touch; to select a
// commit by id also the refs, which may show hidden ones again, and HEAD.
using moving_parts =
    page_parts<browse_history_state, browse_commit_message_state, browse_layout_state, browse_delivered_state,
               browse_file_view_state, browse_mode_state, browse_navigation_state>;
using selecting_parts = page_parts<const browse_repository_state, browse_refs_state, browse_history_state,
                                   browse_commit_message_state, browse_layout_state, browse_delivered_state,
                                   browse_file_view_state, browse_mode_state, browse_navigation_state>;

// Has the records of moving_parts except browse_delivered_state, so a step shared with the other
// selection handlers cannot rely on that record when it is called from here.
void handle_message(page_parts<browse_history_state, browse_commit_message_state, browse_layout_state,
                               browse_file_view_state, browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::set_history_selection& message);
void handle_message(page_parts<browse_history_state, browse_layout_state> page,
                    const browse_page_update_call& call, browse_messages::set_details_view& message);
// With the history record alone in reach, a change of visible rows cannot record a place in
// browse_navigation_state through the page.
void handle_message(browse_history_state& page, const browse_page_update_call& call,
                    browse_messages::set_visible_history_rows& message);
void handle_message(browse_layout_state& page, const browse_page_update_call& call,
                    browse_messages::toggle_side_bar& message);
void handle_message(browse_layout_state& page, const browse_page_update_call& call,
                    browse_messages::toggle_console& message);
// The layout record's side_bar_state is also filled by restore_page_state, from the "sidebar" key,
// as a whole value with no check of its shape. Code that reads it must cope with any kind of
// value.
void handle_message(browse_layout_state& page, const browse_page_update_call& call,
                    browse_messages::set_side_bar_state& message);
void handle_message(browse_command_history_state& page, const browse_page_update_call& call,
                    browse_messages::set_command_history_state& message);
// This message and the two after it get the layout record alone, which holds side_bar_tab, so
// through the page they can alter neither the selection nor the mode.
void handle_message(browse_layout_state& page, const browse_page_update_call& call,
                    browse_messages::show_history& message);
void handle_message(browse_layout_state& page, const browse_page_update_call& call,
                    browse_messages::show_table_of_contents& message);
void handle_message(browse_layout_state& page, const browse_page_update_call& call,
                    browse_messages::show_locations& message);
// Works on the history record, unlike toggle_side_bar and toggle_console, which work on
// browse_layout_state.
void handle_message(browse_history_state& page, const browse_page_update_call& call,
                    browse_messages::toggle_layout& message);
// Adds a read-only working record to moving_parts: going back may consult the working state but
// must leave it as it is.
void handle_message(page_parts<const browse_working_state, browse_history_state, browse_commit_message_state,
                               browse_layout_state, browse_delivered_state, browse_file_view_state,
                               browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::navigate_back& message);
// Needs exactly the records of navigate_back, so a step shared by both directions can be handed
// the same parts.
void handle_message(page_parts<const browse_working_state, browse_history_state, browse_commit_message_state,
                               browse_layout_state, browse_delivered_state, browse_file_view_state,
                               browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::navigate_forward& message);
void handle_message(page_parts<browse_mode_state, browse_command_history_state> page,
                    const browse_page_update_call& call, browse_messages::show_command_palette& message);
// Reaches the mode record only. Showing the command palette can also change the command history
// record, and hiding an overlay cannot undo that through the page.
void handle_message(browse_mode_state& page, const browse_page_update_call& call,
                    browse_messages::hide_overlay& message);
void handle_message(selecting_parts page, const browse_page_update_call& call,
                    browse_messages::navigate_to_commit& message);
void handle_message(selecting_parts page, const browse_page_update_call& call,
                    browse_messages::navigate_to_commit_text& message);
// The repository record is writable here and const in selecting_parts, and the other records are
// the same. Replacing this list with that alias would take away the write access.
void handle_message(page_parts<browse_repository_state, browse_refs_state, browse_history_state,
                               browse_commit_message_state, browse_layout_state, browse_delivered_state,
                               browse_file_view_state, browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::navigate_to_parent& message);
void handle_message(page_parts<browse_repository_state, browse_refs_state, browse_history_state,
                               browse_commit_message_state, browse_layout_state, browse_delivered_state,
                               browse_file_view_state, browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::navigate_to_child& message);
// Leaves out the refs record, so unlike the handlers that select a commit by id, this one cannot
// show hidden refs again through the page.
void handle_message(page_parts<browse_repository_state, browse_history_state, browse_commit_message_state,
                               browse_layout_state, browse_delivered_state, browse_file_view_state,
                               browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::navigate_to_head& message);
// Has neither the repository nor the refs in reach, so work that needs them belongs to the
// handlers that take selecting_parts.
void handle_message(moving_parts page, const browse_page_update_call& call,
                    browse_messages::navigate_to_commit_dialog& message);
void handle_message(moving_parts page, const browse_page_update_call& call,
                    browse_messages::toggle_search& message);
void handle_message(moving_parts page, const browse_page_update_call& call, browse_messages::search& message);
void handle_message(moving_parts page, const browse_page_update_call& call,
                    browse_messages::exit_blame& message);
// Entering blame needs moving_parts and a read-only repository record; exit_blame does without the
// repository.
void handle_message(page_parts<const browse_repository_state, browse_history_state,
                               browse_commit_message_state, browse_layout_state, browse_delivered_state,
                               browse_file_view_state, browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::blame_file& message);
// Only the mode record can change, so picking another line in blame does not record a new place
// through the page.
void handle_message(browse_mode_state& page, const browse_page_update_call& call,
                    browse_messages::set_blame_line& message);
void handle_message(page_parts<const browse_repository_state, browse_history_state,
                               browse_commit_message_state, browse_layout_state, browse_delivered_state,
                               browse_file_view_state, browse_mode_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::blame_file_at& message);
// The mode record is const here and in exit_tree_mode: both may test the current mode, but what
// they change has to live in the history, layout or navigation record.
void handle_message(
    page_parts<browse_history_state, browse_layout_state, const browse_mode_state, browse_navigation_state>
        page,
    const browse_page_update_call& call, browse_messages::view_tree& message);
void handle_message(
    page_parts<browse_history_state, browse_layout_state, const browse_mode_state, browse_navigation_state>
        page,
    const browse_page_update_call& call, browse_messages::exit_tree_mode& message);
void handle_message(page_parts<browse_refs_state, browse_navigation_state> page,
                    const browse_page_update_call& call, browse_messages::toggle_diverged_banner& message);
// Changes to the search input stay within the mode record, whose search_input restore_page_state
// also loads. The search and toggle_search messages take moving_parts and can therefore move the
// selection as well.
void handle_message(browse_mode_state& page, const browse_page_update_call& call,
                    browse_messages::search_input& message);
