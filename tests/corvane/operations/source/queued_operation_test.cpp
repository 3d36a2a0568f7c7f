// A queued operation dropped unrun is freed once its caller has cancelled it, in either order, and
// never before: until then the caller may still cancel through its pointer.
#include "core/concurrency/work_queue.h"
#include "corvane/operations/operations/repository_operation.h"
#include "corvane/operations/source/queued_operation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct counted_operation {
    explicit counted_operation(int& destroyed) : destroyed_(destroyed) {}
    ~counted_operation() { ++destroyed_; }
    bool is_cancelled() const { return hand_over.is_cancelled(); }
    bool dropped_from_queue() { return hand_over.mark_dropped(); }
    // As the operations do: a cancel after the drop frees.
    void cancel() {
        if (hand_over.mark_cancelled())
            delete this;
    }
    queue_hand_over hand_over;
    int& destroyed_;
};

TEST(queued_operation, a_dropped_item_frees_its_operation_once_the_caller_has_cancelled) {
    int destroyed = 0;
    auto* cancelled_first = new counted_operation(destroyed);
    auto* cancelled_later = new counted_operation(destroyed);
    {
        work_queue queue;
        queue.post(
            [queued = queued_operation<counted_operation>(cancelled_first)]() mutable { (void)queued; });
        queue.post(
            [queued = queued_operation<counted_operation>(cancelled_later)]() mutable { (void)queued; });
        cancelled_first->cancel();
        EXPECT_EQ(destroyed, 0) << "a cancel before the drop leaves the item to free it";
        queue.clear();
    }
    EXPECT_EQ(destroyed, 1) << "the drop frees the cancelled operation and leaves the other to its caller";
    cancelled_later->cancel();
    EXPECT_EQ(destroyed, 2) << "a cancel after the drop frees the operation";
}

TEST(queued_operation, an_item_that_runs_takes_the_operation) {
    int destroyed = 0;
    auto* operation = new counted_operation(destroyed);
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
