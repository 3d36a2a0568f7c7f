// Cluster extents over code points and UTF-8 for the Unicode fonts.
#include "render/text/text_clusters.h"

#include "core/text/grapheme.h"
#include "core/text/utf8_decode.h"

#include <cstring>

namespace {

// Finds where a cluster or a run of ASCII punctuation ends, in code points and in UTF-8.
// cluster_follows judges one adjacent pair, while cluster_end walks a whole cluster; the draw
// forms add a following AM vowel to it. Given a non-empty range, the code-point functions move
// forward by at least one, so a caller can loop on their result.
constexpr std::uint32_t zero_width_joiner = 0x200D;
constexpr std::uint32_t thai_sara_am = 0x0E33;
constexpr std::uint32_t lao_vowel_sign_am = 0x0EB3;
// The first code point that can extend a cluster.
constexpr std::uint32_t first_extender = 0x300;

bool is_am_vowel(std::uint32_t c) {
    return c == thai_sara_am || c == lao_vowel_sign_am;
}

// Whether the code point that starts at position extends the ASCII code point c into a cluster.
bool extends(std::uint32_t c, const char* position, const char* end) {
    // An ASCII byte cannot extend a cluster, so decoding is skipped for it.
    if (position >= end || static_cast<unsigned char>(*position) < 0x80)
        return false;
    std::uint32_t state = utf8_accept;
    std::uint32_t next = 0;
    // A malformed or cut-off sequence does not count as an extender.
    return utf8_next_codepoint(state, position, end, next) == utf8_accept && cluster_follows(c, next);
}

} // namespace

bool is_combining_mark(std::uint32_t code_point) {
    return is_grapheme_extend(code_point);
}

bool is_regional_indicator(std::uint32_t code_point) {
    return code_point >= 0x1F1E6 && code_point <= 0x1F1FF;
}

bool is_ascii_punctuation(std::uint32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

bool cluster_follows(std::uint32_t c, std::uint32_t n) {
    if (n < first_extender)
        return false;
    // The code point c matters just for a pair of regional indicators; the other cases depend on n
    // alone.
    return (is_regional_indicator(c) && is_regional_indicator(n)) || is_combining_mark(n) || is_am_vowel(n) ||
           n == zero_width_joiner;
}

const char32_t* cluster_end(const char32_t* position, const char32_t* end) {
    if (position >= end)
        return end;
    const bool regional = is_regional_indicator(*position);
    ++position;
    // At most two regional indicators are joined, so three in a row split into a pair and a single
    // one.
    if (regional && position < end && is_regional_indicator(*position))
        ++position;
    while (position < end) {
        const std::uint32_t x = *position;
        if (x < first_extender)
            break;
        if (is_combining_mark(x)) {
            ++position;
            continue;
        }
        if (x != zero_width_joiner)
            break;
        ++position;
        // The code point after a joiner is taken whatever it is, even a plain letter; a joiner at
        // the end of the text simply closes the cluster.
        if (position < end)
            ++position;
    }
    return position;
}

const char32_t* draw_cluster_end(const char32_t* position, const char32_t* end) {
    const char32_t* stop = cluster_end(position, end);
    // Takes a single vowel, and nothing that follows it.
    return stop < end && is_am_vowel(*stop) ? stop + 1 : stop;
}

const char* draw_cluster_end_utf8(const char* position, const char* end) {
    const char* stop = next_grapheme_boundary(position, end);
    // U+0E33 is E0 B8 B3 and U+0EB3 is E0 BA B3.
    if (end - stop >= 3 &&
        (std::memcmp(stop, "\xE0\xB8\xB3", 3) == 0 || std::memcmp(stop, "\xE0\xBA\xB3", 3) == 0))
        return stop + 3;
    return stop;
}

const char32_t* punctuation_run_end(const char32_t* position, const char32_t* end) {
    if (position < end)
        ++position;
    // Punctuation that carries a mark is left out of the run so that it stays with its mark: for
    // "!=" followed by U+0301, the run from "!" ends before "=". The first code point is taken
    // untested.
    while (position < end && is_ascii_punctuation(*position) &&
           !(position + 1 < end && cluster_follows(position[0], position[1])))
        ++position;
    return position;
}

const char* punctuation_run_end(const char* position, const char* end) {
    // Steps over one byte, so position must be at an ASCII character for the result to fall on a
    // character boundary.
    if (position < end)
        ++position;
    while (position < end && is_ascii_punctuation(static_cast<unsigned char>(*position)) &&
           !extends(static_cast<unsigned char>(*position), position + 1, end))
        ++position;
    return position;
}
