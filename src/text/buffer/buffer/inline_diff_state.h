// The inline diff's state inside a TextBuffer: the colour list the renderer reads and the old
// texts its phantoms' tokens point into. Its address keys the shown hunks and their phantoms.
#pragma once

#include "text/buffer/buffer/text_buffer.h"

#include <deque>
#include <string>

struct TextBuffer::inline_diff_state {
    inline_diff_colors colors;
    // Rebuilt with every rebuild; a deque, so texts never move while tokens point into them.
    std::deque<std::u32string> texts;
};
