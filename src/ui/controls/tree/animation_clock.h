// The clock animations run on: the window's animation timer advances them with its time, and
// themes start them at this clock's now. Tests put a manual clock in its place.
#pragma once

class tick_clock;

// Seconds of the animation clock.
double animation_time();
// Null restores the system tick clock. Main thread.
void set_animation_clock(tick_clock* clock);
