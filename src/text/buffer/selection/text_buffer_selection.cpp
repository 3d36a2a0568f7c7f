// The selection's registration with its buffer and how its regions follow edits.
#include "text/buffer/selection/text_buffer_selection.h"

#include "text/buffer/buffer/text_buffer.h"

// Starts a selection with one caret at 0, moves its regions along with edits and unregisters it at
// the end, while buffer_ still holds the buffer.
TextBufferSelection::TextBufferSelection(SP<TextBuffer> buffer) : buffer_(std::move(buffer)) {
    region_set_add(selection_, text_region{0, 0, -1.0});
}

TextBufferSelection::~TextBufferSelection() {
    buffer_->remove_selection(this);
}

void TextBufferSelection::adjust_for_edit(int64_t pos, int64_t delta, bool stay) {
    // A delta of -3 at 5 erases 5 to 8.
    if (delta <= 0)
        region_set_adjust_erase(selection_, text_region{pos, pos - delta, -1.0}, true);
    else
        region_set_adjust_insert(selection_, pos, delta, stay, true);
}
