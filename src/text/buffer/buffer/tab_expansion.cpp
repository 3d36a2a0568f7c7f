// Tab expansion of inserted text.
#include "text/buffer/buffer/tab_expansion.h"

// Copies the text while carrying the column along, so a tab after other characters or after a line
// feed expands from where it really lands; a tab size of zero or less counts as 1.
std::u32string expand_tabs(u32_range characters, int64_t column, int32_t tab_size, bool use_tab_stops) {
    const int64_t size = tab_size > 0 ? tab_size : 1;
    std::u32string out;
    out.reserve(characters.size());
    for (const char32_t* p = characters.begin; p != characters.end; ++p) {
        if (*p == U'\t') {
            // At column 6 with size 4, 4 - 6 % 4 gives 2 spaces; at column 8 it gives a full 4.
            const int64_t k = use_tab_stops ? size - column % size : size;
            out.append(size_t(k), U' ');
            column += k;
            continue;
        }
        out.push_back(*p);
        column = *p == U'\n' ? 0 : column + 1;
    }
    return out;
}
