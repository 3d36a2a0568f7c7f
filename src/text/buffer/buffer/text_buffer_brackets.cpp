// Bracket matching on the buffer: the pair around a position and the balance of a region, both
// skipping brackets inside comments and strings.
#include "text/buffer/buffer/text_buffer.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Finds the bracket pair around a position and counts how far a region is out of balance. Both
// searches classify a character by its index in these two parallel tables, so index k means the
// same kind in the mask, the openers, the closers and the depth counters. Brackets whose position
// fails the bracket scope selector are passed over.
constexpr std::array<char32_t, 4> openers{U'(', U'[', U'{', U'<'};
constexpr std::array<char32_t, 4> closers{U')', U']', U'}', U'>'};

// The kind index (bit number of the mask) of c among the enabled kinds; -1 when none.
int opening_kind(char32_t c, uint32_t mask) {
    // Bit k of the mask enables entry k: a mask of 5 looks at ( and { and passes over [ and <.
    for (int k = 0; k < 4; ++k)
        if ((mask & (1u << k)) && openers[size_t(k)] == c)
            return k;
    return -1;
}

int closing_kind(char32_t c, uint32_t mask) {
    for (int k = 0; k < 4; ++k)
        if ((mask & (1u << k)) && closers[size_t(k)] == c)
            return k;
    return -1;
}

} // namespace

text_region TextBuffer::find_enclosing_brackets(int64_t pos, uint32_t mask, int64_t search_limit) {
    const int64_t n = size();
    int64_t d = std::clamp<int64_t>(pos, 0, n);
    const int64_t hi = std::min(n, d + std::max<int64_t>(search_limit, 0));
    const int64_t lo = std::max<int64_t>(0, d - std::max<int64_t>(search_limit, 0));
    const std::string selector = bracket_scope_selector();
    auto counts = [&](int64_t p) { return match_selector(p, selector); };
    // A position just before an opener moves inside it and one just after a closer moves back
    // inside, so the pair at the caret is found. In "a(b)c" positions 1 and 4 become 2 and 3, and
    // both give the region 1 to 4.
    if (d < n && opening_kind(char_at(d), mask) >= 0 && closing_kind(char_at(d), mask) < 0 && counts(d))
        ++d;
    else if (d > 0 && closing_kind(char_at(d - 1), mask) >= 0 && opening_kind(char_at(d - 1), mask) < 0 &&
             counts(d - 1))
        --d;

    int forward_kind = -1;
    int64_t close_at = -1;
    // Depths start at 1 as though one pair of each kind were already open around d. In "x(y)z)"
    // scanned from 0, the first ) takes the count from 2 to 1 and the second to 0, which ends the
    // scan.
    std::array<int32_t, 4> depth{1, 1, 1, 1};
    for (int64_t p = d; p < hi && forward_kind < 0; ++p) {
        const char32_t c = char_at(p);
        const int close = closing_kind(c, mask);
        const int open = opening_kind(c, mask);
        if ((close < 0 && open < 0) || !counts(p))
            continue;
        if (close >= 0 && --depth[size_t(close)] == 0) {
            forward_kind = close;
            close_at = p;
        } else if (open >= 0) {
            ++depth[size_t(open)];
        }
    }
    if (forward_kind < 0)
        return {0, 0, -1.0};

    depth = {1, 1, 1, 1};
    for (int64_t p = d - 1; p >= lo; --p) {
        const char32_t c = char_at(p);
        const int open = opening_kind(c, mask);
        const int close = closing_kind(c, mask);
        if ((close < 0 && open < 0) || !counts(p))
            continue;
        if (open >= 0 && --depth[size_t(open)] == 0) {
            // Each scan stops at its first unmatched bracket: a pair needs both on one kind.
            if (open != forward_kind)
                return {0, 0, -1.0};
            return {p, close_at + 1, -1.0};
        }
        if (close >= 0)
            ++depth[size_t(close)];
    }
    return {0, 0, -1.0};
}

// Returns openers minus closers without telling kinds apart, so ( followed by ] balances. position
// is left alone when the result is 0.
int32_t TextBuffer::unmatched_brackets(text_region region, uint32_t mask, int64_t& position) {
    const int64_t begin = std::clamp<int64_t>(std::min(region.a, region.b), 0, size());
    const int64_t end = std::clamp<int64_t>(std::max(region.a, region.b), 0, size());
    const std::string selector = bracket_scope_selector();
    std::vector<int64_t> open;
    int32_t balance = 0;
    int32_t marker = 0;
    int64_t last_close = -1;
    for (int64_t p = begin; p < end; ++p) {
        const char32_t c = char_at(p);
        const bool is_open = opening_kind(c, mask) >= 0;
        const bool is_close = !is_open && closing_kind(c, mask) >= 0;
        if ((!is_open && !is_close) || !match_selector(p, selector))
            continue;
        if (is_open) {
            open.push_back(p);
            ++balance;
            continue;
        }
        if (!open.empty())
            open.pop_back();
        // marker holds the lowest balance so far, so last_close moves when a closer reaches a new
        // low. In "())" the closer at 1 goes from 1 to 0 and is passed over; the one at 2 goes to
        // -1 and is recorded.
        if (marker >= balance) {
            last_close = p;
            marker = balance - 1;
        }
        --balance;
    }
    if (balance > 0)
        position = open.back();
    else if (balance < 0)
        position = last_close;
    return balance;
}
