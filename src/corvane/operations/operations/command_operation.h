// The frame every command operation runs in: on the command queue it tells the listener that the
// command started, does the operation's own work and tells it how the command finished, each
// through the delivery queue. Whoever runs the frame owns the operation until the end.
#pragma once

#include "corvane/operations/operations/repository_operation.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class work_queue;

class command_operation : public command_repository_operation {
public:
    // What a cancel that comes before the operation's turn on the command queue does.
    enum class cancel_before_run : uint8_t {
        skips, // the operation is freed unrun and tells nothing
        runs,  // the work still runs when its turn comes; only the listener is gone
    };

    // On the delivery queue: drops the listener and raises the flag that a watching git run, and a
    // finished waiting for memory to be posted, end on. The caller forgets its pointer afterwards.
    void cancel() final;
    void release_listener() final;

    template <class operation_type, class... input_types>
    friend void run_command_operation(std::unique_ptr<operation_type> operation, work_queue& delivery,
                                      const input_types&... inputs);

protected:
    command_operation(std::unique_ptr<run_command_events> listener, cancel_before_run when_cancelled)
        : listener_(std::make_shared<listener_slot>(std::move(listener))), when_cancelled_(when_cancelled) {}

    bool cancelled() const { return cancelled_.load(std::memory_order_acquire); }
    // On the command queue: all output so far, or a message box text, for the listener.
    void post_output(work_queue& delivery, std::string text);
    void post_message(work_queue& delivery, std::string text);

    // What finished reports; the work writes its failures here.
    operation_result result_;

private:
    // The one call of the operation's work, made inside the frame: a plain function with its
    // context, so that nothing is allocated before the frame catches a failed allocation.
    static void run_frame(std::unique_ptr<command_operation> operation, work_queue& delivery,
                          void (*work)(void* context), void* context);

    // Shared with every delivery posted for the listener, so that the frame may free an operation
    // nobody waits for while its started or output still waits in the delivery queue. Touched only
    // on the delivery queue.
    using listener_slot = std::unique_ptr<run_command_events>;
    std::shared_ptr<listener_slot> listener_;
    std::atomic<bool> cancelled_{false};
    cancel_before_run when_cancelled_;
};

// On the command queue, once: runs the operation's frame around `operation->work(delivery,
// inputs...)`. The frame owns the operation: a skipped one is freed at once, any other by the
// delivery that tells the listener it finished (or by the delivery queue when it drops that item
// unrun, which happens only once every caller is gone). Work that runs out of memory finishes as a
// failure with out_of_memory_text, and so does a command whose start or finish the memory cannot
// hold in the delivery queue; finished waits for the memory to be posted, unless the operation is
// cancelled meanwhile (its listener, which alone hears finished, is then gone) and is freed here.
template <class operation_type, class... input_types>
void run_command_operation(std::unique_ptr<operation_type> operation, work_queue& delivery,
                           const input_types&... inputs) {
    operation_type& running = *operation;
    auto work = [&] { running.work(delivery, inputs...); };
    command_operation::run_frame(
        std::move(operation), delivery, [](void* context) { (*static_cast<decltype(work)*>(context))(); },
        &work);
}
