// Words as the content fingerprints count them: maximal runs of bytes other than blank, tab,
// carriage return and line feed.
#pragma once

#include "core/text/substring.h"

inline bool is_word_separator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Calls visit(substring) for each word of text, in order.
template <class Visit>
void for_each_blank_separated_word(substring text, Visit&& visit) {
    const char* p = text.begin;
    while (p < text.end) {
        while (p < text.end && is_word_separator(*p))
            ++p;
        const char* word = p;
        while (p < text.end && !is_word_separator(*p))
            ++p;
        if (p > word)
            visit(substring(word, p));
    }
}
