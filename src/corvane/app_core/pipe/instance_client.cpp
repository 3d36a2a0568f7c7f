// Forwarding a command line to the running instance and waiting for its exit code.
#include "corvane/app_core/pipe/instance_client.h"

#include "core/codec/md5.h"
#include "core/text/inline_buffer.h"
#include "corvane/app_core/pipe/command_line_codec.h"
#include "corvane/folders/data_folders.h"

#include <cstdio>

// Hashes the data folder's path text into the pipe name, then runs one exchange over a connection
// the caller has already tried to open: send the encoded command line, wait for the reply, decode
// the exit code. Once connected, every way out of the exchange closes the pipe, so a connection
// serves a single command line.
std::string single_instance_name_for(substring data_directory) {
    // 32 hexadecimal digits and the terminating zero that the concatenation below relies on.
    char digest[33];
    md5_hex(data_directory.begin, static_cast<int32_t>(data_directory.size()), digest);
    return std::string("Corvane.") + digest;
}

std::string single_instance_name() {
    return single_instance_name_for(substring(data_directories().data_directory));
}

int send_command_line(instance_connection& connection, const command_line& line) {
    if (!connection.connected) {
        if (!connection.timed_out)
            return 0;
        std::fprintf(stderr, "Timeout waiting for detached instance to start: %s\n",
                     connection.last_error.message.c_str());
        return 1;
    }
    ipc_connection& pipe = connection.connection;
    if (!pipe.send(substring(write_command_line(line)))) {
        std::fprintf(stderr, "Failed to send command line\n");
        pipe.close();
        return 1;
    }
    inline_buffer buffer;
    const optional<binary_input_stream> reply = pipe.receive(buffer);
    if (!reply) {
        std::fprintf(stderr, "Failed to receive exit code from application\n");
        pipe.close();
        return 1;
    }
    // A reply under 4 bytes decodes as 0, while no reply at all returned 1 above.
    const uint32_t code = read_exit_code(substring(reply->begin, reply->end));
    pipe.close();
    return static_cast<int>(code);
}
