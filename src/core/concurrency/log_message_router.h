// Every log line of the program, moved onto the main thread, kept (the most recent ones) and handed
// to the router's own listeners: a console opened at any time shows what was logged before it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/base/log.h"

class work_queue;

class log_message_router : public log_listener {
public:
    // The lines kept for late listeners, and the bytes of text they may take in all; older ones
    // are dropped past either bound, and a single line longer than the byte bound is kept cut.
    static constexpr size_t kept_lines = 10'000;
    static constexpr size_t kept_bytes = size_t{16} << 20;

    // Registers with the process's log listeners. Lines logged off the main thread reach the
    // listeners when main_queue runs.
    explicit log_message_router(work_queue& main_queue);
    // Main thread. Lines still queued from other threads are dropped when they run.
    ~log_message_router() override;
    log_message_router(const log_message_router&) = delete;
    log_message_router& operator=(const log_message_router&) = delete;

    // Any thread.
    void on_log(const source_location& location, const char* text) override;

    // Main thread. A listener is not owned.
    void add_listener(log_listener* listener);
    // Removes its first occurrence.
    void remove_listener(log_listener* listener);
    // Hands the listener every kept line, oldest first.
    void replay(log_listener* listener);
    size_t kept_count() const { return entries_.size(); }
    size_t kept_text_bytes() const { return kept_bytes_; }

private:
    struct entry {
        std::string function;
        std::string file;
        int32_t line = 0;
        std::string text;
    };
    struct posted_line;
    static void deliver_posted(const posted_line& posted);
    void deliver(const source_location& location, const char* text);

    work_queue& main_queue_;
    std::vector<log_listener*> listeners_;
    std::deque<entry> entries_;
    size_t kept_bytes_ = 0;
    // Shared with every line posted from another thread: false once the router is gone, so that a
    // line still queued never reaches it.
    std::shared_ptr<bool> alive_;
};
