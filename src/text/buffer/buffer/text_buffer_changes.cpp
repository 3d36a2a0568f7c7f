// Change records for the buffer's change listeners.
#include "text/buffer/buffer/text_buffer.h"
#include "text/storage/tree/chunk.h"

// Builds a change record from the storage as it stands, so the edits call it before they change
// the text: both positions refer to the old text.
position_figures TextBuffer::figures_at(int64_t position) {
    position_figures figures;
    storage_->row_col_units(position, figures.row, figures.column, figures.column_utf16, figures.column_utf8);
    return figures;
}

void TextBuffer::record_change(int64_t start, int64_t end, u32_range removed, u32_range inserted) {
    change_record record;
    record.start = start;
    record.start_figures = figures_at(start);
    record.end = end;
    record.end_figures = end == start ? record.start_figures : figures_at(end);
    // Of the removed text just the lengths are kept, whereas the inserted text is stored whole.
    for (const char32_t* p = removed.begin; p != removed.end; ++p) {
        record.removed_utf16 += utf16_units(*p);
        record.removed_utf8 += utf8_units(*p);
    }
    record.inserted = utf32_to_utf8(inserted);
    pending_changes_.push_back(std::move(record));
}
