// The matcher: runs program code over UTF-8 or UTF-32 text without backtracking, one character
// per step, threads in priority order.
#pragma once

#include "text/regex/match/match_scratch.h"
#include "text/regex/program/start_filter.h"
#include "text/regex/sets/char_set.h"

#include <cstdint>
#include <vector>

// Scan and context of one run; the scan lies inside the context. Only the character before the
// scan start and the context's ends are looked at outside the scan.
template <class Unit>
struct run_range {
    const Unit* scan_begin;
    const Unit* scan_end;
    const Unit* context_begin;
    const Unit* context_end;
};

// What one search may still spend; shared by its nested lookahead runs.
struct search_budget {
    uint64_t lookahead_work = 0;
    bool exhausted = false;
    // Thread buffer bytes still to be had, and how many nesting levels have taken theirs.
    size_t buffer_bytes = max_search_buffer_bytes;
    uint32_t levels_charged = 0;
};

struct run_program_args {
    const std::vector<uint8_t>* program;
    const std::vector<char_set>* sets;
    uint32_t start_pc = 0;
    uint32_t initial_head = no_capture;
    uint32_t mode = 0;
    uint32_t slot_count = 0;
    uint16_t excluded_count = 0;
    const uint32_t* excluded = nullptr;
    // When given, positions whose ASCII character cannot begin a match are skipped while no
    // thread is alive.
    const start_filter* filter = nullptr;
    // UTF-8 runs only: text every match begins with. While no thread is alive the run moves
    // straight to its next occurrence, and ends when there is none.
    const char* prefix = nullptr;
    uint32_t prefix_length = 0;
    // Lookaheads this run is nested in.
    uint32_t depth = 0;
    // Set by the search for its nested runs.
    search_budget* budget = nullptr;
    // Whether the run alone appends to its log (not a positive lookahead's, which extends its
    // caller's chains), so it may compact it.
    bool owns_log = true;
};

// The program must not be empty. Fills out and returns whether a match was recorded. A search
// that runs past its capture storage or lookahead work (scratch.lookahead_work()) gives up:
// no match, and scratch.failure() says match_too_complex; otherwise failure() is null.
bool run_program_utf8(match_scratch& scratch, const run_program_args& args, capture_log& log,
                      const run_range<uint8_t>& range, raw_match& out);
bool run_program_utf32(match_scratch& scratch, const run_program_args& args, capture_log& log,
                       const run_range<char32_t>& range, raw_match& out);
