// Shifting, joining and following row change lists.
#include "ui/builders/lists/row_changes.h"

// Copies, joins and follows change records, whose indexes each count rows as the records before
// them left them.
row_change_list offset_changes(const row_change_list& changes, int64_t offset) {
    row_change_list out = changes;
    for (auto& c : out)
        c.index += offset;
    return out;
}

void append_changes(row_change_list& target, int64_t& offset, const row_change_list& changes,
                    int64_t row_count) {
    for (const auto& c : changes) {
        target.push_back(c);
        target.back().index += offset;
    }
    offset += row_count;
}

int64_t map_row_through_changes(int64_t row, const row_change_list& changes) {
    for (const auto& c : changes) {
        // With index 2, removed 1 and inserted 3, row 5 becomes 7, while row 2 itself was removed
        // and stays at 2.
        if (row >= c.index + c.removed)
            row += c.inserted - c.removed;
        else if (row >= c.index)
            row = c.index;
    }
    return row;
}
