// The browse page's update for restoring the saved page state and reading the settings.
// Not handled yet: each handler leaves the page as it is until the views that need it are built.
#include "corvane/browse/update/saved_state_updates.h"

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::restore_state&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::load_settings&) {}
