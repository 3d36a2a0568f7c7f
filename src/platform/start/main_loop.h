// Inside the platform layer: the main loop, which takes the message queue's messages, window-system
// events, paints and due timed work in turn, and waits on all their descriptors with one poll.
#pragma once

// Opens the loop's descriptors (wake, timer, session signals); false when one cannot be made.
bool loop_open();
// Closes them and drops queued messages, the pending quit and the extra descriptors.
void loop_close();

// True when a turn would find something to take: a message, an input event, a window to paint, a
// due timer or a signal.
bool loop_message_waiting();
