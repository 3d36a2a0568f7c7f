// The program's line diff: two byte texts compared line by line into hunks without context.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <vector>

// One hunk of a line diff. Starts are 0-based line indexes; when a count is 0 its start is the
// number of lines above the hunk on that side. The text ranges borrow from the compared texts (the
// last line's line feed included) and are empty with null pointers for a side with no lines.
struct diff_hunk {
    uint64_t old_start = 0;
    uint64_t old_count = 0;
    uint64_t new_start = 0;
    uint64_t new_count = 0;
    substring old_text;
    substring new_text;
};

// Hunks in text order, never adjacent (at least one unchanged line lies between two). With
// ignore_whitespace, lines that differ only in white space are equal. Empty when the texts are
// equal, and also when the engine fails (never a partial list).
std::vector<diff_hunk> diff_lines(substring old_text, substring new_text, bool ignore_whitespace);
