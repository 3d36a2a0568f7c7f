// Bringing a text field's buffer, which the user may be editing, to the text a page renders.
#pragma once

#include "core/text/substring.h"

class TextBuffer;

// Replaces only the lines that differ, in one undo group with an empty name, so carets and
// selections on unchanged lines stay where they are. A read-only buffer is changed all the same.
// The buffer ends holding exactly text.
void sync_buffer_text(TextBuffer& buffer, substring text);
