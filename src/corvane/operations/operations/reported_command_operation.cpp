// Command operations that report without running git.
#include "corvane/operations/operations/reported_command_operation.h"

namespace {

// Carries a failure known beforehand through the normal command frame, so the listener hears
// started and then finished with the given text, on the delivery queue like any other command,
// instead of an error during the factory call.
class failing_operation final : public reported_command_operation {
public:
    failing_operation(std::string text, std::unique_ptr<run_command_events> listener)
        : reported_command_operation(std::move(listener)), text_(std::move(text)) {}

    void work(work_queue&) override { result_.set_error(text_); }

private:
    std::string text_;
};

} // namespace

std::unique_ptr<reported_command_operation>
reported_command_operation::failing(std::string text, std::unique_ptr<run_command_events> listener) {
    return std::make_unique<failing_operation>(std::move(text), std::move(listener));
}
