// The browse page's update for one group of messages: git commands and the command history.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_update_call.h"
#include "corvane/browse/records/page_parts.h"

// Carries a git command through its life as a chain of messages. An optional confirm_git_command
// leads to run_git_command, which emits the work; command_started then adds the history entry,
// command_output extends it and command_finished closes it. The last three find their entry by the
// command's id, so the start has to be handled first.
struct browse_command_history_state;
struct browse_location_state;

void handle_message(browse_location_state& page, const browse_page_update_call& call,
                    browse_messages::run_git_command& message);
// The empty page_parts shows that asking for confirmation depends on no page state.
void handle_message(page_parts<> page, const browse_page_update_call& call,
                    browse_messages::confirm_git_command& message);
void handle_message(page_parts<> page, const browse_page_update_call& call,
                    browse_messages::cancel_git_command& message);
void handle_message(page_parts<> page, const browse_page_update_call& call, browse_messages::rescan& message);
void handle_message(page_parts<browse_mode_state, browse_command_history_state> page,
                    const browse_page_update_call& call, browse_messages::show_git_command_history& message);
void handle_message(browse_command_history_state& page, const browse_page_update_call& call,
                    browse_messages::set_command_history_row& message);
// The history state is needed for the unstage generation, which this handler advances.
void handle_message(page_parts<browse_history_state, browse_command_history_state> page,
                    const browse_page_update_call& call, browse_messages::command_started& message);
void handle_message(browse_command_history_state& page, const browse_page_update_call& call,
                    browse_messages::command_output& message);
// The location is const because only its working directory is read, for the offer to trust the
// repository.
void handle_message(page_parts<const browse_location_state, browse_commit_message_state,
                               browse_delivered_state, browse_mode_state, browse_command_history_state>
                        page,
                    const browse_page_update_call& call, browse_messages::command_finished& message);
void handle_message(browse_command_history_state& page, const browse_page_update_call& call,
                    browse_messages::hide_command_status& message);
