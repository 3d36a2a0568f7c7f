// The value of one hexadecimal digit.
#pragma once

#include <cstdint>

// 0-9 for '0'-'9', 10-15 for 'a'-'f' and 'A'-'F', -1 for any other byte.
inline int32_t hex_digit_value(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
