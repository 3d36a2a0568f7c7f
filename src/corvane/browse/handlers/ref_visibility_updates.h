// The browse page's update for one group of messages: ref visibility, the refs filter and the location tree.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_steps.h"
#include "corvane/browse/model/browse_page_update_call.h"
#include "corvane/browse/records/page_parts.h"

// Declares the handlers that decide which refs the page shows and which location entries are
// expanded. The filter and expansion messages need only the refs record. The messages that hide or
// show refs take relayout_parts, because a change in exclusions also affects the history:
// show_all_refs, for one, lays it out again and keeps the selection. Opening the filter leads on
// to the focus message, which does nothing if the filter is hidden by then.
struct browse_refs_state;

void handle_message(browse_refs_state& page, const browse_page_update_call& call,
                    browse_messages::toggle_refs_filter& message);
void handle_message(browse_refs_state& page, const browse_page_update_call& call,
                    browse_messages::focus_refs_filter& message);
void handle_message(browse_refs_state& page, const browse_page_update_call& call,
                    browse_messages::set_refs_filter& message);
void handle_message(relayout_parts page, const browse_page_update_call& call,
                    browse_messages::set_ref_hidden& message);
void handle_message(relayout_parts page, const browse_page_update_call& call,
                    browse_messages::hide_commit_refs& message);
void handle_message(relayout_parts page, const browse_page_update_call& call,
                    browse_messages::hide_all_refs_except& message);
void handle_message(relayout_parts page, const browse_page_update_call& call,
                    browse_messages::hide_all_refs_except_commit_refs& message);
void handle_message(relayout_parts page, const browse_page_update_call& call,
                    browse_messages::show_all_refs& message);
void handle_message(browse_refs_state& page, const browse_page_update_call& call,
                    browse_messages::set_ref_expanded& message);
