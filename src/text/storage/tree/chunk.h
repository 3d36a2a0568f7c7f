// A chunk: one run of code points sharing a scope, with what highlighting and layout need.
#pragma once

#include <cstdint>

struct scope_name;
using scope_path = scope_name;
struct lexer_state;

namespace chunk_flag {
inline constexpr uint8_t blank = 1;          // every character is a tab or a space
inline constexpr uint8_t trailing_blank = 2; // every later chunk of its line is blank
inline constexpr uint8_t indent_tested = 4;  // scope tested against "source - comment"
inline constexpr uint8_t indent_matched = 8; // and it matched
inline constexpr uint8_t phantom = 16;       // holds no text
inline constexpr uint8_t in_branch = 32;     // starts inside a pending lexer branch region
inline constexpr uint8_t lexed_line = 64;    // first chunk of a line the lexer lexed
inline constexpr uint8_t has_state = 128;    // a lexer state is stored in front of the chunk
} // namespace chunk_flag

// Immutable once made, except the width (measured when a layout first needs it, unmeasured again
// with a new font) and the lazy layout bits.
// The code points follow the header; a state, when present, sits in the 8 bytes before it.
struct chunk {
    const scope_name* scope;
    float width;
    uint8_t flags;
    uint8_t count;
    uint16_t misspellings;

    const char32_t* characters() const { return reinterpret_cast<const char32_t*>(this + 1); }
    char32_t* characters() { return reinterpret_cast<char32_t*>(this + 1); }
    const lexer_state* state() const {
        return (flags & chunk_flag::has_state) ? reinterpret_cast<const lexer_state* const*>(this)[-1]
                                               : nullptr;
    }
    bool is_phantom() const { return flags & chunk_flag::phantom; }
    bool is_line_break() const { return count != 0 && characters()[0] == U'\n'; }
};
static_assert(sizeof(chunk) == 16);

// The width of a chunk no layout has measured yet.
inline constexpr float unmeasured_chunk_width = -1.0f;

struct chunk_sums {
    int64_t characters = 0;
    uint64_t utf8 = 0;
    uint64_t utf16 = 0;
    int32_t line_breaks = 0;
    int32_t misspellings = 0;

    void add(const chunk_sums& other) {
        characters += other.characters;
        utf8 += other.utf8;
        utf16 += other.utf16;
        line_breaks += other.line_breaks;
        misspellings += other.misspellings;
    }
    void subtract(const chunk_sums& other) {
        characters -= other.characters;
        utf8 -= other.utf8;
        utf16 -= other.utf16;
        line_breaks -= other.line_breaks;
        misspellings -= other.misspellings;
    }
    bool operator==(const chunk_sums&) const = default;
};

// UTF-8 bytes of one code point as the sums count them (above U+10FFFF: 3).
inline uint32_t utf8_units(char32_t c) {
    if (c <= 127)
        return 1;
    if (c < 2048)
        return 2;
    if (c < 0x10000 || c > 0x10FFFF)
        return 3;
    return 4;
}

inline uint32_t utf16_units(char32_t c) {
    return (c >= 0x10000 && c <= 0x10FFFF) ? 2 : 1;
}

chunk_sums chunk_contribution(const chunk& c);
