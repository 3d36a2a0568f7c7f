// A bounded branch-and-bound search over subsequence alignments. Step costs never go below zero, so
// a partial score only grows: states no better than the best complete alignment are cut.
#include "core/text/fuzzy_match.h"

#include "core/text/unicode_properties.h"
#include "core/text/utf8_decode.h"

#include <algorithm>
#include <alloca.h>
#include <cstring>
#include <type_traits>
#include <utility>

namespace {

constexpr int32_t unmatched_step = 250;
constexpr int max_states = 64;
constexpr int max_pops = 1024;
constexpr int completions_before_stop = 256;

inline char32_t fold(char32_t c) {
    if (c < 128)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return to_lower_codepoint(c);
}

inline char32_t code_of(char c) {
    return static_cast<unsigned char>(c);
}
inline char32_t code_of(char32_t c) {
    return c;
}

struct no_positions {
    void set(size_t) {}
};

template <bool Positions>
struct match_state {
    using set_type = std::conditional_t<Positions, match_position_set, no_positions>;
    uint16_t index;
    uint16_t position;
    uint16_t previous;
    uint8_t run;
    int32_t score;
    [[no_unique_address]] set_type placed;
};

template <typename Char, bool Positions>
class matcher {
public:
    matcher(const char32_t* pattern, size_t m, const Char* text, size_t n, const int8_t* costs,
            uint32_t flags)
        : pattern_(pattern), m_(m), text_(text), n_(n), costs_(costs), flags_(flags),
          case_penalty_(flags & fuzzy_fold_case          ? 15
                        : flags & fuzzy_fold_case_strict ? 30
                                                         : 0) {}

    int32_t run(match_position_set* out);

private:
    using state = match_state<Positions>;

    char32_t key(char32_t c) const { return case_penalty_ != 0 ? fold(c) : c; }
    char32_t text_key(size_t i) const { return key(code_of(text_[i])); }
    // Only asked for characters already known to compare equal.
    int32_t penalty(size_t pattern_index, size_t text_index) const {
        return pattern_[pattern_index] != code_of(text_[text_index]) ? case_penalty_ : 0;
    }
    int32_t first_step(size_t text_index) const {
        return std::max(0, unmatched_step + penalty(0, text_index) + costs_[text_index]);
    }
    size_t first_occurrence_from(size_t start, char32_t c) const {
        if (c < 128)
            return first_[c];
        while (start < end_ && text_key(start) != c)
            ++start;
        return start;
    }
    // The leftmost occurrence of pattern character k after position.
    size_t place_after(size_t k, size_t position) const {
        size_t at = leftmost_[k];
        while (at < end_ && at <= position)
            at = next_[at];
        return at;
    }
    void step(state& s) const;
    int32_t single_character(match_position_set* out) const;

