// A phantom's place in the text: its anchored region, its chunk in the chunk tree and its object.
#pragma once

#include "text/storage/phantoms/phantom_object.h"
#include "text/storage/tree/chunk.h"

#include <cstdint>
#include <memory>

namespace phantom_kind {
inline constexpr uint8_t inline_object = 0;
inline constexpr uint8_t under_text = 1;
inline constexpr uint8_t under_line = 2;
inline constexpr uint8_t block_above = 3;
inline constexpr uint8_t caret_preview = 4;
} // namespace phantom_kind

// A chunk without characters; the layout finds the object and its placement behind the header.
struct phantom_chunk {
    chunk header{};
    char32_t first_code_point = 0;
    uint8_t kind = 0;
    std::unique_ptr<PhantomObject> object;
};

// Only valid for chunks with the phantom flag.
inline const phantom_chunk& as_phantom(const chunk& c) {
    return *reinterpret_cast<const phantom_chunk*>(&c);
}

struct phantom_record {
    int64_t start = 0;
    int64_t end = 0;
    double xpos = -1.0;
    // The region was not empty when the phantom was added; such a phantom goes when it empties.
    uint8_t non_empty = 0;
    // Text inserted exactly at an empty phantom goes after it.
    uint8_t stays_before = 1;
    const void* key = nullptr;
    uint64_t id = 0;
    // Destroys the object first, then the chunk.
    std::unique_ptr<phantom_chunk> owned;

    chunk* chunk_ptr() const { return &owned->header; }
    uint8_t kind() const { return owned->kind; }
};

// x before y by region start, then end; identical regions put kind 3 first.
bool phantom_order(const phantom_record& x, const phantom_record& y);
