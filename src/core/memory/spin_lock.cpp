// The spin lock's back-off: pauses while the wait is short, then yields the processor.
#include "core/memory/spin_lock.h"

#include <sched.h>

void spin_lock::lock_slow() {
    int32_t n = 1;
    for (;;) {
        if (n > 16) {
            sched_yield();
        } else {
            for (int32_t i = 0; i <= n; ++i) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#elif defined(__aarch64__)
                asm volatile("yield");
#endif
            }
            n *= 2;
        }
        int32_t expected = 0;
        if (state_.compare_exchange_strong(expected, 1, std::memory_order_seq_cst))
            return;
    }
}
