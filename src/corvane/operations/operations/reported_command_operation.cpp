// Command operations that report without running git.
#include "corvane/operations/operations/reported_command_operation.h"

#include "core/concurrency/work_queue.h"

namespace {

class failing_operation final : public reported_command_operation {
public:
    failing_operation(std::string text, std::unique_ptr<run_command_events> listener)
        : reported_command_operation(std::move(listener)), text_(std::move(text)) {}

private:
    void work(operation_result& result) override { result.set_error(text_); }

    std::string text_;
};

} // namespace

std::unique_ptr<reported_command_operation>
reported_command_operation::failing(std::string text, std::unique_ptr<run_command_events> listener) {
    return std::make_unique<failing_operation>(std::move(text), std::move(listener));
}

void reported_command_operation::cancel() {
    listener_.reset();
    cancelled_.store(true, std::memory_order_release);
}

void reported_command_operation::release_listener() {
    listener_.reset();
}

void reported_command_operation::run(work_queue& delivery) {
    if (cancelled_.load(std::memory_order_acquire)) {
        delete this;
        return;
    }
    delivery.post([this] {
        if (listener_)
            listener_->started();
    });
    work(result_);
    delivery.post([this] {
        if (listener_)
            listener_->finished(result_);
        delete this;
    });
}
