// Byte strings written as a list of byte values, for the text-encoding tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace test_support {

// The bytes given as values 0-255, in order.
inline std::string bytes(std::initializer_list<int> values) {
    std::string text;
    for (int v : values)
        text.push_back(static_cast<char>(v));
    return text;
}

// The bytes as upper-case hexadecimal digit pairs, with nothing between them.
inline std::string packed_hex(const std::string& text) {
    std::string out;
    char digits[4];
    for (char c : text) {
        snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(c));
        out += digits;
    }
    return out;
}

} // namespace test_support
