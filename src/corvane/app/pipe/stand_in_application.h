// The application's events until the application itself exists: every instance-pipe connection
// gets a connection handler that logs the forwarded command line and answers 0, and a request to
// end the session is granted and ends the loop.
#pragma once

#include "platform/px_platform.h"

class stand_in_application final : public px_application_event_handler {
public:
    bool may_end_session() override;
    void quit_request(std::function<void(bool)> reply) override;
    void new_connection(px_ipc_connection* connection) override;
};
