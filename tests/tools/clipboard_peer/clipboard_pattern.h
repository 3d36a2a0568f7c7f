// The contents the clipboard peer copies and checks, made the same way in the peer and the tests.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

// Numbered lines of mixed one- to four-byte UTF-8 characters, at most `size` bytes, never cut inside
// a character.
inline std::string clipboard_pattern_text(size_t size) {
    std::string text;
    for (size_t line = 0; text.size() < size; ++line) {
        const std::string next = std::to_string(line) + " caf\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E\n";
        text += next;
    }
    size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

// Bytes of every value, NUL among them.
inline std::string clipboard_pattern_block(size_t size) {
    std::string block(size, '\0');
    for (size_t i = 0; i < size; ++i)
        block[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return block;
}

} // namespace test_support
