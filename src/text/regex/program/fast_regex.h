// A compiled pattern: its program and the sets the program names by index, compiled through the
// process-wide parse cache and searched without backtracking.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"
#include "text/regex/program/program_code.h"
#include "text/regex/program/required_text.h"
#include "text/regex/program/start_filter.h"
#include "text/regex/sets/char_set.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class binary_input_stream;
class binary_output_stream;
class char_set_table;
class match_scratch;
struct regex_parse_error;

// Compile flag: lower the tree directly instead of through the graph.
inline constexpr uint32_t regex_compile_direct = 4;

using regex_span = std::pair<const char*, const char*>;

// What match returns for a search that gave up as too complex (match_too_complex).
inline constexpr int32_t regex_search_gave_up = -2;

struct fast_regex {
    // Empty until something is compiled; an empty program never matches.
    regex_program program;
    // Set 0 is always the word set, which word boundaries test.
    std::vector<char_set> sets;
    // Twice the capture groups the program records.
    uint32_t slot_count = 0;
    // Derived from the program whenever it is made or read; searches skip what cannot start.
    start_filter start;
    // Derived likewise: the UTF-8 text a program that matches one fixed text matches (searched
    // as bytes, in time linear in the text), else empty.
    std::string literal;
    // Derived likewise: text every match begins with or contains, looked for before threads run.
    required_text required;

    fast_regex();

    // The index in sets of the set interned under hash (the empty set when absent), appending a
    // copy when no equal set is listed yet.
    static uint32_t set_index(const char_set_table& table, uint64_t hash, std::vector<char_set>& sets);

    // Once, on a fresh object. Only regex_compile_direct of flags is read. False with the parser's
    // message and position in error (when given) when the pattern does not parse, and false when
    // the graph cannot be emitted; the program is then empty. Safe from any thread.
    bool compile(substring pattern, uint32_t flags, regex_parse_error* error = nullptr);

    // The leftmost-first match in text: its start offset in bytes, -1, or regex_search_gave_up.
    int32_t match(substring text, regex_span* out_match = nullptr) const;
    bool match_captures(substring text, regex_span* out_match, std::vector<regex_span>* out_groups) const;
    // Matches start and end inside scan; context gives what lies around it (line starts, word
    // boundaries, text ends). Groups that took no part are (null, null). A search that gave up
    // returns false with scratch.failure() set.
    bool match_captures_in(substring scan, substring context, regex_span* out_match,
                           std::vector<regex_span>* out_groups, match_scratch& scratch) const;

    // Program, sets and slot count as little-endian fields.
    void write(binary_output_stream& out) const;
    // Refuses a record that is cut short or whose counts cannot fit in it, before allocating for
    // them; the program is then empty. Instructions are not checked here: searches bound every
    // jump, set and slot a program names.
    result<void> read(binary_input_stream& in);
    // The most slots a record whose program has the given length can name: two 4-byte saves per
    // group that records anything, and room for groups that never do (such as "(a){0}").
    static uint64_t max_stored_slots(size_t program_length);
};
