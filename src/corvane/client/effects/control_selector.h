// How the tab finds the control an effect's target stands for: class words that must appear in
// order, and attribute bits that must be set or clear (matched in control_selector_match.h).
#pragma once

#include <cstdint>
#include <string>

struct control_selector {
    // Space-separated words, each a whole word of the control's class text, in this order; other
    // words may stand between them (class_words_match, as theme rules match). Empty matches every
    // class.
    std::string class_words;
    uint64_t required_attributes = 0;
    uint64_t excluded_attributes = 0;
};
