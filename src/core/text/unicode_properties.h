// Unicode 11.0 character data: simple case folding, case variants, general categories and the
// character classes of the regular-expression traits.
#pragma once

#include "core/text/unicode.h"

#include <cstddef>
#include <cstdint>

// General categories, numbered in the order of UAX #44.
enum unicode_general_category : uint32_t {
    category_lu,
    category_ll,
    category_lt,
    category_lm,
    category_lo,
    category_mn,
    category_mc,
    category_me,
    category_nd,
    category_nl,
    category_no,
    category_pc,
    category_pd,
    category_ps,
    category_pe,
    category_pi,
    category_pf,
    category_po,
    category_sm,
    category_sc,
    category_sk,
    category_so,
    category_zs,
    category_zl,
    category_zp,
    category_cc,
    category_cf,
    category_cs,
    category_co,
    category_cn,
};

// Simple case folding (CaseFolding.txt statuses C and S); code points without one map to themselves.
uint32_t to_lower_codepoint(uint32_t code_point);
// The next larger member of the code point's folding class, the largest wrapping to the smallest;
// the code point itself when it is alone in its class.
uint32_t next_case_variant(uint32_t code_point);
// The upper-case form the regular-expression formatter uses: a code point that folds to something
// else is returned as it is; otherwise the smallest other member of its class.
uint32_t case_fold_canonical(uint32_t code_point);
// The last element that folds like code_point; null when none (or for a null range).
const char32_t* u32_rfind_nocase(u32_range range, uint32_t code_point);

unicode_general_category unicode_category(uint32_t code_point);

struct character_class_name {
    const char* name;
    uint32_t mask;
};
inline constexpr size_t character_class_name_count = 21;
// Sorted by name.
extern const character_class_name character_class_names[character_class_name_count];

bool unicode_is_class(uint32_t code_point, uint32_t class_mask);
// Exact match first, then with the name case-folded; 0 when unknown.
uint32_t lookup_class_name(u32_range name);
// Index into character_class_names, -1 when absent.
int32_t class_name_index(u32_range name);
