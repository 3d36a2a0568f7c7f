// The word rules of spell checking: which runs of characters are words worth checking, the mask of
// misspelt words of one token, and where those words lie. The storage sees dictionaries only
// through spelling_dictionary, so it stays free of any spelling engine.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/unicode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One loaded dictionary. Main thread only.
class spelling_dictionary : public ref_counted {
public:
    virtual bool check(u32_range word) = 0;
    virtual std::vector<std::u32string> suggest(u32_range word) = 0;
};

using spelling_dictionaries = std::vector<SP<spelling_dictionary>>;

// At most this many words of one token are checked.
inline constexpr size_t spelling_words_per_token = 16;

// The next checkable word of the range: letters, digits and "_" with at least one letter, an
// apostrophe joining two letters; runs holding "_", a capital after their first character, or a
// character beyond U+FFFF are passed over. An empty range at the end when there is none.
u32_range find_spelling_word(u32_range range);

// Bit i set when no dictionary accepts the i-th checkable word (the first 16 only).
uint16_t misspelt_word_mask(const spelling_dictionaries& dictionaries, u32_range range);

// end << 8 | start of each word whose mask bit is set, offsets in code points from the range start.
struct word_breaks {
    std::array<uint16_t, spelling_words_per_token> entries{};
    size_t count = 0;
};
word_breaks collect_word_breaks(u32_range range, uint16_t mask);
