// The browse page's update for one group of messages: history rows, merge collapsing and graph arrival.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_update_call.h"
#include "corvane/browse/records/page_parts.h"

// Declares five overloads of handle_message, and the type of the message argument picks the one
// that runs. Each takes only the state parts it names, so its signature shows what it can touch,
// and a const part is one it may read but not write. Work beyond those parts goes through call.
// The message comes as a non-const reference, which lets a handler move data out of it.
void handle_message(page_parts<browse_repository_state, browse_history_state, browse_commit_message_state,
                               browse_layout_state, browse_delivered_state, browse_file_view_state,
                               browse_mode_state, browse_command_history_state>
                        page,
                    const browse_page_update_call& call, browse_messages::commit_graph_loaded& message);
void handle_message(page_parts<browse_history_state, browse_commit_message_state, browse_layout_state,
                               browse_delivered_state, browse_file_view_state, browse_mode_state>
                        page,
                    const browse_page_update_call& call, browse_messages::filtered_graph& message);
// With history and mode both const, this overload and the one for expand_merge cannot write to
// those parts.
void handle_message(page_parts<const browse_history_state, const browse_mode_state> page,
                    const browse_page_update_call& call, browse_messages::collapse_merge& message);
void handle_message(page_parts<const browse_history_state, const browse_mode_state> page,
                    const browse_page_update_call& call, browse_messages::expand_merge& message);
void handle_message(page_parts<browse_history_state, browse_commit_message_state, browse_layout_state,
                               browse_file_view_state, const browse_mode_state>
                        page,
                    const browse_page_update_call& call, browse_messages::set_merge_expanded& message);
