// The results the lexed diff source delivers: one file's lexed diff with its display blocks, an
// image diff, and a lexed three-way merge.
#pragma once

#include "corvane/lexed/text/lexed_file.h"
#include "ostrel/diff/merge_text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One hunk as the views show it: the line diff's starts and counts (0-based) and how many
// unchanged new-side lines to show before and after it.
struct diff_display_hunk {
    uint64_t old_start = 0;
    uint64_t old_count = 0;
    uint64_t new_start = 0;
    uint64_t new_count = 0;
    uint64_t context_before = 0;
    uint64_t context_after = 0;
};

// One box of the inline view: one or more hunks with their context, line after line. The box's
// tokens are not kept: inline_block_tokens builds them from the two sides when the box is shown,
// as a copy per box would hold the whole text's tokens again for a new file.
struct inline_diff_block {
    std::string symbol; // the symbol around the box; empty when none
    // Code-point offset in the new text of new line (new start of the first hunk + 1); 0 when
    // that line does not exist.
    uint64_t symbol_position = 0;
    // One entry per displayed line; -1 where the line does not exist on that side.
    std::vector<int32_t> old_line_numbers;
    std::vector<int32_t> new_line_numbers;
    uint64_t first_hunk = 0;
    uint64_t hunk_count = 0;

    // The row's new line number; for a row without one, `missing` is set and the nearest number
    // before it (else after it) is returned; 0 when there is none or the row is out of range.
    int32_t new_line_at(size_t row, bool& missing) const;
};

// Row kinds of the side-by-side columns.
enum : int32_t {
    side_row_filler_left = 0,  // left column: filler
    side_row_deleted = 1,      // left column: deleted line
    side_row_inserted = 0,     // right column: inserted line
    side_row_filler_right = 1, // right column: filler
    side_row_context = 2,      // both columns
};

// One box of the side-by-side view; its columns' tokens come from side_by_side_block_tokens.
struct side_by_side_diff_block {
    std::string old_symbol;
    std::string new_symbol;
    uint64_t old_symbol_position = 0;
    uint64_t new_symbol_position = 0;
    // Left: 2 context, 1 deleted, 0 filler. Right: 2 context, 0 inserted, 1 filler.
    std::vector<int32_t> old_line_kinds;
    std::vector<int32_t> new_line_kinds;
    // -1 for filler rows.
    std::vector<int32_t> old_line_numbers;
    std::vector<int32_t> new_line_numbers;
    uint64_t first_hunk = 0;
    uint64_t hunk_count = 0;

    int32_t new_line_at(size_t row, bool& missing) const;
};

// Why a side was not read: the size limits' messages, or a read that failed otherwise.
enum : uint32_t {
    diff_limit_none = 0,
    diff_limit_automatic = 1,  // "Automatic diff size limit exceeded"
    diff_limit_diff = 2,       // "Diff size limit exceeded"
    diff_limit_unreadable = 3, // the file or object could not be read
};

struct lexed_diff {
    uint32_t limit_state = diff_limit_none; // non-zero: only the stats, syntax and options are filled
    lexed_file old_side;
    lexed_file new_side;
    std::vector<inline_diff_block> inline_blocks;
    std::vector<side_by_side_diff_block> side_by_side_blocks;
    uint64_t deleted_line_count = 0;
    uint64_t inserted_line_count = 0;
    SP<Syntax> syntax;
    bool binary = false; // a side holds a NUL in its first 8000 bytes; nothing is lexed
    bool has_changes = false;
    // The request's options.
    bool entire_file = false;
    uint64_t first_line = 0;
    uint64_t end_line = 0;
    bool ignore_whitespace = false;
    bool whitespace_hunks_ready = false;
    std::vector<diff_display_hunk> hunks;            // of the exact line diff
    std::vector<diff_display_hunk> whitespace_hunks; // of the diff that ignores white space
    // Counts rebuilds of the display lines in place, so that views holding this object re-read it.
    uint64_t revision = 0;
};

struct image_diff {
    std::shared_ptr<std::vector<uint32_t>> old_pixels;
    std::shared_ptr<std::vector<uint32_t>> new_pixels;
    uint32_t old_width = 0;
    uint32_t old_height = 0;
    uint32_t new_width = 0;
    uint32_t new_height = 0;
    bool old_has_alpha = false;
    bool new_has_alpha = false;
    bool differs = false; // the two byte texts differ
};

// What request_diff delivers: a lexed diff or an image diff.
struct file_diff {
    enum content_kind : uint32_t { lexed = 0, image = 1 };
    content_kind kind = lexed;
    std::shared_ptr<lexed_diff> diff;
    std::shared_ptr<image_diff> images;
};

struct lexed_merge {
    std::vector<ostrel::merge_region> regions;
    lexed_file base;
    lexed_file ours;
    lexed_file theirs;
    lexed_file merged; // the merged text, a conflict written as one empty line
};
