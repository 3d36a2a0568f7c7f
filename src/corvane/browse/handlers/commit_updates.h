// The browse page's update for one group of messages: commits, commit messages and the git user.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_update_call.h"
#include "corvane/browse/records/page_parts.h"

// Declarations are enough here, as the handlers below take these states by reference or inside
// page_parts.
struct browse_commit_message_state;
struct browse_location_state;

// The handlers of this group return void, which browse_page::update takes as a request to run the
// after-step.
void handle_message(browse_commit_message_state& page, const browse_page_update_call& call,
                    browse_messages::commit_template& message);
// Moves the focus to the message box only when the message asks for it.
void handle_message(browse_commit_message_state& page, const browse_page_update_call& call,
                    browse_messages::set_commit_message& message);
void handle_message(browse_commit_message_state& page, const browse_page_update_call& call,
                    browse_messages::set_commit_message_status& message);
// Without a complete identity it asks for the user instead of committing.
void handle_message(page_parts<browse_location_state, browse_commit_message_state> page,
                    const browse_page_update_call& call, browse_messages::commit& message);
// This handler, the cancel and the save work on the same table of edits, keyed by commit id.
void handle_message(browse_commit_message_state& page, const browse_page_update_call& call,
                    browse_messages::edit_commit_message& message);
void handle_message(browse_commit_message_state& page, const browse_page_update_call& call,
                    browse_messages::cancel_edit_commit_message& message);
void handle_message(
    page_parts<browse_location_state, browse_commit_message_state, browse_delivered_state, browse_mode_state>
        page,
    const browse_page_update_call& call, browse_messages::save_commit_message& message);
// Takes no part of the page, since it only emits an effect.
void handle_message(page_parts<> page, const browse_page_update_call& call,
                    browse_messages::show_commit_message_history& message);
// Rewrites nothing itself: it ends in a confirm_git_command message that carries the prepared
// command.
void handle_message(
    page_parts<browse_location_state, const browse_history_state, browse_delivered_state, browse_mode_state>
        page,
    const browse_page_update_call& call, browse_messages::squash_with_parent& message);
// Opens the dialog, whose answer comes back as the set_git_user message below.
void handle_message(browse_location_state& page, const browse_page_update_call& call,
                    browse_messages::edit_git_user& message);
// Posts at most two commands per key, and none for a value already stored where it is wanted.
void handle_message(browse_location_state& page, const browse_page_update_call& call,
                    browse_messages::set_git_user& message);
