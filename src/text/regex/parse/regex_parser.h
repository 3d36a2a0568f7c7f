// Parsing a UTF-8 pattern into a regex_node tree.
#pragma once

#include "core/text/substring.h"
#include "text/regex/parse/regex_node.h"

#include <cstdint>
#include <string>

class char_set_table;
class memory_arena;

inline constexpr uint32_t no_capture_limit = ~uint32_t{0};

// Bit 0: the match may not be empty; bit 1: no empty match at the search start.
inline constexpr uint32_t end_flag_not_empty = 1;
inline constexpr uint32_t end_flag_not_empty_at_start = 2;

struct regex_parse_options {
    uint32_t end_flags = 0;
    // Groups from this number on do not capture.
    uint32_t capture_limit = no_capture_limit;
};

// The first error: its message and where it is, counted from 0 in code points (the line is the
// number of line feeds before it, the column the code points since the last one).
struct regex_parse_error {
    std::string message;
    uint32_t line = 0;
    uint32_t column = 0;
};

// The tree, or null with the error written to error (when given). Nodes live in arena; sets are
// interned into sets. capture_count receives the groups that capture.
regex_node* parse_regex(substring pattern, const regex_parse_options& options, uint32_t& capture_count,
                        char_set_table& sets, memory_arena& arena, regex_parse_error* error);
