// The command frame: started, the work, finished.
#include "corvane/operations/operations/command_operation.h"

#include "core/concurrency/work_queue.h"

#include <new>

void command_operation::cancel() {
    listener_.reset();
    cancelled_.store(true, std::memory_order_release);
}

void command_operation::release_listener() {
    listener_.reset();
}

void command_operation::post_output(work_queue& delivery, std::string text) {
    delivery.post([this, text = std::move(text)] {
        if (listener_)
            listener_->output(text);
    });
}

void command_operation::post_message(work_queue& delivery, std::string text) {
    delivery.post([this, text = std::move(text)] {
        if (listener_)
            listener_->message(text);
    });
}

void command_operation::run_frame(std::unique_ptr<command_operation> operation, work_queue& delivery,
                                  const std::function<void()>& work) {
    if (operation->when_cancelled_ == cancel_before_run::skips && operation->cancelled())
        return;
    command_operation* running = operation.get();
    delivery.post([running] {
        if (running->listener_)
            running->listener_->started();
    });
    // Work the memory ran out under fails alone, and its listener hears so: the operation must
    // live on until finished is delivered, as started and the output posted meanwhile point at it.
    try {
        work();
    } catch (const std::bad_alloc&) {
        operation->result_.set_error(out_of_memory_text);
    }
    delivery.post([finished = std::move(operation)] {
        if (finished->listener_)
            finished->listener_->finished(finished->result_);
    });
}
