// Layout of the generated Unicode 11.0 property tables; only the property lookups include this.
#pragma once

#include <cstddef>
#include <cstdint>

// An empty slot holds (0, 0).
struct case_slot {
    uint16_t key;
    uint16_t value;
};

// Code points first-last map to code point + delta.
struct case_delta_range {
    uint32_t first;
    uint32_t last;
    int32_t delta;
};

// [start, end)
struct codepoint_interval {
    uint32_t start;
    uint32_t end;
};

extern const uint8_t unicode_ascii_categories[128];
// Keys are placed in slot key & mask or in the slot of the second hash.
extern const case_slot unicode_fold_slots[2048];
extern const case_slot unicode_variant_slots[4096];
extern const case_delta_range unicode_supplementary_fold_ranges[];
extern const size_t unicode_supplementary_fold_range_count;
extern const case_delta_range unicode_supplementary_variant_ranges[];
extern const size_t unicode_supplementary_variant_range_count;
// (first code point of a run << 11) | category, from U+0080 on, one entry where the category changes.
extern const uint32_t unicode_category_runs[];
extern const size_t unicode_category_run_count;
extern const codepoint_interval unicode_grapheme_extenders[];
extern const size_t unicode_grapheme_extender_count;
