// The browse page's update for one group of messages: git Flow, submodules, the merge helper and the merge
// tool.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_update_call.h"
#include "corvane/browse/records/page_parts.h"

// Declares the handlers whose message type selects the overload. Some take a page_parts bundle and
// others a plain reference to the single part they change, for which the two forward declarations
// are enough. The Git Flow pair works in two steps: edit_gitflow_config opens a dialog, and its
// answer arrives as set_gitflow_config. The merge tool and the merge helper are kept apart, the
// first being a page mode and the second an overlay.
class browse_mode_state;
struct browse_navigation_state;

void handle_message(page_parts<const browse_history_state, browse_mode_state, browse_navigation_state> page,
                    const browse_page_update_call& call, browse_messages::open_merge_tool& message);
void handle_message(browse_mode_state& page, const browse_page_update_call& call,
                    browse_messages::set_merge_tool_view& message);
void handle_message(
    page_parts<const browse_location_state, const browse_repository_state, const browse_refs_state> page,
    const browse_page_update_call& call, browse_messages::edit_gitflow_config& message);
// Unlike the edit handler above, this one emits the git commands that write the configuration and,
// on a first set-up, create branches.
void handle_message(page_parts<browse_location_state, browse_repository_state, browse_refs_state> page,
                    const browse_page_update_call& call, browse_messages::set_gitflow_config& message);
void handle_message(page_parts<browse_location_state, browse_refs_state> page,
                    const browse_page_update_call& call, browse_messages::open_submodule& message);
void handle_message(page_parts<browse_repository_state, browse_refs_state, browse_mode_state,
                               browse_command_history_state, browse_navigation_state>
                        page,
                    const browse_page_update_call& call, browse_messages::show_merge_helper& message);
void handle_message(browse_navigation_state& page, const browse_page_update_call& call,
                    browse_messages::set_merge_options& message);