    const char32_t* pattern_;
    size_t m_;
    const Char* text_;
    size_t n_;
    const int8_t* costs_;
    uint32_t flags_;
    int32_t case_penalty_;
    size_t end_ = 0;
    uint16_t* next_ = nullptr;
    uint16_t* leftmost_ = nullptr;
    alignas(16) uint16_t first_[128];
};

template <typename Char, bool Positions>
void matcher<Char, Positions>::step(state& s) const {
    int32_t base = unmatched_step;
    // After a matched "." the next character is not a continuation, unless the pattern is about dots.
    if (code_of(text_[s.previous]) == '.' && pattern_[0] != '.') {
        base = unmatched_step;
    } else if (s.position == s.previous + 1) {
        const bool from_start = (flags_ & fuzzy_start_run_bonus) != 0 && s.previous == s.run;
        base = from_start ? 160 - 20 * s.run : 190 - 15 * s.run;
        if (s.run < 3)
            ++s.run;
    } else {
        s.run = 0;
    }
    s.score += std::max(0, base + penalty(s.index, s.position) + costs_[s.position]);
    s.placed.set(s.position);
}

template <typename Char, bool Positions>
int32_t matcher<Char, Positions>::single_character(match_position_set* out) const {
    const char32_t wanted = key(pattern_[0]);
    const bool word_start = (flags_ & fuzzy_word_start_first) != 0;
    int32_t best = no_match;
    size_t best_at = 0;
    for (size_t i = 0; i < n_; ++i) {
        if (text_key(i) != wanted || (word_start && costs_[i] > -40))
            continue;
        const int32_t candidate = first_step(i);
        if (candidate < best) {
            best = candidate;
            best_at = i;
        }
    }
    if (best == no_match)
        return no_match;
    if constexpr (Positions)
        out->set(best_at);
    return best - unmatched_step;
}

template <typename Char, bool Positions>
int32_t matcher<Char, Positions>::run(match_position_set* out) {
    if (m_ == 0)
        return 0;
    if (n_ == 0)
        return no_match;
    if ((flags_ & fuzzy_same_first_char) != 0 && text_key(0) != key(pattern_[0]))
        return no_match;
    if (m_ == 1)
        return single_character(out);

    const char32_t last = key(pattern_[m_ - 1]);
    size_t trimmed = n_;
    while (trimmed > 0 && text_key(trimmed - 1) != last)
        --trimmed;
    if (trimmed < m_)
        return no_match;
    const char32_t first_char = key(pattern_[0]);
    size_t first = 0;
    while (first < trimmed && text_key(first) != first_char)
        ++first;
    if (first == trimmed)
        return no_match;
    end_ = trimmed;

    uint16_t block[8];
    std::fill(block, block + 8, static_cast<uint16_t>(end_));
    for (size_t i = 0; i < 128; i += 8)
        std::memcpy(first_ + i, block, sizeof block);
    next_ = static_cast<uint16_t*>(alloca(end_ * sizeof(uint16_t)));
    for (size_t i = end_; i-- > first;) {
        const char32_t c = text_key(i);
        if (c < 128) {
            next_[i] = first_[c];
            first_[c] = static_cast<uint16_t>(i);
        } else {
            size_t j = i + 1;
            while (j < end_ && text_key(j) != c)
                ++j;
            next_[i] = static_cast<uint16_t>(j);
        }
    }

    leftmost_ = static_cast<uint16_t*>(alloca(m_ * sizeof(uint16_t)));
    leftmost_[0] = static_cast<uint16_t>(first_occurrence_from(first, first_char));
    for (size_t k = 1; k < m_; ++k) {
        size_t at = first_occurrence_from(first, key(pattern_[k]));
        while (at < end_ && at <= leftmost_[k - 1])
            at = next_[at];
        if (at >= end_)
            return no_match;
        leftmost_[k] = static_cast<uint16_t>(at);
    }

    if ((flags_ & fuzzy_no_whole_text) == 0 && m_ == n_) {
        bool whole = true;
        for (size_t k = 0; k < m_ && whole; ++k)
            whole = leftmost_[k] == k;
        if (whole) {
            if constexpr (Positions)
                for (size_t i = 0; i < n_; ++i)
                    out->set(i);
            return -unmatched_step * static_cast<int32_t>(n_);
        }
    }

    state stack[max_states];
    int top = 0;
    const bool word_start = (flags_ & fuzzy_word_start_first) != 0;
    size_t second = leftmost_[1];
    for (size_t at = leftmost_[0]; at < end_ && top < max_states; at = next_[at]) {
        if (word_start && costs_[at] > -40)
            continue;
        while (second < end_ && second <= at)
            second = next_[second];
        if (second >= end_)
            break;
        state& s = stack[top++];
        s = state{1, static_cast<uint16_t>(second), static_cast<uint16_t>(at), 0, first_step(at), {}};
        s.placed.set(at);
        if (top >= 2 && stack[top - 2].score < stack[top - 1].score)
            std::swap(stack[top - 2], stack[top - 1]);
    }
    if (top == 0)
        return no_match;

    int32_t best = no_match;
    typename state::set_type best_placed{};
    int completions = 0;
    for (int pops = 0; pops < max_pops && top > 0; ++pops) {
        state s = stack[--top];
        if (s.score > best)
            continue;
        const int walk_base = top;
        for (;;) {
            if (top < max_states && s.score < best && next_[s.position] < end_) {
                stack[top] = s;
                stack[top].position = next_[s.position];
                ++top;
            }
            step(s);
            if (s.index == m_ - 1) {
                if (s.score < best) {
                    best = s.score;
                    best_placed = s.placed;
                }
                if (completions >= completions_before_stop)
                    top = 0;
                ++completions;
                break;
            }
            const size_t following = place_after(s.index + 1, s.position);
            if (following >= end_) {
                // Every alternative of this walk lies further right and ends the same way.
                top = walk_base;
                break;
            }
            s.previous = s.position;
            s.position = static_cast<uint16_t>(following);
            ++s.index;
        }
    }
    if (completions == 0)
        return no_match;
    if constexpr (Positions)
        *out = best_placed;
    return best - unmatched_step * static_cast<int32_t>(m_);
}

template <bool Positions, typename Char>
int32_t run_matcher(const char32_t* pattern_begin, const char32_t* pattern_end, const Char* text_begin,
                    const Char* text_end, const int8_t* costs, uint32_t flags, match_position_set* out) {
    const size_t n = std::min(static_cast<size_t>(text_end - text_begin), fuzzy_max_text);
    matcher<Char, Positions> m(pattern_begin, static_cast<size_t>(pattern_end - pattern_begin), text_begin, n,
                               costs, flags);
    return m.run(out);
}

// Malformed bytes read as U+FFFD, one byte at a time.
char32_t next_code_point(std::string_view text, size_t& i) {
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    const size_t start = i;
    while (i < text.size()) {
        utf8_decode_step(state, code_point, static_cast<uint8_t>(text[i++]));
        if (state == utf8_accept)
            return code_point;
        if (state == utf8_reject)
            break;
    }
    i = start + 1;
    return 0xFFFD;
}

} // namespace

