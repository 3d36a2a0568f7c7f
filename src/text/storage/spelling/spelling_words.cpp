// Finding checkable words and marking the misspelt ones.
#include "text/storage/spelling/spelling_words.h"

#include "core/text/unicode_properties.h"

namespace {

// Splits a token into checkable words and notes, one bit per word, which of them no dictionary
// accepts. misspelt_word_mask and collect_word_breaks both step through find_spelling_word from
// the end of the previous word, so bit i means the same word in both only while they are given the
// same text.
bool is_letter(char32_t c) {
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    const unicode_general_category category = unicode_category(uint32_t(c));
    return category <= category_lo;
}

bool is_word_number(char32_t c) {
    if (c < 0x80)
        return c >= U'0' && c <= U'9';
    const unicode_general_category category = unicode_category(uint32_t(c));
    return category == category_nd || category == category_nl;
}

bool is_apostrophe(char32_t c) {
    return c == U'\'' || c == U'\u2019';
}

} // namespace

u32_range find_spelling_word(u32_range range) {
    const char32_t* s = range.begin;
    bool letter_seen = false;
    bool checkable = true;
    const char32_t* p = range.begin;
    while (p != range.end) {
        const char32_t c = *p;
        // The bounds are tested before the neighbours are read. The letter after the apostrophe
        // skips the capital test below, so "O'Neil" stays checkable.
        if (is_apostrophe(c) && p != s && p + 1 != range.end && p != range.begin && is_letter(p[-1]) &&
            is_letter(p[1])) {
            // The apostrophe and the letter after it join the word.
            p += 2;
            continue;
        }
        const bool letter = is_letter(c);
        if (letter || is_word_number(c) || c == U'_') {
            if (letter)
                letter_seen = true;
            // The run is still followed to its end, so that no tail of "camelCase" is taken for a
            // word.
            if (c > 0xFFFF || c == U'_' || (c >= U'A' && c <= U'Z' && p != s))
                checkable = false;
            ++p;
            continue;
        }
        if (letter_seen && checkable && p != s)
            return u32_range(s, p);
        s = p + 1;
        letter_seen = false;
        checkable = true;
        ++p;
    }
    if (letter_seen && checkable && s != range.end)
        return u32_range(s, range.end);
    return u32_range(range.end, range.end);
}

uint16_t misspelt_word_mask(const spelling_dictionaries& dictionaries, u32_range range) {
    uint16_t mask = 0;
    u32_range rest = range;
    for (size_t i = 0; i < spelling_words_per_token; ++i) {
        const u32_range word = find_spelling_word(rest);
        if (word.empty())
            break;
        bool accepted = false;
        // One accepting dictionary is enough; with none loaded, each word found is marked.
        for (const SP<spelling_dictionary>& dictionary : dictionaries) {
            if (dictionary && dictionary->check(word)) {
                accepted = true;
                break;
            }
        }
        if (!accepted)
            mask = uint16_t(mask | (1u << i));
        rest = u32_range(word.end, range.end);
    }
    return mask;
}

word_breaks collect_word_breaks(u32_range range, uint16_t mask) {
    word_breaks out;
    u32_range rest = range;
    // The shift ends the search after the highest set bit: mask 5 looks at three words.
    for (size_t i = 0; i < spelling_words_per_token && mask >> i; ++i) {
        const u32_range word = find_spelling_word(rest);
        if (word.empty())
            break;
        if (mask & (1u << i)) {
            // Offsets fit a byte as long as the range has at most 255 code points, the limit of a
            // chunk's count. A word from 3 to 8 is stored as 8 * 256 + 3 = 2051.
            const auto start = uint16_t(word.begin - range.begin);
            const auto end = uint16_t(word.end - range.begin);
            out.entries[out.count++] = uint16_t(end << 8 | (start & 0xFF));
        }
        rest = u32_range(word.end, range.end);
    }
    return out;
}
