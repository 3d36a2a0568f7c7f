// The command frame: started, the work, finished.
#include "corvane/operations/operations/command_operation.h"

#include "core/concurrency/memory_retry.h"
#include "core/concurrency/work_queue.h"

#include <new>

void command_operation::cancel() {
    listener_->reset();
    cancelled_.store(true, std::memory_order_release);
}

void command_operation::release_listener() {
    listener_->reset();
}

void command_operation::post_output(work_queue& delivery, std::string text) {
    delivery.post([listener = listener_, text = std::move(text)] {
        if (*listener)
            (*listener)->output(text);
    });
}

void command_operation::post_message(work_queue& delivery, std::string text) {
    delivery.post([listener = listener_, text = std::move(text)] {
        if (*listener)
            (*listener)->message(text);
    });
}

void command_operation::run_frame(std::unique_ptr<command_operation> operation, work_queue& delivery,
                                  void (*work)(void* context), void* context) {
    if (operation->when_cancelled_ == cancel_before_run::skips && operation->cancelled())
        return;
    command_operation* running = operation.get();
    // Work the memory ran out under, or whose start could not be told, fails alone, and its
    // listener hears so.
    try {
        delivery.post([listener = running->listener_] {
            if (*listener)
                (*listener)->started();
        });
        work(context);
    } catch (const std::bad_alloc&) {
        running->result_.set_error(out_of_memory_text);
    }
    // Finished is what frees the operation and what the tab waits for: without memory to post it
    // the command fails as out of memory, and the thread waits for memory to tell that. Once the
    // command is cancelled (its tab closed, say) its listener is gone and nobody waits: the thread
    // stops waiting and frees the operation here.
    auto finish = [finished = std::move(operation)] {
        if (*finished->listener_)
            (*finished->listener_)->finished(finished->result_);
    };
    post_when_memory_allows(
        delivery,
        [&]() -> std::unique_ptr<work_item> {
            return std::make_unique<function_item<decltype(finish)>>(std::move(finish));
        },
        [&] {
            running->result_.set_error(out_of_memory_text);
            return running->cancelled();
        });
}
