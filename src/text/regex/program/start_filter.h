// Which ASCII characters can begin a match: a run with no live thread skips the others.
#pragma once

#include "text/regex/sets/char_set.h"

#include <cstdint>
#include <vector>

struct start_filter {
    uint32_t ascii[4] = {~0u, ~0u, ~0u, ~0u};
    // False when every position may begin a match (an empty match, a lookahead, or code too
    // involved to follow).
    bool active = false;

    bool may_start(uint32_t c) const { return (ascii[c / 32] >> (c % 32)) & 1u; }
};

// Follows the code from offset 0 up to the first consuming instruction of every path.
start_filter compute_start_filter(const std::vector<uint8_t>& program, const std::vector<char_set>& sets);
