// Grapheme-cluster stepping over UTF-8 and code points.
#include "core/text/grapheme.h"

#include "core/text/unicode_property_tables.h"
#include "core/text/utf8_decode.h"

#include <algorithm>

namespace {

// Splits text into grapheme clusters by decoding one code point past the current cluster and
// returning the position before it if it does not attach. Extenders, joiners with what follows
// them, and paired regional indicators attach. Counting and slicing repeat the UTF-8 step until
// the text ends or a step returns its own starting position, which is how malformed input shows
// itself.
constexpr uint32_t zero_width_joiner = 0x200D;

bool is_regional_indicator(uint32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

} // namespace

// state must be utf8_accept on entry. A rejected byte is not consumed, since it may begin a valid
// sequence of its own: for E0 41 the cursor stops at 41.
uint32_t utf8_next_codepoint(uint32_t& state, const char*& cursor, const char* end, uint32_t& code_point) {
    while (cursor < end) {
        utf8_decode_step(state, code_point, static_cast<uint8_t>(*cursor));
        if (state == utf8_reject) {
            return utf8_reject;
        }
        ++cursor;
        if (state == utf8_accept) {
            return utf8_accept;
        }
    }
    return utf8_reject;
}

bool is_grapheme_extend(uint32_t code_point) {
    if (code_point < 0x300) {
        return false;
    }
    const codepoint_interval* end = unicode_grapheme_extenders + unicode_grapheme_extender_count;
    const codepoint_interval* found =
        std::upper_bound(unicode_grapheme_extenders, end, code_point,
                         [](uint32_t c, const codepoint_interval& r) { return c < r.start; });
    // The intervals are sorted by start and exclude their end, so only the last one starting at or
    // before the code point can contain it.
    return found != unicode_grapheme_extenders && code_point < found[-1].end;
}

const char* next_grapheme_boundary(const char* position, const char* end) {
    if (position >= end) {
        return end;
    }
    // Two ASCII bytes in a row need no decoding, because nothing below U+0300 attaches to a
    // cluster. CR LF therefore counts as two clusters.
    if (static_cast<uint8_t>(position[0]) < 0x80 &&
        (position + 1 == end || static_cast<uint8_t>(position[1]) < 0x80)) {
        return position + 1;
    }
    const char* cursor = position;
    uint32_t state = utf8_accept;
    uint32_t first = 0;
    if (utf8_next_codepoint(state, cursor, end, first) != utf8_accept) {
        return cursor;
    }
    bool regional = is_regional_indicator(first);
    for (;;) {
        const char* before = cursor;
        uint32_t next = 0;
        state = utf8_accept;
        if (utf8_next_codepoint(state, cursor, end, next) != utf8_accept) {
            return before;
        }
        // Clearing regional limits a flag to two indicators: four in a row give two clusters,
        // since the third finds the pair closed.
        if ((regional && is_regional_indicator(next)) || is_grapheme_extend(next)) {
            regional = false;
            continue;
        }
        if (next != zero_width_joiner) {
            return before;
        }
        // A joiner at the end of the text or before malformed bytes still belongs to this cluster,
        // which then ends right behind it.
        const char* after_joiner = cursor;
        uint32_t joined = 0;
        state = utf8_accept;
        if (utf8_next_codepoint(state, cursor, end, joined) != utf8_accept) {
            return after_joiner;
        }
        regional = is_regional_indicator(joined);
    }
}

const char32_t* next_grapheme_boundary_u32(const char32_t* position, const char32_t* end) {
    if (position >= end) {
        return end;
    }
    const bool regional = is_regional_indicator(*position++);
    // Extenders, the joiner and regional indicators all lie at U+0300 or above, so a lower code
    // point starts a new cluster.
    if (position == end || *position < 0x300) {
        return position;
    }
    bool pair_open = regional;
    while (position < end) {
        const uint32_t next = *position;
        if ((pair_open && is_regional_indicator(next)) || is_grapheme_extend(next)) {
            pair_open = false;
            ++position;
            continue;
        }
        if (next != zero_width_joiner) {
            break;
        }
        ++position;
        if (position < end) {
            ++position;
        }
    }
    return position;
}

size_t grapheme_count(substring text) {
    size_t count = 0;
    for (const char* p = text.begin; p < text.end;) {
        const char* next = next_grapheme_boundary(p, text.end);
        // No progress means a malformed byte; without the break the loop would never end. "ab"
        // followed by FF and "c" counts 2.
        if (next == p) {
            break;
        }
        p = next;
        ++count;
    }
    return count;
}

substring grapheme_substring(substring text, size_t skip, size_t count) {
    if (text.empty()) {
        return text;
    }
    const char* p = text.begin;
    for (size_t i = 0; i < skip; ++i) {
        const char* next = next_grapheme_boundary(p, text.end);
        if (next == p) {
            return {};
        }
        p = next;
        // Skipping exactly as many clusters as the text has also gives the null view: "abc" with
        // skip 3 returns {}, with skip 1 and count 5 it returns "bc".
        if (p == text.end) {
            return {};
        }
    }
    const char* q = p;
    for (size_t i = 0; i < count && q < text.end; ++i) {
        const char* next = next_grapheme_boundary(q, text.end);
        if (next == q) {
            break;
        }
        q = next;
    }
    return substring(p, q);
}

std::string replace_leading_am_vowel(substring text) {
    // U+0E33 is E0 B8 B3 and U+0EB3 is E0 BA B3; the AA vowels differ only in the last byte.
    std::string result = text.to_string();
    // Guards the write to the third byte. The leading bytes are not checked, so the caller must
    // have recognised the vowel.
    if (result.size() < 3) {
        return result;
    }
    result[2] = static_cast<char>(0xB2);
    return result;
}
