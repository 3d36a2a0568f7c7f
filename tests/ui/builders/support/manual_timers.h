// Timeouts on a work queue that runs only when the test moves its clock.
#pragma once

#include "core/concurrency/clock.h"
#include "core/concurrency/queue_runner.h"
#include "core/concurrency/timer.h"

struct manual_timers {
    manual_tick_clock clock{1000};
    work_queue queue{clock};
    manual_queue_runner runner{queue};
    work_queue_timer_scheduler timers{queue};

    void advance(int64_t ms) {
        clock.advance(ms);
        runner.run_until_idle();
    }
};
