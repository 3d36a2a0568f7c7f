// Re-reading the repository and taking a snapshot of it, on the command queue.
#pragma once

#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/repository/repository_snapshot.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace ostrel {
class repository;
}

class rescan_operation final : public repository_operation {
public:
    // A std::function: one completion, once.
    using callback = std::function<void(const operation_result&, ostrel::repository_snapshot&&)>;

    // The low five bits of flags select the parts to re-read (ostrel::reload_mask); with none
    // set the snapshot is still taken.
    rescan_operation(uint32_t flags, callback done) : flags_(flags), callback_(std::move(done)) {}

    void cancel() override;
    bool is_cancelled() const { return cancelled_.load(std::memory_order_acquire); }
    // On the command queue.
    void run(ostrel::repository& repository);
    // On the delivery queue.
    void deliver();

private:
    uint32_t flags_;
    callback callback_;
    operation_result result_;
    ostrel::repository_snapshot snapshot_;
    std::atomic<bool> cancelled_{false};
};
