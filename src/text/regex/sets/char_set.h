// Sets of code points for the regex engine: an ASCII bitmap beside a category mask or a range list.
#pragma once

#include <cstdint>
#include <vector>

class binary_input_stream;
class binary_output_stream;

// General-category masks (bit k is category k in UAX #44 order).
inline constexpr uint32_t category_mask_letter = 0x1F;
inline constexpr uint32_t category_mask_mark = 0xE0;
inline constexpr uint32_t category_mask_number = 0x700;
inline constexpr uint32_t category_mask_punctuation = 0x3F800;
inline constexpr uint32_t category_mask_symbol = 0x3C0000;
inline constexpr uint32_t category_mask_separator = 0x1C00000;
inline constexpr uint32_t category_mask_other = 0x3E000000;
inline constexpr uint32_t category_mask_word = 0x9FF;
inline constexpr uint32_t category_mask_controls_surrogates_unassigned = 0x2A000000;

// One past the largest code point.
inline constexpr uint32_t code_point_end = 0x110000;

// Half-open [first, end).
struct char_range {
    uint32_t first;
    uint32_t end;
    bool operator==(const char_range&) const = default;
};

// Membership of c: c < 128 by its ascii bit; above, by the ranges when there are any, else by the
// general category of c in categories. A set with ranges always has categories 0.
class char_set {
public:
    uint32_t ascii[4] = {0, 0, 0, 0};
    uint32_t categories = 0;
    // Sorted, never overlapping or touching. Parts below 128 never decide membership.
    std::vector<char_range> ranges;

    bool contains(uint32_t code_point) const;

    void add_range(uint32_t first, uint32_t end);
    // The range and every case variant of each of its code points.
    void add_range_nocase(uint32_t first, uint32_t end);
    void add_category(uint32_t category);
    void add_categories(uint32_t mask);
    void negate();

    static char_set intersect(const char_set& a, const char_set& b);
    static char_set unite(const char_set& a, const char_set& b);
    // Same members may still differ here when one set holds a range below 128 the other lacks.
    static bool equals(const char_set& a, const char_set& b);

    // The non-ASCII part as ranges (the categories expanded when there are no ranges).
    std::vector<char_range> to_ranges() const;
    // The identity under which sets are interned; 0 for the empty set. Sets of equal members held
    // as categories and as ranges hash differently.
    uint64_t hash() const;

    void write(binary_output_stream& out) const;
    // Words past the end of the input read as 0; false when the set was cut short or names more
    // ranges than the input holds.
    bool read(binary_input_stream& in);

private:
    void set_ascii(uint32_t first, uint32_t end);
    void set_ascii_categories(uint32_t mask);
    void ensure_ranges();
};

// Inserts [first, end) into a sorted range list, merging what overlaps or touches.
void insert_char_range(std::vector<char_range>& ranges, uint32_t first, uint32_t end);
