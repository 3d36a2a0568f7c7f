// Collects the program's log lines while it lives, for tests that check what was logged.
#pragma once

#include "core/base/log.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

// The listener is registered by address, hence no copies: a copy's destructor would unregister an
// object that was never registered. mutex_ lets several threads log while the test reads.
class log_capture : public log_listener {
public:
    // The members are already built when registration makes on_log reachable.
    log_capture() { register_log_listener(this); }
    ~log_capture() override { unregister_log_listener(this); }
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    void on_log(const source_location&, const char* text) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.emplace_back(text);
    }

    // Returns a copy, so the searches below run without holding the lock.
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Matches a whole line, not a part of one.
    bool contains(const std::string& text) const {
        const std::vector<std::string> all = lines();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // How many lines start with the prefix.
    int count_starting_with(const std::string& prefix) const {
        const std::vector<std::string> all = lines();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const std::string& line) {
            // A line shorter than the prefix compares unequal; an empty prefix counts every line.
            return line.compare(0, prefix.size(), prefix) == 0;
        }));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace test_support
