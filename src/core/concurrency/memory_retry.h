// Retrying a step that found no memory (handing a result back, say) instead of dropping it: the
// thread waits for memory rather than whoever expects the step waiting for ever.
#pragma once

#include "core/concurrency/work_queue.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

// Calls `attempt` until it answers true without throwing std::bad_alloc. After each try that did
// not, `failed` is called; when it answers true the retrying stops. Between tries the thread
// pauses, each pause twice the last, up to a tenth of a second. True when the attempt succeeded.
template <class Attempt, class Failed>
bool retry_until_memory_allows(Attempt attempt, Failed failed) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        try {
            if (attempt())
                return true;
        } catch (const std::bad_alloc&) {
        }
        if (failed())
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

// Posts the item make_item gives to the queue, retrying as above while the memory for the item or
// for its room in the queue runs out; make_item is called until it succeeds once, and the item is
// kept across tries. True once posted.
template <class MakeItem, class Failed>
bool post_when_memory_allows(work_queue& queue, MakeItem make_item, Failed failed) {
    std::unique_ptr<work_item> item;
    return retry_until_memory_allows(
        [&] {
            if (!item)
                item = make_item();
            return queue.try_post(item);
        },
        failed);
}
