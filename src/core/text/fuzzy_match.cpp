// The best subsequence alignment by dynamic programming over the occurrences of each pattern
// character. A step's cost depends only on the previous placement, its run of neighbours (counted
// to three) and the new placement, so the best score for each (pattern index, text position, run)
// follows from the previous index's: a neighbour continues a run, a dot or a gap starts afresh
// from the best placement anywhere before, which a running minimum keeps.
#include "core/text/fuzzy_match.h"

#include "core/text/unicode_properties.h"
#include "core/text/utf8_decode.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <alloca.h>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr int32_t unmatched_step = 250;
// Far above any score (a step adds at most a few hundred), and far enough below the overflow for
// the steps of the longest pattern to be added to it.
constexpr int32_t unreachable = 1 << 29;
// Runs of neighbours are counted up to this; longer runs score as this one.
constexpr int longest_run = 3;
constexpr int run_slots = longest_run + 1;
static_assert(run_slots == 4, "the score-only minimum below names four runs");
// Occurrence tables of up to this many 32-bit words live on the stack.
constexpr size_t stack_words = 4096;

inline char32_t fold(char32_t c) {
    if (c < 128)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return to_lower_codepoint(c);
}

// Results that are no score: the caller takes another way.
constexpr int32_t not_by_masks = no_match - 1;
constexpr int32_t not_whole_text = no_match - 2;

// Texts up to this long (bytes) find their pattern characters through bit masks; most paths fit
// in one word, which the compiler then handles without loops.
constexpr size_t max_mask_words = 4;
constexpr size_t mask_text = 64 * max_mask_words;

// Bit i set where the 16 bytes at p (aligned to 16) hold a or b.
inline uint32_t equal_bytes(const char* p, char a, char b) {
#ifdef __SSE2__
    const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(a)), _mm_cmpeq_epi8(block, _mm_set1_epi8(b)));
    return static_cast<uint32_t>(_mm_movemask_epi8(hits));
#else
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= uint32_t(p[i] == a || p[i] == b) << i;
    return bits;
#endif
}

// Bits of word w at or after bit `at` of the whole mask, and at or before it.
inline uint64_t bits_from(size_t at, size_t w) {
    if (at <= 64 * w)
        return ~uint64_t(0);
    return at >= 64 * w + 64 ? 0 : ~uint64_t(0) << (at - 64 * w);
}
inline uint64_t bits_through(size_t at, size_t w) {
    if (at < 64 * w)
        return 0;
    return at >= 64 * w + 63 ? ~uint64_t(0) : (uint64_t(2) << (at - 64 * w)) - 1;
}

// The lowest set bit at or after from, else mask_text.
template <size_t Words>
inline size_t first_bit_from(const uint64_t* mask, size_t from) {
    for (size_t w = from / 64; w < Words; ++w) {
        const uint64_t bits = mask[w] & bits_from(from, w);
        if (bits != 0)
            return 64 * w + size_t(__builtin_ctzll(bits));
    }
    return mask_text;
}

// The highest set bit below `below`; one exists (the leftmost chain placed one there).
template <size_t Words>
inline size_t last_bit_below(const uint64_t* mask, size_t below) {
    for (size_t w = (below - 1) / 64 + 1; w-- > 0;) {
        const uint64_t bits = mask[w] & bits_through(below - 1, w);
        if (bits != 0)
            return 64 * w + 63 - size_t(__builtin_clzll(bits));
    }
    return 0;
}

