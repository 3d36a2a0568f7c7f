// The rescan.
#include "corvane/operations/operations/rescan_operation.h"

#include "ostrel/repository/repository.h"

#include <new>

void rescan_operation::cancel() {
    callback_ = nullptr;
    if (hand_over_.mark_cancelled())
        delete this;
}

void rescan_operation::run(ostrel::repository& repository) {
    const auto mask = static_cast<ostrel::reload_mask>(flags_ & 0x1F);
    // A rescan the memory ran out under fails alone; the next one reads the repository again.
    try {
        if (mask != ostrel::reload_mask::none) {
            optional<error> failure;
            repository.reload(failure, mask, nullptr);
            if (failure)
                result_.set_error(failure->message);
        }
        repository.snapshot(snapshot_);
    } catch (const std::bad_alloc&) {
        fail(out_of_memory_text);
    }
}

void rescan_operation::deliver() {
    if (callback_)
        callback_(result_, std::move(snapshot_));
}
