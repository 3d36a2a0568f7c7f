// TextBufferSelection: one view's editing state of a buffer. So far its selection regions, which
// follow every edit of the buffer.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/buffer/regions/region_set.h"

#include <cstdint>

class TextBuffer;

class TextBufferSelection : public ref_counted {
public:
    // Made by TextBuffer::add_selection, which registers it.
    explicit TextBufferSelection(SP<TextBuffer> buffer);

    // delta > 0: delta characters inserted at pos; delta <= 0: [pos, pos - delta] erased. stay
    // keeps a caret at pos in front of inserted text.
    void adjust_for_edit(int64_t pos, int64_t delta, bool stay);

    region_set& regions() { return selection_; }
    const region_set& regions() const { return selection_; }
    TextBuffer& buffer() const { return *buffer_; }

protected:
    ~TextBufferSelection() override;

private:
    SP<TextBuffer> buffer_;
    region_set selection_;
};
