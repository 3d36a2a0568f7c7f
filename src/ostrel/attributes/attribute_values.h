// The per-path line-ending values that attributes and the configuration select.
#pragma once

#include "ostrel/content/text_stats.h" // newline_normalisation, shared with the CR decisions

#include <cstdint>

namespace ostrel {

// The line end a path gets in the work tree.
enum class eol_style : uint8_t {
    native = 1, // LF on this platform
    lf = 2,
    crlf = 3,
};

} // namespace ostrel
