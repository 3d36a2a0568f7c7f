// The browse page's update for a new repository snapshot and the current branch's upstream status.
#include "corvane/browse/handlers/repository_updates.h"

#include "corvane/browse/model/browse_page.h"

// Passes a new repository snapshot to the page, moving it out of the message, along with the
// places where the page reports changes, effects and follow-up messages. The upstream status
// refresh works on a smaller set of records.
void handle_message(browse_page& page, const browse_page_update_call& call,
                    browse_messages::repository_snapshot& message) {
    page.apply_repository_snapshot(std::move(message.snapshot), message.changes, call.changes, call.effects,
                                   &call.follow_ups);
}

void handle_message(page_parts<const browse_repository_state, browse_refs_state, const browse_mode_state,
                               const browse_command_history_state, browse_navigation_state>
                        page,
                    const browse_page_update_call&, browse_messages::refresh_upstream_status&) {
    // Calls the free function; the message type of the same name is found only through
    // browse_messages.
    refresh_upstream_status(page);
}
