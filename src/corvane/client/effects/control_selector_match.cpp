// Selector matching: class words in order as whole words, then the attribute masks.
#include "corvane/client/effects/control_selector_match.h"

#include "core/text/substring.h"
#include "ui/controls/tree/control.h"

#include <string_view>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The next blank-separated word of text at or after pos; empty at the end.
std::string_view next_word(std::string_view text, size_t& pos) {
    while (pos < text.size() && is_blank(text[pos]))
        ++pos;
    const size_t start = pos;
    while (pos < text.size() && !is_blank(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

// Each word of wanted occurs as a whole word of have, in the same order.
bool words_in_order(std::string_view wanted, std::string_view have) {
    size_t wanted_pos = 0;
    size_t have_pos = 0;
    for (std::string_view word = next_word(wanted, wanted_pos); !word.empty();
         word = next_word(wanted, wanted_pos)) {
        for (;;) {
            const std::string_view candidate = next_word(have, have_pos);
            if (candidate.empty())
                return false;
            if (candidate == word)
                break;
        }
    }
    return true;
}

} // namespace

bool selector_matches(const control& c, const control_selector& selector) {
    const uint64_t bits = c.attributes();
    if ((bits & selector.required_attributes) != selector.required_attributes)
        return false;
    if (bits & selector.excluded_attributes)
        return false;
    if (selector.class_words.empty())
        return true;
    return words_in_order(selector.class_words, c.class_name());
}

control* find_first_match(control& root, const control_selector& selector) {
    if (selector_matches(root, selector))
        return &root;
    for (control* child = root.first_child(); child; child = child->next_sibling())
        if (control* found = find_first_match(*child, selector))
            return found;
    return nullptr;
}