int32_t fuzzy_score(const char32_t* pattern_begin, const char32_t* pattern_end, const char32_t* text_begin,
                    const char32_t* text_end, const int8_t* costs, uint32_t flags) {
    return run_matcher<false>(pattern_begin, pattern_end, text_begin, text_end, costs, flags, nullptr);
}

int32_t fuzzy_score(const char32_t* pattern_begin, const char32_t* pattern_end, const char* text_begin,
                    const char* text_end, const int8_t* costs, uint32_t flags) {
    return run_matcher<false>(pattern_begin, pattern_end, text_begin, text_end, costs, flags, nullptr);
}

int32_t fuzzy_match_positions(const char32_t* pattern_begin, const char32_t* pattern_end,
                              const char32_t* text_begin, const char32_t* text_end, const int8_t* costs,
                              match_position_set& positions, uint32_t flags) {
    return run_matcher<true>(pattern_begin, pattern_end, text_begin, text_end, costs, flags, &positions);
}

int32_t fuzzy_match_positions(const char32_t* pattern_begin, const char32_t* pattern_end,
                              const char* text_begin, const char* text_end, const int8_t* costs,
                              match_position_set& positions, uint32_t flags) {
    return run_matcher<true>(pattern_begin, pattern_end, text_begin, text_end, costs, flags, &positions);
}

bool folded_equal(char32_t a, char32_t b) {
    return a == b || fold(a) == fold(b);
}

bool folded_equal_with_penalty(char32_t a, char32_t b, int32_t& penalty, bool strict) {
    if (a == b)
        return true;
    if (fold(a) != fold(b))
        return false;
    penalty = strict ? 30 : 15;
    return true;
}

bool fuzzy_subsequence_match(std::string_view pattern, std::string_view text) {
    size_t p = 0;
    size_t t = 0;
    if (p == pattern.size())
        return true;
    size_t p_next = p;
    char32_t wanted = fold(next_code_point(pattern, p_next));
    while (t < text.size()) {
        if (fold(next_code_point(text, t)) == wanted) {
            p = p_next;
            if (p == pattern.size())
                return true;
            wanted = fold(next_code_point(pattern, p_next));
        }
    }
    return false;
}
