// Handing a finished operation back to the delivery queue, where its callback runs, also when the
// memory runs out on the way: its caller always hears how the request ended.
#pragma once

#include "core/base/error.h"
#include "core/concurrency/memory_retry.h"
#include "core/concurrency/work_queue.h"
#include "corvane/operations/source/queued_operation.h"

#include <memory>
#include <string>

// The failure is made without memory: the text fits the string's own buffer.
static_assert(std::char_traits<char>::length(out_of_memory_text) <= std::string().capacity());

// On the delivery queue: delivers the operation unless its caller cancelled it meanwhile.
template <class Operation>
class delivery_item final : public work_item {
public:
    explicit delivery_item(Operation* operation) : queued_(operation) {}
    void run() override {
        const std::unique_ptr<Operation> taken(queued_.take());
        if (!taken->is_cancelled())
            taken->deliver();
    }

private:
    queued_operation<Operation> queued_;
};

// On the queue thread that ran the operation, which owns it until here. When the memory for the
// hand-back runs out, the operation fails with out_of_memory_text instead (dropping what it had
// made) and that failure is handed back. While the delivery queue has no room even for that, the
// thread tries again until it fits or the caller cancelled (the caller has then forgotten the
// operation, which goes with the item, or here when there is none).
template <class Operation>
void hand_back(work_queue& delivery, std::unique_ptr<Operation> finished) {
    Operation* const operation = finished.get();
    bool failed = false;
    post_when_memory_allows(
        delivery,
        [&]() -> std::unique_ptr<work_item> {
            auto item = std::make_unique<delivery_item<Operation>>(operation);
            finished.release();
            return item;
        },
        [&] {
            if (!failed) {
                operation->fail(out_of_memory_text);
                failed = true;
            }
            return operation->is_cancelled();
        });
}
