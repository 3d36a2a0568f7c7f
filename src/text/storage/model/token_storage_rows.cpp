// Rows and columns of the storage, found through the line-break sums of the chunk tree.
#include "text/storage/model/token_storage.h"

#include <algorithm>

// Counts the line breaks before the position on one descent. A break belongs to the row it ends:
// in "ab\ncd" position 2 is row 0 and position 3 is row 1. At the end of the text the descent runs
// out on the right with all breaks counted.
int64_t TokenStorage::row_at(int64_t position) {
    int64_t left_over = std::clamp<int64_t>(position, 0, size());
    int64_t rows = 0;
    chunk_node* node = tree_.root();
    while (node) {
        const chunk_sums left = tree_.node_total(node->left);
        if (left_over < left.characters) {
            node = node->left;
            continue;
        }
        rows += left.line_breaks;
        left_over -= left.characters;
        if (left_over < node->own.characters) {
            for (uint32_t i = 0; i < node->count; ++i) {
                if (left_over < node->chunk_counts[i])
                    return rows;
                rows += node->line_break_flags[i];
                left_over -= node->chunk_counts[i];
            }
        }
        rows += node->own.line_breaks;
        left_over -= node->own.characters;
        node = node->right;
    }
    return rows;
}

// Finds the break numbered row and returns the position just after it: in "ab\ncd" row 1 starts at
// 3. Rows up to 0 give 0, rows past the last give the text's size.
int64_t TokenStorage::row_start(int64_t row) {
    if (row <= 0)
        return 0;
    const chunk_sums total = tree_.totals();
    if (row > total.line_breaks)
        return total.characters;
    int64_t wanted = row;
    int64_t before = 0;
    chunk_node* node = tree_.root();
    while (node) {
        const chunk_sums left = tree_.node_total(node->left);
        if (wanted <= left.line_breaks) {
            node = node->left;
            continue;
        }
        wanted -= left.line_breaks;
        before += left.characters;
        if (wanted <= node->own.line_breaks) {
            for (uint32_t i = 0; i < node->count; ++i) {
                before += node->chunk_counts[i];
                if (node->line_break_flags[i] && --wanted == 0)
                    return before;
            }
        }
        wanted -= node->own.line_breaks;
        before += node->own.characters;
        node = node->right;
    }
    return total.characters;
}

void TokenStorage::row_col(int64_t position, int32_t& row, int32_t& column) {
    position = std::clamp<int64_t>(position, 0, size());
    const int64_t r = row_at(position);
    row = int32_t(r);
    column = int32_t(position - row_start(r));
}

// Negative rows and columns count as 0. Without clamp_to_row a long column runs on into later
// rows: in "ab\ncd" row 0, column 9 gives 5, with it 2.
int64_t TokenStorage::text_point(int32_t row, int32_t column, bool clamp_to_row) {
    tokenise_to(0);
    lay_out_dirty();
    const int64_t start = row_start(std::max(row, 0));
    int64_t position = std::min(start + std::max(column, 0), size());
    if (clamp_to_row) {
        const int64_t next = row_start(int64_t(std::max(row, 0)) + 1);
        // The test next > start guards an empty last row: in "ab\n" row 1 has start and next at 3,
        // and the newline at 2 belongs to row 0.
        const int64_t row_end = next > start && char_at(next - 1) == U'\n' ? next - 1 : next;
        position = std::min(position, row_end);
    }
    return position;
}
