// What a buffer keeps for its change listeners about one primitive edit: where it happened, in
// every unit a listener may count in, and what it put there.
#pragma once

#include <cstdint>
#include <string>

// A position as row and column, the column counted in code points, UTF-16 units and UTF-8 bytes
// from the row's start.
struct position_figures {
    int32_t row = 0;
    int32_t column = 0;
    int32_t column_utf16 = 0;
    int32_t column_utf8 = 0;

    bool operator==(const position_figures&) const = default;
};

// The removed stretch is [start, end) of the text before the edit.
struct change_record {
    int64_t start = 0;
    position_figures start_figures;
    int64_t end = 0;
    position_figures end_figures;
    int64_t removed_utf16 = 0;
    int64_t removed_utf8 = 0;
    std::string inserted;
};
