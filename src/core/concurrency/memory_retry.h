// Retrying a step that found no memory (handing a result back, say) instead of dropping it: the
// thread waits for memory rather than whoever expects the step waiting for ever.
#pragma once

#include <algorithm>
#include <chrono>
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
