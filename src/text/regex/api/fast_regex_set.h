// Many patterns in one program: one search over a line's code points tells which pattern matches
// first, where, and that pattern's groups.
#pragma once

#include "core/text/substring.h"
#include "text/regex/program/fast_regex.h"

#include <cstdint>
#include <utility>
#include <vector>

class regex_context;

struct pattern_spec {
    substring text;
    // Passed to the parser; bit 0 refuses empty matches.
    uint32_t end_flags = 0;
    // Groups from this number on do not capture.
    uint32_t capture_limit = ~uint32_t{0};
};

using regex_span32 = std::pair<const char32_t*, const char32_t*>;

struct fast_regex_set {
    // Program, sets and slot count (twice the largest capture count).
    fast_regex code;
    // Per listed pattern: twice its capture count, or -1 when it is not in the program.
    std::vector<int32_t> slot_counts;
    uint32_t largest_capture_count = 0;

    // Once, on a fresh set. Pattern i reports i; patterns that do not parse or build are left out
    // (slot count -1). context may be null: a temporary one is used. A context must not serve two
    // compiles at once, and its texts must outlive it.
    void compile(regex_context* context, const std::vector<pattern_spec>& patterns);

    // The winner's index, or -1. The match that starts leftmost wins; at one start the pattern
    // listed first. An excluded pattern cannot win with an empty match at the scan start. Groups
    // not taking part are (null, null). A search that gave up returns -1 with scratch.failure() set.
    int32_t search(const char32_t* scan_begin, const char32_t* scan_end, const char32_t* context_begin,
                   const char32_t* context_end, uint32_t mode, regex_span32* out_match,
                   std::vector<regex_span32>* out_groups, match_scratch& scratch,
                   const std::vector<uint32_t>& excluded) const;

    void write(binary_output_stream& out) const;
    // Refuses a damaged record as fast_regex::read does; the set then matches nothing.
    result<void> read(binary_input_stream& in);
};
