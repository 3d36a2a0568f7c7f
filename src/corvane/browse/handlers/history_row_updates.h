// The browse page's update for one group of messages: history rows, merge collapsing and graph arrival.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_update_call.h"

class browse_page;

void handle_message(browse_page& page, const browse_page_update_call& call,
                    browse_messages::commit_graph_loaded& message);
void handle_message(browse_page& page, const browse_page_update_call& call,
                    browse_messages::filtered_graph& message);
void handle_message(browse_page& page, const browse_page_update_call& call,
                    browse_messages::collapse_merge& message);
void handle_message(browse_page& page, const browse_page_update_call& call,
                    browse_messages::expand_merge& message);
void handle_message(browse_page& page, const browse_page_update_call& call,
                    browse_messages::set_merge_expanded& message);
