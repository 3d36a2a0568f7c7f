// Byte strings written as a list of byte values, for the text-encoding tests.
#pragma once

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

} // namespace test_support
