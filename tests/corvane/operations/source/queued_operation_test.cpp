// A queued operation dropped unrun is freed once its caller has cancelled it, and never before:
// until then the caller may still cancel through its pointer.
#include "core/concurrency/work_queue.h"
#include "corvane/operations/source/queued_operation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct counted_operation {
    explicit counted_operation(int& destroyed) : destroyed_(destroyed) {}
    ~counted_operation() { ++destroyed_; }
    bool is_cancelled() const { return cancelled; }
    bool cancelled = false;
    int& destroyed_;
};

TEST(queued_operation, a_dropped_item_frees_only_a_cancelled_operation) {
    int destroyed = 0;
    auto* cancelled_first = new counted_operation(destroyed);
    auto* still_held = new counted_operation(destroyed);
    {
        work_queue queue;
        queue.post(
            [queued = queued_operation<counted_operation>(cancelled_first)]() mutable { (void)queued; });
        queue.post([queued = queued_operation<counted_operation>(still_held)]() mutable { (void)queued; });
        cancelled_first->cancelled = true;
        queue.clear();
    }
    EXPECT_EQ(destroyed, 1) << "the cancelled operation is freed, the held one is left to its caller";
    delete still_held;
}

TEST(queued_operation, an_item_that_runs_takes_the_operation) {
    int destroyed = 0;
    auto* operation = new counted_operation(destroyed);
    operation->cancelled = true;
    std::unique_ptr<counted_operation> taken;
    {
        queued_operation<counted_operation> queued(operation);
        queued_operation<counted_operation> moved(std::move(queued));
        taken.reset(moved.take());
    }
    EXPECT_EQ(destroyed, 0) << "a taken operation belongs to the taker";
    EXPECT_EQ(taken.get(), operation);
}

} // namespace
