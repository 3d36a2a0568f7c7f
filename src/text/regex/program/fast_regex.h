// A compiled pattern: its program and the sets the program names by index.
#pragma once

#include "text/regex/program/program_code.h"
#include "text/regex/sets/char_set.h"

#include <cstdint>
#include <vector>

class char_set_table;

struct fast_regex {
    // Empty until something is compiled.
    regex_program program;
    // Set 0 is always the word set, which word boundaries test.
    std::vector<char_set> sets;
    // Twice the capture groups the program records.
    uint32_t slot_count = 0;

    fast_regex();

    // The index in sets of the set interned under hash (the empty set when absent), appending a
    // copy when no equal set is listed yet.
    static uint32_t set_index(const char_set_table& table, uint64_t hash, std::vector<char_set>& sets);
};
