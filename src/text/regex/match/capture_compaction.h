// Dropping capture records no live thread can still report, so a long search keeps its capture
// bookkeeping to what its threads hold instead of everything they ever recorded.
#pragma once

#include "text/regex/match/match_scratch.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// Reused between compactions of one search.
struct capture_compaction {
    std::vector<uint32_t> slot_stamps;
    uint32_t stamp = 0;
    std::vector<uint32_t> chain;
    std::unordered_map<uint32_t, uint32_t> moved;
};

// Rewrites log to hold only the chains that start at *heads[i], each keeping the newest record of
// every slot (all a chain's reader looks at), and points the heads at the new chains. Threads with
// the same head share their chain. False when the new log cannot be had (past
// max_capture_records or out of memory); log and heads are then as they were.
bool compact_capture_log(capture_log& log, uint32_t* const* heads, size_t head_count,
                         capture_compaction& work);
