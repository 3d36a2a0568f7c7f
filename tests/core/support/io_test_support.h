// Helpers for the I/O scheduler and file-system tests: a main-queue runner the test thread drives,
// and the name of the calling thread.
#pragma once

#include "core/concurrency/queue_runner.h"

#include <pthread.h>
#include <string>

// Stands in for the main thread's runner: the test thread blocks until something is posted, then
// runs what is due.
class test_main_runner : public basic_queue_runner {
public:
    using basic_queue_runner::basic_queue_runner;

    // Waits for posts and runs them until `count` items have run in all.
    void run_items(size_t count) {
        size_t total = 0;
        while (total < count) {
            wait_for_signal(0);
            int64_t next_due = 0;
            size_t ran = 0;
            run_pass(next_due, &ran);
            total += ran;
        }
    }
    // Runs posted items, waiting for more, until done() holds after a pass.
    template <class Done>
    void run_until(Done done) {
        while (!done()) {
            int64_t next_due = 0;
            size_t ran = 0;
            run_pass(next_due, &ran);
            if (!done() && ran == 0)
                wait_for_signal(0);
        }
    }
    // Runs what is queued now, without waiting.
    size_t run_ready() {
        int64_t next_due = 0;
        size_t ran = 0;
        run_pass(next_due, &ran);
        return ran;
    }
};

inline std::string current_thread_name() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}
