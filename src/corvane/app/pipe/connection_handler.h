// The running instance's side of one instance-pipe connection: decodes the forwarded command line,
// hands it to the application and replies with the exit code.
#pragma once

#include "platform/px_ipc.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct command_line;
class connection_handler;
class px_ipc_connection;

// What the application does with a forwarded command line; answers the exit code for the caller,
// or connection_handler::reply_later when it waits for tabs through the handler.
// A std::function: one question, answered by the application's lambda.
using command_line_receiver = std::function<int(const command_line&, connection_handler&)>;

class connection_handler final : public px_ipc_handler {
public:
    static constexpr int reply_later = -1;

    connection_handler(px_ipc_connection* connection, command_line_receiver receiver);
    // A tab finishing later answers nobody.
    ~connection_handler() override;

    void on_message(substring bytes) override;
    // Sends the exit code to the waiting caller.
    void reply(int code);
    // One callback per tab waited for: the caller hears 1 at the first that reports failure, and 0
    // once every one has reported success. Each is to be called once.
    std::vector<std::function<void(bool)>> wait_for_tabs(size_t count);

private:
    struct pending_tabs {
        uint64_t remaining = 0;
        connection_handler* handler = nullptr;
    };

    px_ipc_connection* connection_;
    command_line_receiver receiver_;
    std::shared_ptr<pending_tabs> pending_;
};

// Logs the command line on one line.
void log_forwarded_command_line(const command_line& line);
// One line describing the command line's actions and flags.
std::string describe_command_line(const command_line& line);
