// Searches, comparisons and trims over ranges of code points.
#include "core/text/u32_text.h"

#include <algorithm>
#include <cstring>

namespace {

bool in_set(char32_t c, const char* set) {
    // The range test must come before strchr, which narrows its argument to char: U+0120 would
    // otherwise pass for the space 0x20. strchr also finds the terminator, which is why code point
    // 0 counts as in the set.
    return c < 128 && std::strchr(set, static_cast<int>(c)) != nullptr;
}

} // namespace

const char32_t* u32_find(u32_range range, uint32_t code_point) {
    for (const char32_t* p = range.begin; p < range.end; ++p) {
        if (*p == code_point) {
            return p;
        }
    }
    return nullptr;
}

const char32_t* u32_find_sequence(u32_range range, u32_range needle) {
    if (needle.empty()) {
        return range.begin;
    }
    if (needle.size() > range.size()) {
        return nullptr;
    }
    const char32_t* found = std::search(range.begin, range.end, needle.begin, needle.end);
    // std::search reports absence as range.end. A non-empty needle cannot match there, so the two
    // cases do not mix.
    return found == range.end ? nullptr : found;
}

bool u32_starts_with(u32_range range, u32_range prefix) {
    // std::equal reads prefix.size() elements from range.begin, so the size test has to come
    // first.
    return prefix.size() <= range.size() && std::equal(prefix.begin, prefix.end, range.begin);
}

bool u32_ends_with(u32_range range, u32_range suffix) {
    // The size test keeps the start of the tail from falling before range.begin.
    return suffix.size() <= range.size() && std::equal(suffix.begin, suffix.end, range.end - suffix.size());
}

bool u32_range_equal(u32_range a, u32_range b) {
    return a.size() == b.size() && std::equal(a.begin, a.end, b.begin);
}

bool u32_compare(u32_range a, u32_range b) {
    return std::lexicographical_compare(a.begin, a.end, b.begin, b.end);
}

u32_range u32_trim_left(u32_range range, const char* set) {
    while (range.begin < range.end && in_set(*range.begin, set)) {
        ++range.begin;
    }
    return range;
}

u32_range u32_trim_right(u32_range range, const char* set) {
    while (range.begin < range.end && in_set(range.end[-1], set)) {
        --range.end;
    }
    return range;
}

u32_range u32_trim(u32_range range, const char* set) {
    // A range wholly in the set shrinks to an empty one at its original end.
    return u32_trim_right(u32_trim_left(range, set), set);
}
