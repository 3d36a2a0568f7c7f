// The per-path line-ending values that attributes and the configuration select.
#pragma once

#include <cstdint>

namespace ostrel {

// The per-path "text" attribute as the attribute store resolves it.
enum class newline_normalisation : uint8_t {
    none = 0,           // no "text" attribute; core.autocrlf neither true nor input
    text_unset = 1,     // "-text"
    text_set = 2,       // "text"
    text_auto = 3,      // "text=auto"
    autocrlf_true = 4,  // the default from core.autocrlf=true
    autocrlf_input = 5, // the default from core.autocrlf=input
};

// The line end a path gets in the work tree.
enum class eol_style : uint8_t {
    native = 1, // LF on this platform
    lf = 2,
    crlf = 3,
};

} // namespace ostrel
