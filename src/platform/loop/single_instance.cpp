// Serving the instance pipe from the main loop: accepting connections without blocking, handing
// them to the application, and reading their messages.
#include "platform/px_ipc.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/log.h"
#include "core/concurrency/thread.h"
#include "core/system/ipc.h"
#include "core/text/inline_buffer.h"
#include "platform/loop/single_instance.h"
#include "platform/px_platform.h"
#include "platform/state/platform_state.h"

namespace {

class pipe_connection final : public px_ipc_connection {
public:
    explicit pipe_connection(ipc_connection connection) : connection_(std::move(connection)) {
        // A reply is a few bytes: a client whose socket buffer is full has stopped reading, and
        // waiting for it would hold up the main loop. Its send fails at once and drops it.
        connection_.send_timeout_ms = 0;
    }

    void set_handler(px_ipc_handler* handler) override {
        assert_main_thread();
        handler_ = handler;
    }

    void reply(substring bytes) override {
        assert_main_thread();
        if (!connection_.send(bytes))
            connection_.close();
    }

    void allow_foreground() override {
        assert_main_thread();
        pid_t peer = 0;
        [[maybe_unused]] const bool known = connection_.client_process_id(peer);
    }

    void close() override {
        assert_main_thread();
        connection_.close();
    }

    ipc_connection connection_;
    SP<px_ipc_handler> handler_;
    // Set while its handler runs: a handler may run a nested loop (a modal box), which reads the
    // pipe again; the record must outlive that call, and its next message waits for its end.
    bool dispatching_ = false;
};

std::optional<ipc_listener> listener;
// Records keep their addresses: the application holds them.
std::vector<std::unique_ptr<pipe_connection>> connections;
// How many calls of px_accept_single_instance_connections are running, nested in each other's
// handlers. Records are removed only by the outermost one, so that none goes from under a call
// that still walks them or a handler that still replies through one.
int serving_depth = 0;

void remove_closed_connections() {
    if (serving_depth > 0)
        return;
    std::erase_if(connections, [](const std::unique_ptr<pipe_connection>& connection) {
        return !connection->connection_.is_open();
    });
}

void drop_everything() {
    listener.reset();
    for (const auto& connection : connections)
        connection->connection_.close();
    remove_closed_connections();
}

} // namespace

bool px_create_single_instance_pipe(const char* name) {
    result<ipc_listener> created = create_named(substring(name ? name : ""));
    if (!created.ok()) {
        log_stream() << "Failed to create single instance named pipe: " << created.error().message;
        return false;
    }
    listener.emplace(created.release_value());
    return true;
}

void px_accept_single_instance_connections() {
    if (!listener)
        return;
    result<ipc_connection> accepted = listener->accept();
    if (!accepted.ok()) {
        log_stream() << "Error accepting connection to single instance pipe: " << accepted.error().message;
        drop_everything();
        return;
    }
    if (accepted.value().is_open()) {
        connections.push_back(std::make_unique<pipe_connection>(accepted.release_value()));
        if (px_state.application_handler)
            px_state.application_handler->new_connection(connections.back().get());
    }
    if (!px_state.application_handler)
        return;
    ++serving_depth;
    // The records as they are now: a nested call may add some, but removes none.
    std::vector<pipe_connection*> serving;
    for (const auto& connection : connections)
        serving.push_back(connection.get());
    inline_buffer buffer;
    for (pipe_connection* connection : serving) {
        if (connection->dispatching_ || !connection->connection_.is_open())
            continue;
        optional<binary_input_stream> message = connection->connection_.receive(buffer);
        if (!message || !connection->handler_)
            continue;
        // The handler may reply, which can close the connection, or run a nested loop.
        SP<px_ipc_handler> handler = connection->handler_;
        connection->dispatching_ = true;
        handler->on_message(substring(message->begin, message->end));
        connection->dispatching_ = false;
    }
    --serving_depth;
    remove_closed_connections();
}

void single_instance_poll_fds(std::vector<int>& fds) {
    if (!listener)
        return;
    fds.push_back(listener->fd());
    // A connection whose handler runs is read again only after it: waiting on it meanwhile would
    // wake the nested loop for ever once the client has sent more or gone.
    for (const auto& connection : connections)
        if (connection->connection_.is_open() && !connection->dispatching_)
            fds.push_back(connection->connection_.fd());
}

void single_instance_hand_over(px_application_event_handler* handler) {
    for (const auto& connection : connections)
        handler->new_connection(connection.get());
}

void single_instance_close() {
    drop_everything();
}

size_t single_instance_connection_count() {
    return connections.size();
}
