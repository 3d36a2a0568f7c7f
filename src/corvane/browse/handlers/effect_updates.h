// The browse page's update for one group of messages: the kinds that only hand the application an effect: an
// error box, the focus highlight, a dialog.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_update_call.h"
#include "corvane/browse/records/page_parts.h"

void handle_message(page_parts<> page, const browse_page_update_call& call,
                    browse_messages::show_error& message);
void handle_message(page_parts<> page, const browse_page_update_call& call,
                    browse_messages::focus_highlight& message);
void handle_message(page_parts<> page, const browse_page_update_call& call,
                    browse_messages::show_dialog& message);
