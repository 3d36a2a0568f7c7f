// Case folding, case variants, general categories and character classes over the Unicode 11.0 tables.
#include "core/text/unicode_properties.h"

#include "core/text/inline_buffer.h"
#include "core/text/unicode_property_tables.h"

#include <algorithm>

namespace {

uint32_t second_slot(uint32_t code_point, uint32_t mask) {
    return ((code_point * 0x85EBCA6Bu) >> 17) & mask;
}

template <size_t Slots>
uint32_t look_up_case(const case_slot (&slots)[Slots], uint32_t code_point) {
    constexpr uint32_t mask = Slots - 1;
    const case_slot& first = slots[code_point & mask];
    if (first.key == code_point) {
        return first.value;
    }
    const case_slot& second = slots[second_slot(code_point, mask)];
    if (second.key == code_point) {
        return second.value;
    }
    return code_point;
}

uint32_t apply_delta_ranges(const case_delta_range* ranges, size_t count, uint32_t code_point) {
    for (size_t i = 0; i < count; ++i) {
        if (code_point >= ranges[i].first && code_point <= ranges[i].last) {
            return static_cast<uint32_t>(static_cast<int32_t>(code_point) + ranges[i].delta);
        }
    }
    return code_point;
}

bool category_in(unicode_general_category g, std::initializer_list<unicode_general_category> set) {
    return std::find(set.begin(), set.end(), g) != set.end();
}

int compare_name(u32_range name, const char* ascii) {
    const char32_t* p = name.begin;
    for (; p < name.end && *ascii != '\0'; ++p, ++ascii) {
        const auto c = static_cast<char32_t>(static_cast<uint8_t>(*ascii));
        if (*p != c) {
            return *p < c ? -1 : 1;
        }
    }
    if (p < name.end) {
        return 1;
    }
    return *ascii != '\0' ? -1 : 0;
}

} // namespace

const character_class_name character_class_names[character_class_name_count] = {
    {"alnum", 0x60}, {"alpha", 0x20}, {"blank", 0x200},  {"cntrl", 0x4},     {"d", 0x40},    {"digit", 0x40},
    {"graph", 0xE0}, {"h", 0x1000},   {"l", 0x10},       {"lower", 0x10},    {"print", 0x2}, {"punct", 0x80},
    {"s", 0x1},      {"space", 0x1},  {"u", 0x8},        {"unicode", 0x800}, {"upper", 0x8}, {"v", 0x2000},
    {"w", 0x460},    {"word", 0x460}, {"xdigit", 0x100},
};

uint32_t to_lower_codepoint(uint32_t code_point) {
    if (code_point < 0x80) {
        return code_point >= 'A' && code_point <= 'Z' ? code_point + 32 : code_point;
    }
    if (code_point < 0x10000) {
        return look_up_case(unicode_fold_slots, code_point);
    }
    return apply_delta_ranges(unicode_supplementary_fold_ranges, unicode_supplementary_fold_range_count,
                              code_point);
}

uint32_t next_case_variant(uint32_t code_point) {
    if (code_point < 0x10000) {
        return look_up_case(unicode_variant_slots, code_point);
    }
    return apply_delta_ranges(unicode_supplementary_variant_ranges, unicode_supplementary_variant_range_count,
                              code_point);
}

uint32_t case_fold_canonical(uint32_t code_point) {
    if (to_lower_codepoint(code_point) != code_point) {
        return code_point;
    }
    uint32_t smallest = code_point;
    for (uint32_t member = next_case_variant(code_point); member != code_point;
         member = next_case_variant(member)) {
        if (smallest == code_point || member < smallest) {
            smallest = member;
        }
    }
    return smallest;
}

const char32_t* u32_rfind_nocase(u32_range range, uint32_t code_point) {
    if (range.is_null()) {
        return nullptr;
    }
    const uint32_t folded = to_lower_codepoint(code_point);
    for (const char32_t* p = range.end; p > range.begin;) {
        --p;
        if (to_lower_codepoint(*p) == folded) {
            return p;
        }
    }
    return nullptr;
}

unicode_general_category unicode_category(uint32_t code_point) {
    if (code_point < 0x80) {
        return static_cast<unicode_general_category>(unicode_ascii_categories[code_point]);
    }
    if (code_point > 0x10FFFF) {
        return category_cn;
    }
    const uint32_t* end = unicode_category_runs + unicode_category_run_count;
    const uint32_t* found = std::lower_bound(unicode_category_runs, end, code_point << 11);
    if (found == end || (*found >> 11) != code_point) {
        --found; // the runs start at U+0080, so an earlier entry exists
    }
    return static_cast<unicode_general_category>(*found & 0x7FF);
}

bool unicode_is_class(uint32_t c, uint32_t m) {
    const unicode_general_category g = unicode_category(c);
    if ((m & 0x1) &&
        ((c >= 9 && c <= 14) || c == 0x85 || category_in(g, {category_zs, category_zl, category_zp}))) {
        return true;
    }
    if ((m & 0x2) && !category_in(g, {category_cc, category_cs, category_cn})) {
        return true;
    }
    if (((m & 0x4) && g == category_cc) || ((m & 0x8) && g == category_lu) ||
        ((m & 0x10) && g == category_ll)) {
        return true;
    }
    if ((m & 0x20) && category_in(g, {category_lu, category_ll, category_lt, category_lm, category_lo})) {
        return true;
    }
    if ((m & 0x40) && g == category_nd) {
        return true;
    }
    if ((m & 0x80) && category_in(g, {category_pc, category_pd, category_ps, category_pe, category_pi,
                                      category_pf, category_po})) {
        return true;
    }
    if ((m & 0x400) && category_in(g, {category_lu, category_ll, category_lt, category_lm, category_lo,
                                       category_mn, category_mc, category_me, category_nd, category_pc})) {
        return true;
    }
    if ((m & 0x200) && g == category_zs) {
        return true;
    }
    if ((m & 0x2000) && ((c >= 10 && c <= 13) || c == 0x85 || c == 0x2028 || c == 0x2029)) {
        return true;
    }
    if ((m & 0x1000) && (c == 9 || c == 32 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
                         c == 0x202F || c == 0x205F || c == 0x3000)) {
        return true;
    }
    return (m & 0x100) && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
}

int32_t class_name_index(u32_range name) {
    size_t low = 0;
    size_t high = character_class_name_count;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const int order = compare_name(name, character_class_names[middle].name);
        if (order == 0) {
            return static_cast<int32_t>(middle);
        }
        if (order < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

uint32_t lookup_class_name(u32_range name) {
    int32_t index = class_name_index(name);
    if (index < 0) {
        inline_buffer buffer;
        buffer.resize(name.size() * sizeof(char32_t));
        auto* folded = reinterpret_cast<char32_t*>(buffer.data());
        for (size_t i = 0; i < name.size(); ++i) {
            folded[i] = to_lower_codepoint(name.begin[i]);
        }
        index = class_name_index(u32_range(folded, folded + name.size()));
    }
    return index < 0 ? 0 : character_class_names[index].mask;
}
