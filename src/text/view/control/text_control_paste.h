// Pasting a clipboard into a text control: the clipboard's text and private record are read at
// once, and the text goes in as whole lines, one piece per selection, or re-indented.
#pragma once

#include "platform/px_clipboard.h"

#include <cstdint>
#include <functional>

class skyline_text_control;

// Receives the number of characters inserted.
using paste_done = std::function<void(int64_t)>;

// position -1 pastes at every selection region, else at that position. indent re-indents the text
// to the place it lands (paste_and_indent); multi_line false keeps only the first line. Nothing
// happens, not even done, when the clipboard holds no text.
void paste_clipboard(skyline_text_control* control, int64_t position, px_clipboard_t which, bool indent,
                     bool multi_line, paste_done done);