inline char32_t code_of(char c) {
    return static_cast<unsigned char>(c);
}
inline char32_t code_of(char32_t c) {
    return c;
}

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
    int32_t step_cost(size_t pattern_index, size_t text_index, int32_t base) const {
        return std::max(0, base + penalty(pattern_index, text_index) + costs_[text_index]);
    }
    bool in_pattern(char32_t c) const {
        for (size_t k = 0; k < m_; ++k)
            if (key(pattern_[k]) == c)
                return true;
        return false;
    }
    int32_t single_character(match_position_set* out) const;
    int32_t whole_text(match_position_set* out, const uint16_t* leftmost) const;
    template <size_t Words>
    int32_t by_masks(match_position_set* out) const;
    int32_t by_chains(match_position_set* out);
    int32_t align(const uint16_t* position, const size_t* row, match_position_set* out) const;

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
    if (m_ <= n_ && n_ <= mask_text) {
        const int32_t score = n_ <= 64 ? by_masks<1>(out) : by_masks<max_mask_words>(out);
        if (score != not_by_masks)
            return score;
    }
    return by_chains(out);
}

template <typename Char, bool Positions>
int32_t matcher<Char, Positions>::whole_text(match_position_set* out, const uint16_t* leftmost) const {
    if ((flags_ & fuzzy_no_whole_text) != 0 || m_ != n_)
        return not_whole_text;
    for (size_t k = 0; k < m_; ++k)
        if (leftmost[k] != k)
            return not_whole_text;
    if constexpr (Positions)
        for (size_t i = 0; i < n_; ++i)
            out->set(i);
    return -unmatched_step * static_cast<int32_t>(n_);
}

// Short 8-bit texts mark each pattern character's places in a bit mask, 16 bytes a comparison; the
// placements that can be part of an alignment lie between the leftmost and the rightmost chain.
template <typename Char, bool Positions>
template <size_t Words>
int32_t matcher<Char, Positions>::by_masks(match_position_set* out) const {
    if constexpr (!std::is_same_v<Char, char>) {
        return not_by_masks;
    } else {
        uint64_t* masks = static_cast<uint64_t*>(alloca(m_ * Words * sizeof(uint64_t)));
        // A copy padded with zeros (no pattern character) to whole blocks.
        alignas(16) char padded[64 * Words];
        const size_t blocks = (n_ + 15) / 16;
        std::memcpy(padded, text_, n_);
        std::memset(padded + n_, 0, 16 * blocks - n_);
        for (size_t k = 0; k < m_; ++k) {
            const char32_t c = key(pattern_[k]);
            if (c >= 128 || c == 0)
                return not_by_masks;
            // Folded text keys equal a lower-case letter in either case.
            const char other = case_penalty_ != 0 && c >= 'a' && c <= 'z' ? char(c - 32) : char(c);
            uint64_t* mask = masks + k * Words;
            std::fill(mask, mask + Words, uint64_t(0));
            for (size_t b = 0; b < blocks; ++b)
                mask[b / 4] |= uint64_t(equal_bytes(padded + 16 * b, char(c), other)) << (16 * (b % 4));
        }
        // Leftmost placements: each pattern character at its first place after the previous one's.
        uint16_t* leftmost = static_cast<uint16_t*>(alloca(m_ * sizeof(uint16_t)));
        uint16_t* rightmost = static_cast<uint16_t*>(alloca(m_ * sizeof(uint16_t)));
        size_t from = 0;
        for (size_t k = 0; k < m_; ++k) {
            const size_t at = first_bit_from<Words>(masks + k * Words, from);
            if (at >= n_)
                return no_match;
            leftmost[k] = static_cast<uint16_t>(at);
            from = at + 1;
        }
        const int32_t whole = whole_text(out, leftmost);
        if (whole != not_whole_text)
            return whole;
        size_t below = n_;
        for (size_t k = m_; k-- > 0;) {
            below = last_bit_below<Words>(masks + k * Words, below);
            rightmost[k] = static_cast<uint16_t>(below);
        }
        size_t* row = static_cast<size_t*>(alloca((m_ + 1) * sizeof(size_t)));
        // Room for every place between the two chains.
        size_t room = 0;
        for (size_t k = 0; k < m_; ++k)
            room += size_t(rightmost[k]) - leftmost[k] + 1;
        uint16_t* position = static_cast<uint16_t*>(alloca(room * sizeof(uint16_t)));
        row[0] = 0;
        for (size_t k = 0; k < m_; ++k) {
            size_t i = row[k];
            const uint64_t* mask = masks + k * Words;
            for (size_t w = leftmost[k] / 64; w <= size_t(rightmost[k]) / 64; ++w) {
                uint64_t bits = mask[w] & bits_from(leftmost[k], w) & bits_through(rightmost[k], w);
                while (bits != 0) {
                    position[i++] = static_cast<uint16_t>(64 * w + size_t(__builtin_ctzll(bits)));
                    bits &= bits - 1;
                }
            }
            row[k + 1] = i;
        }
        return align(position, row, out);
    }
}

