// Stand-in application events: connections are answered, the session may always end.
#include "corvane/app/pipe/stand_in_application.h"

#include "core/memory/ref_counted.h"
#include "corvane/app/pipe/connection_handler.h"
#include "platform/px_ipc.h"

// Keeps no state: each connection gets a handler of its own, and a quit request is answered before
// px_quit, so the requester hears true before the loop is told to end.
bool stand_in_application::may_end_session() {
    return true;
}

void stand_in_application::quit_request(std::function<void(bool)> reply) {
    reply(true);
    px_quit();
}

void stand_in_application::new_connection(px_ipc_connection* connection) {
    SP<connection_handler> handler = make_sp<connection_handler>(connection, log_forwarded_command_line);
    connection->set_handler(handler.get());
}
