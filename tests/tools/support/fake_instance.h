// A stand-in for the running instance on the instance pipe: takes one connection, keeps the first
// message and answers it with fixed bytes (or hangs up), all within a time limit.
#pragma once

#include "core/system/ipc.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace test_support {

class fake_instance {
public:
    // Listens at once under the name; reply empty: close without answering. The current
    // XDG_RUNTIME_DIR decides where the socket goes.
    fake_instance(const std::string& name, std::optional<std::string> reply, int limit_ms = 10000);
    ~fake_instance();
    fake_instance(const fake_instance&) = delete;
    fake_instance& operator=(const fake_instance&) = delete;

    bool listening() const { return listening_; }
    // Waits for the exchange to end (or the limit); the message, if one came.
    std::optional<std::string> message();

private:
    void serve(std::optional<std::string> reply, int limit_ms);

    ipc_listener listener_;
    bool listening_ = false;
    std::optional<std::string> message_;
    std::thread thread_;
};

// The reply payload that carries an exit code.
std::string exit_code_reply(uint32_t code);

} // namespace test_support
