// The caret's blink curve: its opacity at a time, in steps of 16, and when that next changes.
#pragma once

#include <cstdint>

// style: 0 solid, 1 smooth, 2 phase, 3 blink. start is when the caret last moved; period is one
// whole on-and-off cycle in seconds (0 or less: no blinking).
uint8_t caret_alpha(double now, double start, double period, int32_t style);
// Seconds from now until caret_alpha changes, looked for in thirtieths of a second up to one
// second ahead; 0.1 when it does not change in that time.
double caret_next_change(double now, double start, double period, int32_t style);
