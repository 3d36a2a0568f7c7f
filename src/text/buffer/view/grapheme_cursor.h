// Stepping a view's text one character at a time, where a character is a whole grapheme (flag
// pairs, combining marks, joiner sequences) and folded text is stepped over whole.
#pragma once

#include "text/buffer/regions/region_set.h"

#include <cstdint>

class TextBuffer;
class TextBufferView;

class grapheme_cursor {
public:
    // pos is clamped to the text (forward) or to 0 (backward).
    grapheme_cursor(TextBuffer& buffer, const region_set& folds, int64_t pos, bool forward);

    // One grapheme on; at the end of the text (or 0 backward) the position stays.
    int64_t step();
    int64_t position() const { return pos_; }

private:
    // 0 outside the text.
    char32_t at(int64_t pos) const;
    int64_t step_forward();
    int64_t step_backward();

    TextBuffer& buffer_;
    const region_set& folds_;
    int64_t size_;
    int64_t pos_;
    bool forward_;
};

// One grapheme away, clamped to the text.
int64_t step_character(TextBufferView& view, int64_t pos, bool forward);
int64_t next_caret_position(TextBufferView& view, int64_t pos);
// pos - 1, or the start of a fold that starts before pos - 1 and reaches pos; -1 at 0, which
// erasing clamps away. One code point back, not one grapheme.
int64_t previous_caret_position(TextBufferView& view, int64_t pos);
