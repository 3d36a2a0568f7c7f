// The browse page's update for one group of messages: a new repository snapshot and the current branch's
// upstream status.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_update_call.h"
#include "corvane/browse/records/page_parts.h"

class browse_page;

void handle_message(browse_page& page, const browse_page_update_call& call,
                    browse_messages::repository_snapshot& message);
void handle_message(page_parts<const browse_repository_state, browse_refs_state, const browse_mode_state,
                               const browse_command_history_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::refresh_upstream_status& message);
