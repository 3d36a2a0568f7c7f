// The browse page's update for one group of messages: loaded repository data and the file views.
// Each handler says whether the after-step follows.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_update_call.h"
#include "corvane/browse/records/page_parts.h"

// Declares one handle_message overload for each message type, so the type of the message alone
// picks the handler. The page argument names the state a handler can reach, and a const part can
// be read but not changed, which makes the signatures the list of who may write what. Work beyond
// those parts has to go out through the call argument. Messages come by non-const reference, so a
// handler may move their contents out and the caller must not count on them afterwards.
struct browse_delivered_state;
struct browse_file_view_state;
struct browse_working_state;

// Arriving commits may change the mode state as well as the delivered data. The same delivered
// state is what command_finished searches with find_loaded_commit to fill in the message of a
// commit being edited.
after_step handle_message(page_parts<browse_delivered_state, browse_mode_state> page,
                          const browse_page_update_call& call, browse_messages::deliver_commits& message);
// Gets the delivered state alone, as do file diffs, merges, blames, blobs and trees: their arrival
// cannot touch the selection, the layout or the mode directly.
after_step handle_message(browse_delivered_state& page, const browse_page_update_call& call,
                          browse_messages::deliver_signatures& message);
// The history is const here, so tree diffs can be matched against it, but rows and selection
// cannot be changed through this argument.
after_step
handle_message(page_parts<const browse_history_state, browse_delivered_state, browse_mode_state> page,
               const browse_page_update_call& call, browse_messages::deliver_tree_diffs& message);
after_step handle_message(browse_delivered_state& page, const browse_page_update_call& call,
                          browse_messages::deliver_file_diffs& message);
after_step handle_message(browse_delivered_state& page, const browse_page_update_call& call,
                          browse_messages::deliver_merges& message);
after_step handle_message(browse_delivered_state& page, const browse_page_update_call& call,
                          browse_messages::deliver_blames& message);
after_step handle_message(browse_delivered_state& page, const browse_page_update_call& call,
                          browse_messages::deliver_blobs& message);
after_step handle_message(browse_delivered_state& page, const browse_page_update_call& call,
                          browse_messages::deliver_trees& message);
// The working state is read-only: the toggle can write the layout but not the working files
// themselves.
after_step handle_message(page_parts<const browse_working_state, browse_layout_state> page,
                          const browse_page_update_call& call,
                          browse_messages::toggle_untracked_files& message);
after_step handle_message(browse_file_view_state& page, const browse_page_update_call& call,
                          browse_messages::toggle_file_collapsed& message);
after_step handle_message(browse_file_view_state& page, const browse_page_update_call& call,
                          browse_messages::set_visible_file_rows& message);
// Six parts are readable, but only the layout and the file view can be written.
after_step
handle_message(page_parts<const browse_working_state, const browse_history_state, browse_layout_state,
                          const browse_delivered_state, browse_file_view_state, const browse_mode_state>
                   page,
               const browse_page_update_call& call, browse_messages::toggle_section_files& message);
after_step
handle_message(page_parts<const browse_working_state, const browse_history_state, browse_layout_state,
                          const browse_delivered_state, browse_file_view_state, const browse_mode_state>
                   page,
               const browse_page_update_call& call, browse_messages::toggle_working_files& message);
after_step handle_message(browse_file_view_state& page, const browse_page_update_call& call,
                          browse_messages::expand_directory& message);
// The three files filter messages reach the working state and not the file view state.
after_step handle_message(browse_working_state& page, const browse_page_update_call& call,
                          browse_messages::toggle_files_filter& message);
after_step handle_message(browse_working_state& page, const browse_page_update_call& call,
                          browse_messages::focus_files_filter& message);
after_step handle_message(browse_working_state& page, const browse_page_update_call& call,
                          browse_messages::set_files_filter& message);
after_step handle_message(browse_file_view_state& page, const browse_page_update_call& call,
                          browse_messages::set_automatic_diff_style& message);
after_step handle_message(browse_file_view_state& page, const browse_page_update_call& call,
                          browse_messages::toggle_image_diff_style& message);
after_step handle_message(browse_file_view_state& page, const browse_page_update_call& call,
                          browse_messages::set_image_diff_state& message);
after_step handle_message(browse_file_view_state& page, const browse_page_update_call& call,
                          browse_messages::set_ignore_whitespace& message);
// Besides direct use, command_started posts this 10 seconds after an unstaging, with true and the
// generation number that unstaging took from the history state.
after_step handle_message(page_parts<browse_history_state, browse_layout_state> page,
                          const browse_page_update_call& call,
                          browse_messages::set_resize_commit_sections& message);
// Can write the delivered data as well as the file view, unlike the whitespace and image messages
// above, which get the file view alone.
after_step handle_message(page_parts<browse_delivered_state, browse_file_view_state> page,
                          const browse_page_update_call& call, browse_messages::toggle_full_context& message);
after_step handle_message(browse_delivered_state& page, const browse_page_update_call& call,
                          browse_messages::expand_hunk_context& message);
