// Loops of the working-tree scan spread over the process's task scheduler.
#pragma once

#include "core/concurrency/parallel_for.h"

namespace ostrel {

// Calls body(it) for every it in [first, last), one element per task, and returns when all have
// returned. The body must only touch state of its own element. When another thread outside the
// scheduler is running a loop on it, the calling thread runs this one alone rather than wait.
template <class Iterator, class Body>
void run_in_parallel(Iterator first, Iterator last, Body& body) {
    auto* root = root_parallel_for_task<Iterator, Body, 1>::create(first, last, &body);
    if (global_task_scheduler().try_run_and_wait(root))
        return;
    root->destroy(true);
    for (Iterator it = first; it != last; ++it)
        body(it);
}

} // namespace ostrel
