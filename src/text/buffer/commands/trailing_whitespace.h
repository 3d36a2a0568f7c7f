// Trailing spaces and tabs: finding them in the whole text or in the modified lines only, and
// erasing them in one undoable edit, keeping what lies before carets when asked, and the trim before
// a save.
#pragma once

#include "text/buffer/regions/region_set.h"

class TextBuffer;
class TextBufferView;

// The runs of tabs and blanks before a line end, in [0, size] or, with only_modified, within the
// modified hunks; none when the search fails.
region_set trailing_whitespace_regions(TextBuffer& buffer, bool only_modified);
// Erases the regions, last first, inside an edit named "trim_trailing_white_space".
void erase_trailing_whitespace(TextBuffer& buffer, const region_set& regions);
void trim_buffer_trailing_whitespace(TextBuffer& buffer, bool only_modified);
// Unless trim_on_caret, white space between a line's text and a caret after it stays.
void trim_view_trailing_whitespace(TextBufferView& view, bool trim_on_caret, bool only_modified);
// The trim the buffer's "trim_on_save" settings ask for, called by the owner before the text is
// written out; without a view no caret is spared.
void trim_on_save(TextBuffer& buffer, TextBufferView* view);
