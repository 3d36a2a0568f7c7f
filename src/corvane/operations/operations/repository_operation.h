// The operation family: every request to a repository source becomes one operation, run once on
// a queue thread and delivered on the delivery queue (the user-interface thread).
#pragma once

#include "corvane/operations/git/git_process_settings.h"
#include "corvane/operations/operations/operation_result.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace ostrel {
class attribute_store;
class object_store;
} // namespace ostrel

class repository_operation {
public:
    virtual ~repository_operation() = default;
    // On the delivery queue, until the callback ran; afterwards the caller forgets the pointer
    // and the operation frees itself.
    virtual void cancel() = 0;
};

// What a command tells the user-interface side, always on the delivery queue.
class run_command_events {
public:
    virtual ~run_command_events() = default;
    virtual void started() = 0;
    // All output of the command so far.
    virtual void output(const std::string& text) = 0;
    virtual void finished(const operation_result& result) = 0;
    // A message box the command asks the user to read (without a window), before finished.
    virtual void message(const std::string& text) { (void)text; }
};

// The state every command operation embeds. The listener is touched only on the delivery queue;
// `cancelled` is written there and read by the queue thread and the process watcher.
struct command_context {
    explicit command_context(const git_process_settings& copied, std::unique_ptr<run_command_events> events)
        : settings(copied), listener(std::move(events)) {}

    git_process_settings settings;
    std::unique_ptr<run_command_events> listener;
    operation_result result;
    std::atomic<bool> cancelled{false};
};

class command_repository_operation : public repository_operation {
public:
    // Drops the listener without cancelling.
    virtual void release_listener() = 0;
};

// Reads through the engine on the read queue. The callback lives in the subclass and is touched
// only on the delivery queue; `cancelled` is also read by the read queue.
class read_repository_operation : public repository_operation {
public:
    bool is_cancelled() const { return cancelled_.load(std::memory_order_acquire); }
    // On the read queue.
    virtual void run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) = 0;
    // On the delivery queue: hands the result to the callback when it is set.
    virtual void deliver() = 0;

protected:
    void mark_cancelled() { cancelled_.store(true, std::memory_order_release); }
    // Flag for the engine's long walks, which stop early when it becomes set.
    volatile uint8_t stop_ = 0;

private:
    std::atomic<bool> cancelled_{false};
};
