// Dialog boxes as our own modal windows: the window layer's answer to the platform's dialog hook.
#pragma once

#include "platform/px_dialog.h"

// Makes the platform show its message boxes, questions and path prompts with show_dialog_window.
void install_dialog_box_hook();

// Shows the box in a modal window owned by owner (may be null), centred on it, and runs a nested
// loop until a button is pressed (its index), or Esc or the close box cancels (-1). -1 at once when
// the window cannot be made.
int show_dialog_window(px_window_t* owner, px_dialog_box& box);
