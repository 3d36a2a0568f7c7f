// Posting in due order and taking what is due.
#include "core/concurrency/work_queue.h"

#include <algorithm>
#include <new>

namespace {

bool due_before(int64_t due, const queue_entry& entry) {
    return due < entry.due;
}

} // namespace

work_queue::~work_queue() {
    // An item's destructor may post again; those items go too.
    while (size() != 0)
        clear();
}

void work_queue::post(work_item* item, int32_t delay_ms) {
    std::unique_ptr<work_item> owned(item);
    if (!try_post(owned, delay_ms))
        throw std::bad_alloc();
}

bool work_queue::try_post(std::unique_ptr<work_item>& item, int32_t delay_ms) noexcept {
    const int64_t due = delay_ms == 0 ? 0 : clock_.now_ms() + int64_t(delay_ms);
    {
        mutex_lock hold(mutex_);
        // The room is made before the item moves in, so that a failed growth leaves it with the
        // caller; the growth stays geometric.
        if (entries_.size() == entries_.capacity()) {
            try {
                entries_.reserve(entries_.empty() ? 8 : 2 * entries_.capacity());
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        if (!entries_.empty() && entries_.back().due != 0) {
            auto at = std::upper_bound(entries_.begin(), entries_.end(), due, due_before);
            entries_.insert(at, queue_entry{due, std::move(item)});
        } else {
            entries_.push_back(queue_entry{due, std::move(item)});
        }
    }
    // After the unlock, so that the woken thread does not run into the held lock.
    if (work_queue_runner* r = runner())
        r->wake();
    return true;
}

void work_queue::take_due(std::vector<queue_entry>& out, int64_t& next_due) {
    mutex_lock hold(mutex_);
    if (entries_.empty() || entries_.back().due == 0) {
        out.swap(entries_);
        next_due = 0;
        return;
    }
    const int64_t now = clock_.now_ms();
    auto bound = std::upper_bound(entries_.begin(), entries_.end(), now, due_before);
    out.clear();
    out.insert(out.end(), std::make_move_iterator(entries_.begin()), std::make_move_iterator(bound));
    entries_.erase(entries_.begin(), bound);
    next_due = entries_.empty() ? 0 : entries_.front().due;
}

void work_queue::clear() {
    std::vector<queue_entry> doomed;
    {
        mutex_lock hold(mutex_);
        doomed.swap(entries_);
    }
    doomed.clear();
}

size_t work_queue::size() {
    mutex_lock hold(mutex_);
    return entries_.size();
}
