// Person lines of commits, tags and reflogs: "Name <e-mail> seconds +hhmm".
#pragma once

#include "core/text/substring.h"

#include <cstdint>

namespace ostrel {

// Views into the parsed text: the caller keeps that text alive.
struct signature {
    substring name;
    substring email; // without the angle brackets
    int64_t seconds = 0;
    int16_t offset_minutes = 0;
};

// Never fails: parts that are missing or malformed read as empty or zero.
signature parse_signature(substring text);

} // namespace ostrel
