// Composition in place: the input method's composition events drive the focused text control's
// input client, so the text being composed shows inside the control while the input method shows
// only its candidates. Main thread.
#pragma once

#include <string>

struct px_window_t;

// A composition starts.
void ime_preedit_start(px_window_t* window);
// The whole composition text now, with the caret inside it (-1: none, the text is selected).
void ime_preedit_draw(px_window_t* window, const std::u32string& text, int32_t caret);
// The composition ends; result_follows: its result is already queued and comes as text.
void ime_preedit_done(px_window_t* window, bool result_follows);
// Text typed or committed: true when it was the result of the composition in progress (it then
// went to the client, not to the window as characters).
bool ime_result(px_window_t* window, const std::u32string& text);
// Installs the input method's hooks (cancel from outside, candidate place, composition strings).
void ime_install_hooks();
