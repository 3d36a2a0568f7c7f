// Rows of filtered lists as the matcher sees them: normalised match characters and one signed
// position cost per character, which make word starts, file names and early characters cheap.
#pragma once

#include "core/text/substring.h"
#include "core/text/unicode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class memory_arena;

// chars holds 32-bit code points.
inline constexpr uint8_t filter_entry_wide = 1;

// Copied by value; the arrays live in the arena of whoever owns the entries.
struct filter_entry {
    const char* text = nullptr;
    // char32_t when flags has filter_entry_wide, else char.
    const void* chars = nullptr;
    const int8_t* costs = nullptr;
    uint16_t text_length = 0;
    uint16_t char_count = 0;
    uint8_t flags = 0;
    // Completion entries only: subtracted from the entry's score by the completion list.
    uint8_t priority = 0;
    // letter_bit of every match character: a word with a bit outside it cannot match. All bits
    // when unknown.
    uint64_t letters = ~uint64_t{0};

    bool wide() const { return (flags & filter_entry_wide) != 0; }
    substring display_text() const { return substring(text, text_length); }
};

// One of 64 bits for an ASCII character, the same for both cases; 0 for other characters.
inline uint64_t letter_bit(char32_t c) {
    if (c >= 128)
        return 0;
    if (c >= 'A' && c <= 'Z')
        c += 'a' - 'A';
    return uint64_t{1} << (c % 64);
}

// Texts are cut to this many bytes before matching.
inline constexpr size_t filter_max_text = 65535;

void make_path_filter_entry(filter_entry& entry, substring display_text, substring match_text,
                            memory_arena& arena, std::u32string& scratch, bool fold_case);
void make_filter_entry(filter_entry& entry, substring text, memory_arena& arena, bool fold_case);
void make_completion_filter_entry(filter_entry& entry, substring display_text, substring match_text,
                                  uint8_t flag_bits, uint8_t priority, bool boost_first_character,
                                  memory_arena& arena, std::u32string& scratch);

// One path cost per code point into out.
void compute_path_position_costs(u32_range text, int8_t* out);
// Sizes buffer to the text and writes the costs into it.
const int8_t* compute_path_position_costs(u32_range text, std::vector<int8_t>& buffer);
