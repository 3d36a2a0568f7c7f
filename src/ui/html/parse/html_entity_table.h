// The named character references: each name's replacement text, sorted by a 24-bit key of the name.
#pragma once

#include <cstdint>

namespace zarirevu {

struct html_entity {
    // murmur_hash2 of the name (seed 7) with its low 8 bits cleared.
    std::uint32_t key;
    // UTF-8, at most 4 bytes, NUL-terminated.
    const char* text;
    // Without "&" and ";".
    const char* name;
};

constexpr int html_entity_count = 2030;
extern const html_entity html_entities[html_entity_count];

} // namespace zarirevu
