// Typing's edit at every region of a view's selection: the one place typed text meets the buffer.
#pragma once

#include <string>

class TextBufferView;

// Replaces each non-empty region with text; an empty region gets the text inserted at its caret,
// or, in overwrite mode, the characters after the caret (up to the line's end) replaced.
void type_into_view(TextBufferView& view, const std::u32string& text, bool overwrite);
