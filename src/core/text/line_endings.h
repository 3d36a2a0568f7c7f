// The line-ending kinds and their names, bytes and code points.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <string_view>

// Kinds 0 to 3: "Windows" (CR LF), "LFCR" (LF CR), "Unix" (LF), "CR" (CR).
inline constexpr int32_t line_ending_kind_count = 4;
extern const substring line_ending_names[line_ending_kind_count];
extern const substring line_ending_bytes[line_ending_kind_count];
extern const std::u32string_view line_ending_code_points[line_ending_kind_count];

// Matches the names in order, ignoring ASCII case; kind is untouched when none matches.
bool parse_line_ending_name(substring name, int32_t& kind);
