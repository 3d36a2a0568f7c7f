// For tests of code that delivers on a queue the test drains by hand: pumping until a condition
// holds, within a generous limit, and small executable scripts that stand in for a program.
#pragma once

#include "core/concurrency/queue_runner.h"
#include "support/temp_dir.h"

#include <chrono>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace test_support {

// Runs the queue's due items until `done()` holds; false when it did not within the limit.
template <class Predicate>
bool pump_until(manual_queue_runner& runner, Predicate done, int limit_ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        runner.run_until_idle();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Writes a /bin/sh script and makes it executable.
inline void write_script(const std::string& path, const std::string& body) {
    write_file(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
}

// Whether a process still exists as anything but a zombie.
inline bool process_alive(long process) {
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    std::string text;
    if (!std::getline(file, text))
        return false;
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// Whether a process that was sent SIGKILL is gone within the limit. The signal is only queued when
// kill() returns, and a killed process closes its descriptors before it becomes a zombie, so a
// reader that saw end of file can still find the process running for a moment.
inline bool process_ends(long process, int limit_ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (process_alive(process)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace test_support
