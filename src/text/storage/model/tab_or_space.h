// The blanks a line's layout and its token runs treat as white space: tab and space only.
#pragma once

inline bool is_tab_or_space(char32_t c) {
    return c == U' ' || c == U'\t';
}
