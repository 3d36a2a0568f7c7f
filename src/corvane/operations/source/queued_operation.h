// The hold a queued work item has on its operation between the queue it waits in and its run.
#pragma once

#include <utility>

// The item that runs takes the operation. An item that a queue drops unrun (a window closing
// before a delivery) frees the operation when its caller has already cancelled it; otherwise the
// caller's later cancel frees it (after a cancel the caller forgets the pointer, while before one
// it may still cancel through it).
template <class Operation>
class queued_operation {
public:
    explicit queued_operation(Operation* operation) : operation_(operation) {}
    queued_operation(queued_operation&& other) noexcept
        : operation_(std::exchange(other.operation_, nullptr)) {}
    queued_operation(const queued_operation&) = delete;
    queued_operation& operator=(const queued_operation&) = delete;
    queued_operation& operator=(queued_operation&&) = delete;
    ~queued_operation() {
        if (operation_ && operation_->dropped_from_queue())
            delete operation_;
    }

    Operation* take() { return std::exchange(operation_, nullptr); }

private:
    Operation* operation_;
};
