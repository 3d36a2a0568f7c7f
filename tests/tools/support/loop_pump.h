// For tests that wait on the platform's main loop while real threads (the file system's workers,
// the kernel's notifications) answer.
#pragma once

#include "platform/px_platform.h"

#include <chrono>

namespace test_support {

// Serves the loop until done() holds; false after thirty seconds of real time, which a loaded
// machine under sanitizers still stays well inside.
template <class Done>
bool pump_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        px_pump_message_loop(5);
    }
    return true;
}

} // namespace test_support
