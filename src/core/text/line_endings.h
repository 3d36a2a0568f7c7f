// The line-ending kinds and their names, bytes and code points, and the conversions of line
// endings at the edges of the text engine, where every line ends in a single line feed.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <string>
#include <string_view>

// Kinds 0 to 3: "Windows" (CR LF), "LFCR" (LF CR), "Unix" (LF), "CR" (CR).
inline constexpr int32_t line_ending_kind_count = 4;
extern const substring line_ending_names[line_ending_kind_count];
extern const substring line_ending_bytes[line_ending_kind_count];
extern const std::u32string_view line_ending_code_points[line_ending_kind_count];

// Matches the names in order, ignoring ASCII case; kind is untouched when none matches.
bool parse_line_ending_name(substring name, int32_t& kind);

// The state carried between calls of normalise_line_endings.
inline constexpr int32_t line_ending_state_none = 0;
inline constexpr int32_t line_ending_state_after_cr = 1;
inline constexpr int32_t line_ending_state_after_lf = 2;

// Rewrites [first, last) in place so that CR, CR LF and LF CR each become one LF (CR CR gives
// two, LF LF stays two) and returns the new end. state carries a pair split between two calls.
char32_t* normalise_line_endings(char32_t* first, char32_t* last, int32_t& state);
// The same on a whole string from a fresh state.
void normalise_line_endings_in_string(std::u32string& text);
// Puts a carriage return before every line feed.
void lf_to_crlf(std::u32string& text);
