// How an effect names a control of the tab: class words that must appear in order, and attribute
// bits that must be set or clear.
#pragma once

#include <cstdint>
#include <string>

class control;

struct control_selector {
    // Space-separated words, each a whole word of the control's class text, in this order; other
    // words may stand between them (class_words_match, as theme rules match). Empty matches every
    // class.
    std::string class_words;
    uint64_t required_attributes = 0;
    uint64_t excluded_attributes = 0;
};

bool selector_matches(const control& c, const control_selector& selector);
// Depth first, pre-order from root (root itself first); null when nothing matches.
control* find_first_match(control& root, const control_selector& selector);
