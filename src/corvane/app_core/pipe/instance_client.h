// The instance pipe seen from a second start: the pipe's name and the forwarding of a command
// line to the running instance.
#pragma once

#include "core/base/error.h"
#include "core/system/ipc.h"
#include "corvane/app_core/command_line/command_line.h"

#include <string>

// "Corvane." and the MD5 of the data folder in hexadecimal: one instance per data folder.
std::string single_instance_name_for(substring data_directory);
// The name for the data folder settled at start-up.
std::string single_instance_name();

// What the caller learned while looking for the running instance.
struct instance_connection {
    bool connected = false;
    // A new instance was started and its pipe never appeared.
    bool timed_out = false;
    // Open when connected.
    ipc_connection connection;
    // The last connection attempt's failure when not connected.
    error last_error;
};

// The exit code for the process: the instance's reply after forwarding (1 when sending or
// receiving fails), 1 after a time-out, 0 when there was nobody to forward to. Reports failures
// on standard error.
int send_command_line(instance_connection& connection, const command_line& line);
