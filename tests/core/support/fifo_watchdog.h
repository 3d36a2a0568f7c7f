// Turns a read that blocks on a FIFO into a test failure instead of a hung run: after three
// seconds it fails the test and opens the FIFO's write end, which lets a waiting open return.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class fifo_watchdog {
public:
    explicit fifo_watchdog(std::string path) : path_(std::move(path)), thread_([this] { watch(); }) {}
    ~fifo_watchdog() {
        finished_ = true;
        thread_.join();
    }
    fifo_watchdog(const fifo_watchdog&) = delete;
    fifo_watchdog& operator=(const fifo_watchdog&) = delete;

private:
    void watch() {
        for (int tick = 1; !finished_.load(); ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (tick % 300 != 0 || finished_.load())
                continue;
            ADD_FAILURE() << path_ << " blocked a read";
            const int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
    }

    std::string path_;
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
