// Touch events reach controls through a gesture recogniser whose gestures are replayed as the mouse
// and wheel events they stand for, through the window's own event handler, so that every control
// written for the mouse works with a finger unchanged.
#pragma once

#include "core/memory/ref_counted.h"
#include "platform/px_event.h"
#include "ui/controls/input/gesture_recognizer.h"

class control;

// Feeds the primary contact of a touch event to the recogniser (other fingers are ignored) and
// replays what it recognises. True for every touch event, whether or not a contact was used; false
// for other kinds, which the caller handles otherwise. The recogniser must live as long as the
// control.
bool handle_touch_event(const px_event_t& event, SP<control> owner, gesture_recognizer& recogniser);

// Replays each gesture through the event handler of the owner's native window (nothing happens
// without one): a tap as a press and release of the left button half a pixel inside the touched
// pixel, a long press the same with the right button, a drag as a left press, moves and release, a
// pan as a scroll event of the opposite movement. While a fling runs, the recogniser is polled again
// every 16 ms; the poll holds a reference to the owner.
void handle_gesture_output(SP<control> owner, gesture_recognizer& recogniser, gesture_output output);

// The size synthetic touch presses report for their contact (the mouse reports 1).
inline constexpr double touch_contact_size = 12.0;
