// The id that names a crash report: a random (version 4) UUID in lower-case hexadecimal.
#pragma once

#include <cstdint>

// 36 characters and a terminating zero.
struct crash_id_text {
    char text[37] = {};
};

// The first three fields are read as little-endian numbers, then the last eight bytes in order.
crash_id_text format_crash_id(const uint8_t (&bytes)[16]);
// From getrandom, with the version and variant bits of a random UUID; all zeros when no random
// bytes can be had.
crash_id_text make_crash_id();
