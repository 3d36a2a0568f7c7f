// Click counting for button presses: single, double and triple clicks by time and distance.
#pragma once

#include <cstdint>

#include "platform/state/window_record.h"

// The click count of a press at a time (ms, wrapping) and client position (DIP). Two presses of a
// button within the double-click time and distance are a double click, counted 2 for the left
// button; a left press within the same time and distance of a left double click is a triple click
// (3). Any other press counts 1 and cancels a pending triple click.
int32_t count_click(click_state& state, int32_t button, uint32_t time, vec2 position,
                    uint32_t double_click_time, double double_click_distance);
