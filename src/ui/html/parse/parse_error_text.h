// The input shown in a "Parse Error: " log line: bounded, cut on a character boundary, with control
// characters and broken UTF-8 escaped, so outside text cannot flood or garble the log.
#pragma once

#include "core/text/substring.h"

#include <string>

namespace zarirevu {

constexpr std::size_t parse_error_excerpt_bytes = 80;

// At most parse_error_excerpt_bytes bytes of input, then "…" when input was left out. \n and \t as
// written in C, other control characters and bytes that are not UTF-8 as \xNN.
std::string parse_error_excerpt(substring input);

} // namespace zarirevu
