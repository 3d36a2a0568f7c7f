/*
 * Plays the listening end of an instance socket for a single exchange. The constructor opens the
 * listener and starts a thread that runs serve(), which accepts a connection, stores the first
 * message and sends the reply if there is one. message() and the destructor both join that thread,
 * and the join is what lets message_ be read without a lock.
 */
#include "support/fake_instance.h"

#include "core/text/inline_buffer.h"

#include <chrono>
#include <poll.h>

namespace test_support {

namespace {

using clock_type = std::chrono::steady_clock;

// Never negative, because poll() takes a negative timeout as a wait without end.
int remaining_ms(clock_type::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool wait_readable(int fd, clock_type::time_point deadline) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, remaining_ms(deadline)) == 1;
}

} // namespace

fake_instance::fake_instance(const std::string& name, std::optional<std::string> reply, int limit_ms) {
    // On failure no thread starts, so listening() stays false and message() returns empty at once.
    result<ipc_listener> created = create_named(substring(name));
    if (!created.ok())
        return;
    listener_ = created.release_value();
    listening_ = true;
    thread_ = std::thread([this, reply = std::move(reply), limit_ms] { serve(reply, limit_ms); });
}

fake_instance::~fake_instance() {
    if (thread_.joinable())
        thread_.join();
}

std::optional<std::string> fake_instance::message() {
    if (thread_.joinable())
        thread_.join();
    return message_;
}

void fake_instance::serve(std::optional<std::string> reply, int limit_ms) {
    // One deadline covers both the accept and the receive, so the whole exchange stays within
    // limit_ms.
    const clock_type::time_point deadline = clock_type::now() + std::chrono::milliseconds(limit_ms);
    ipc_connection connection;
    while (!connection.is_open()) {
        if (!wait_readable(listener_.fd(), deadline))
            return;
        result<ipc_connection> accepted = listener_.accept();
        if (!accepted.ok())
            return;
        connection = accepted.release_value();
    }
    inline_buffer buffer;
    while (connection.is_open()) {
        if (!wait_readable(connection.fd(), deadline))
            return;
        optional<binary_input_stream> received = connection.receive(buffer);
        // Without a message yet, the loop waits again until the connection closes or time runs
        // out.
        if (!received)
            continue;
        message_ = std::string(received->begin, received->end);
        if (reply)
            connection.send(substring(*reply));
        return;
    }
}

// Four bytes, lowest first: 258 (0x102) becomes 02 01 00 00.
std::string exit_code_reply(uint32_t code) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((code >> (8 * i)) & 0xff);
    return bytes;
}

} // namespace test_support
