/*
 * Converts between int32_t and decimal text: formatting builds the digits backwards in a scratch
 * array, and parsing goes through UTF-8 and strtol.
 */
#include "text/buffer/strings/u32_numbers.h"

#include <climits>
#include <cstdlib>

size_t format_int_utf32(int32_t number, char32_t* out, size_t capacity) {
    if (capacity == 0)
        return 0;
    // Least significant digit first; the magnitude in 64 bits so that INT32_MIN negates.
    char32_t scratch[12];
    size_t n = 0;
    int64_t magnitude = number < 0 ? -static_cast<int64_t>(number) : number;
    do {
        scratch[n++] = U'0' + static_cast<char32_t>(magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        scratch[n++] = U'-';
    size_t written = 0;
    // One slot stays free for the 0: -45 with capacity 3 writes "-4" and returns 2.
    while (n > 0 && written + 1 < capacity)
        out[written++] = scratch[--n];
    out[written] = 0;
    return written;
}

std::u32string u32_from_int(int32_t number) {
    char32_t slots[32];
    size_t n = format_int_utf32(number, slots, 32);
    return std::u32string(slots, n);
}

int32_t utf32_to_int(u32_range text) {
    std::string bytes = utf32_to_utf8(text);
    long value = std::strtol(bytes.c_str(), nullptr, 10);
    // Where long has 64 bits, strtol can return more than int32_t holds: 3000000000 becomes
    // 2147483647.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
