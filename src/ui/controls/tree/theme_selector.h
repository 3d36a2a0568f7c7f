// The selector test of theme rules: attribute bits the control must have and must not have, and
// class words that must occur in its class text.
#pragma once

#include <cstdint>
#include <string>

#include "core/text/substring.h"

class control;

struct theme_selector {
    // Blank-separated class words; empty matches every control.
    std::string class_text;
    uint64_t required = 0;
    uint64_t excluded = 0;

    bool matches(const control& c) const;
};

// Every required bit set, no excluded bit set, and the selector's class words found in the
// control's class name.
bool theme_rule_matches(const theme_selector& rule, const control& c);

// Every word of the selector occurs as a whole word of the class text, in the same order, other words
// possibly between them. Runs of blanks in either text separate words.
bool class_words_match(substring selector, substring class_text);
