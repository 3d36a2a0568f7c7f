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

class command_repository_operation : public repository_operation {
public:
    // Drops the listener without cancelling.
    virtual void release_listener() = 0;
};

// Who frees an operation whose queue item was dropped unrun. The drop (a queue cleared when its
// window closes) and the caller's cancel come in either order, on different threads; whichever
// comes second frees the operation, so it is neither leaked nor freed under a caller that may
// still cancel it.
class queue_hand_over {
public:
    // Each answers true when the other already happened: the one who asked then frees.
    bool mark_dropped() { return (state_.fetch_or(dropped, std::memory_order_acq_rel) & cancelled) != 0; }
    bool mark_cancelled() { return (state_.fetch_or(cancelled, std::memory_order_acq_rel) & dropped) != 0; }
    bool is_cancelled() const { return (state_.load(std::memory_order_acquire) & cancelled) != 0; }

private:
    static constexpr uint8_t dropped = 1;
    static constexpr uint8_t cancelled = 2;
    std::atomic<uint8_t> state_{0};
};

// Reads through the engine on the read queue. The callback lives in the subclass and is touched
// only on the delivery queue; `cancelled` is also read by the read queue.
class read_repository_operation : public repository_operation {
public:
    void cancel() final {
        cancel_work();
        if (hand_over_.mark_cancelled())
            delete this;
    }
    bool is_cancelled() const { return hand_over_.is_cancelled(); }
    // A queue dropped the item holding this operation unrun; true when the caller has already
    // cancelled it, and the dropper frees it.
    bool dropped_from_queue() { return hand_over_.mark_dropped(); }
    // On the read queue.
    virtual void run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) = 0;
    // On the delivery queue: hands the result to the callback when it is set.
    virtual void deliver() = 0;
    // On the read queue, when run ended without finishing (the memory ran out): the result says
    // so, and whatever the run had made is delivered as a failed read's.
    void fail(std::string text) { result_.set_error(std::move(text)); }

protected:
    // The subclass's part of a cancel: forget the callback, stop a long walk.
    virtual void cancel_work() = 0;
    // Flag for the engine's long walks, which stop early when it becomes set.
    volatile uint8_t stop_ = 0;
    operation_result result_;

private:
    queue_hand_over hand_over_;
};

// Runs the read on the read queue; a run the memory ran out under ends as a failed read, with
// out_of_memory_text, instead of ending the program.
void run_read_operation(read_repository_operation& operation, ostrel::object_store& objects,
                        const ostrel::attribute_store* attributes);