template <typename Char, bool Positions>
int32_t matcher<Char, Positions>::by_chains(match_position_set* out) {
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

    // Every ASCII character is chained (a branch on the pattern's would cost more than the stores);
    // other characters only when the pattern has them, since their chains take a scan each.
    uint16_t block[8];
    std::fill(block, block + 8, static_cast<uint16_t>(end_));
    for (size_t i = 0; i < 128; i += 8)
        std::memcpy(first_ + i, block, sizeof block);
    bool wide_wanted = false;
    for (size_t k = 0; k < m_; ++k)
        wide_wanted = wide_wanted || key(pattern_[k]) >= 128;
    next_ = static_cast<uint16_t*>(alloca(end_ * sizeof(uint16_t)));
    for (size_t i = end_; i-- > first;) {
        const char32_t c = text_key(i);
        if (c < 128) {
            next_[i] = first_[c];
            first_[c] = static_cast<uint16_t>(i);
        } else if (wide_wanted && in_pattern(c)) {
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

    const int32_t whole = whole_text(out, leftmost_);
    if (whole != not_whole_text)
        return whole;

    // The places of pattern character k from its leftmost placement on, row after row.
    size_t* row = static_cast<size_t*>(alloca((m_ + 1) * sizeof(size_t)));
    row[0] = 0;
    for (size_t k = 0; k < m_; ++k) {
        size_t count = 0;
        for (size_t at = leftmost_[k]; at < end_; at = next_[at])
            ++count;
        row[k + 1] = row[k] + count;
    }
    std::vector<uint16_t> heap;
    uint16_t* position;
    if (row[m_] <= stack_words) {
        position = static_cast<uint16_t*>(alloca(row[m_] * sizeof(uint16_t)));
    } else {
        heap.resize(row[m_]);
        position = heap.data();
    }
    for (size_t k = 0, i = 0; k < m_; ++k)
        for (size_t at = leftmost_[k]; at < end_; at = next_[at])
            position[i++] = static_cast<uint16_t>(at);
    return align(position, row, out);
}

// position holds the places of pattern character k at row[k] to row[k + 1], in text order.
template <typename Char, bool Positions>
int32_t matcher<Char, Positions>::align(const uint16_t* position, const size_t* row,
                                        match_position_set* out) const {
    const size_t total = row[m_];
    // Per place: the best score for each run, and (for positions) where each came from, as the
    // previous place's index times run_slots plus its run.
    const size_t words = total * (Positions ? 2 * run_slots : run_slots);
    std::vector<uint32_t> heap;
    uint32_t* memory;
    if (words <= stack_words) {
        memory = static_cast<uint32_t*>(alloca(words * sizeof(uint32_t)));
    } else {
        heap.resize(words);
        memory = heap.data();
    }
    int32_t* score = reinterpret_cast<int32_t*>(memory);
    [[maybe_unused]] uint32_t* from = memory + total * run_slots;

    const bool word_start = (flags_ & fuzzy_word_start_first) != 0;
    for (size_t j = 0; j < row[1]; ++j) {
        const size_t q = position[j];
        int32_t* out = score + j * run_slots;
        out[0] = word_start && costs_[q] > -40 ? unreachable : first_step(q);
        std::fill(out + 1, out + run_slots, unreachable);
    }
    // After a matched "." the next character is not a continuation, unless the pattern is about dots.
    const bool dots_part = pattern_[0] != '.';
    const bool start_runs = (flags_ & fuzzy_start_run_bonus) != 0;
    for (size_t k = 1; k < m_; ++k) {
        // The best over earlier placements that a gap follows (any run), and over dots (per run,
        // which a dot keeps).
        int32_t gap_best = unreachable;
        uint32_t gap_from = 0;
        int32_t dot_best[run_slots];
        uint32_t dot_from[run_slots] = {};
        std::fill(dot_best, dot_best + run_slots, unreachable);
        size_t i = row[k - 1];
        const size_t previous_end = row[k];
        for (size_t j = row[k]; j < row[k + 1]; ++j) {
            const size_t q = position[j];
            for (; i < previous_end; ++i) {
                const size_t p = position[i];
                const bool dot = dots_part && code_of(text_[p]) == '.';
                if (p + 1 > q || (p + 1 == q && !dot))
                    break;
                const int32_t* in = score + i * run_slots;
                if constexpr (!Positions) {
                    if (dot) {
                        for (int r = 0; r < run_slots; ++r)
                            dot_best[r] = std::min(dot_best[r], in[r]);
                    } else {
                        gap_best = std::min({gap_best, in[0], in[1], in[2], in[3]});
                    }
                    continue;
                }
                for (int r = 0; r < run_slots; ++r) {
                    if (dot && in[r] < dot_best[r]) {
                        dot_best[r] = in[r];
                        dot_from[r] = static_cast<uint32_t>(i * run_slots + r);
                    } else if (!dot && in[r] < gap_best) {
                        gap_best = in[r];
                        gap_from = static_cast<uint32_t>(i * run_slots + r);
                    }
                }
            }
            int32_t* out = score + j * run_slots;
            const int32_t gap = step_cost(k, q, unmatched_step);
            out[0] = gap_best + gap;
            if constexpr (Positions)
                from[j * run_slots] = gap_from;
            for (int r = 1; r < run_slots; ++r)
                out[r] = unreachable;
            for (int r = 0; r < run_slots; ++r) {
                if (dot_best[r] + gap < out[r]) {
                    out[r] = dot_best[r] + gap;
                    if constexpr (Positions)
                        from[j * run_slots + r] = dot_from[r];
                }
            }
            if (i < previous_end && size_t(position[i]) + 1 == q) {
                // The neighbour before q continues its run.
                const size_t p = position[i];
                const int32_t* in = score + i * run_slots;
                for (int r = 0; r < run_slots; ++r) {
                    if (Positions && in[r] >= unreachable)
                        continue;
                    const bool from_start = start_runs && p == size_t(r);
                    const int32_t base = from_start ? 160 - 20 * r : 190 - 15 * r;
                    const int next_run = std::min(r + 1, longest_run);
                    const int32_t candidate = in[r] + step_cost(k, q, base);
                    if (candidate < out[next_run]) {
                        out[next_run] = candidate;
                        if constexpr (Positions)
                            from[j * run_slots + next_run] = static_cast<uint32_t>(i * run_slots + r);
                    }
                }
            }
        }
    }

    int32_t best = unreachable;
    size_t best_slot = 0;
    for (size_t j = row[m_ - 1]; j < total; ++j) {
        for (int r = 0; r < run_slots; ++r) {
            if (score[j * run_slots + r] < best) {
                best = score[j * run_slots + r];
                best_slot = j * run_slots + r;
            }
        }
    }
    if (best >= unreachable)
        return no_match;
    if constexpr (Positions) {
        size_t slot = best_slot;
        for (size_t k = m_; k-- > 0;) {
            out->set(position[slot / run_slots]);
            if (k > 0)
                slot = from[slot];
        }
    }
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
