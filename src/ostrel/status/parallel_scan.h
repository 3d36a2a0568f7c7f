// Loops of the working-tree scan spread over the process's task scheduler.
#pragma once

#include "core/concurrency/parallel_for.h"

#include <mutex>

namespace ostrel {

// Held by a thread outside the scheduler while it runs a loop: the scheduler lends its calling
// seat to one such thread at a time.
std::mutex& scan_loop_seat();

// Calls body(it) for every it in [first, last), one element per task, and returns when all have
// returned. The body must only touch state of its own element. When another thread outside the
// scheduler holds the seat, the calling thread runs the loop alone.
template <class Iterator, class Body>
void run_in_parallel(Iterator first, Iterator last, Body& body) {
    task_scheduler& scheduler = global_task_scheduler();
    auto run = [&] {
        scheduler.run_and_wait(root_parallel_for_task<Iterator, Body, 1>::create(first, last, &body));
    };
    if (scheduler.current_worker_index() >= 0) {
        run();
        return;
    }
    std::unique_lock<std::mutex> seat(scan_loop_seat(), std::try_to_lock);
    if (seat.owns_lock()) {
        run();
        return;
    }
    for (Iterator it = first; it != last; ++it)
        body(it);
}

} // namespace ostrel
