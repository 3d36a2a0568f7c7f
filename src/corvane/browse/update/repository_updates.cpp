// The browse page's update for a new repository snapshot and the current branch's upstream status.
// Not handled yet: each handler leaves the page as it is until the views that need it are built.
#include "corvane/browse/update/repository_updates.h"

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::repository_snapshot&) {}

void handle_message(browse_page&, const browse_page_update_call&, browse_messages::refresh_upstream_status&) {
}
