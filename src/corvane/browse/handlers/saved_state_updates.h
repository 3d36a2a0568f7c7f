// The browse page's update for one group of messages: restoring the saved page state and reading the
// settings.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/browse/model/browse_page_steps.h"
#include "corvane/browse/model/browse_page_update_call.h"

void handle_message(saved_state_parts page, const browse_page_update_call& call,
                    browse_messages::restore_state& message);
void handle_message(settings_parts page, const browse_page_update_call& call,
                    browse_messages::load_settings& message);
