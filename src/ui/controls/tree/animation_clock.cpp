// The clock animations run on.
#include "ui/controls/tree/animation_clock.h"

#include "core/concurrency/clock.h"

namespace {

// Supplies animation time in seconds from one replaceable clock, falling back to the system's
// while this pointer is null.
tick_clock* current_clock = nullptr;

} // namespace

double animation_time() {
    tick_clock& clock = current_clock ? *current_clock : system_tick_clock();
    // 1500 ms gives 1.5.
    return static_cast<double>(clock.now_ms()) / 1000.0;
}

void set_animation_clock(tick_clock* clock) {
    current_clock = clock;
}
