// The running instance's side of one instance-pipe connection: decodes the forwarded command line,
// hands it to the application and replies with the exit code.
#pragma once

#include "platform/px_ipc.h"

#include <functional>
#include <string>

struct command_line;
class px_ipc_connection;

// What the application does with a forwarded command line; answers the exit code for the caller.
// A std::function: one question, answered by the application's lambda.
using command_line_receiver = std::function<int(const command_line&)>;

class connection_handler final : public px_ipc_handler {
public:
    connection_handler(px_ipc_connection* connection, command_line_receiver receiver);

    void on_message(substring bytes) override;
    // Sends the exit code to the waiting caller.
    void reply(int code);

private:
    px_ipc_connection* connection_;
    command_line_receiver receiver_;
};

// Logs the command line on one line and answers 0.
int log_forwarded_command_line(const command_line& line);
// One line describing the command line's actions and flags.
std::string describe_command_line(const command_line& line);
