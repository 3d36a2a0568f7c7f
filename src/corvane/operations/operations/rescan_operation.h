// Re-reading the repository and taking a snapshot of it, on the command queue.
#pragma once

#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/repository/repository_snapshot.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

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
    bool is_cancelled() const { return hand_over_.is_cancelled(); }
    // A queue dropped the item holding this operation unrun; true when the caller has already
    // cancelled it, and the dropper frees it.
    bool dropped_from_queue() { return hand_over_.mark_dropped(); }
    // On the command queue.
    void run(ostrel::repository& repository);
    // On the command queue, when the memory ran out (in the run or while handing it back): the
    // rescan ends as failed with the text, without a snapshot.
    void fail(std::string text) {
        snapshot_ = {};
        result_.set_error(std::move(text));
    }
    // On the delivery queue.
    void deliver();

private:
    uint32_t flags_;
    callback callback_;
    operation_result result_;
    ostrel::repository_snapshot snapshot_;
    queue_hand_over hand_over_;
};
