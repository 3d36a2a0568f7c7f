// The selector test of theme rules.
#include "ui/controls/tree/theme_selector.h"

#include "ui/controls/tree/control.h"

namespace {

// The next word at or after `at`, and `at` moved past it; an empty word at the end.
substring next_word(const char*& at, const char* end) {
    while (at < end && *at == ' ')
        ++at;
    const char* start = at;
    while (at < end && *at != ' ')
        ++at;
    return {start, at};
}

} // namespace

bool class_words_match(substring selector, substring class_text) {
    const char* s = selector.begin;
    const char* c = class_text.begin;
    for (substring wanted = next_word(s, selector.end); !wanted.empty();
         wanted = next_word(s, selector.end)) {
        for (;;) {
            const substring word = next_word(c, class_text.end);
            if (word.empty())
                return false;
            if (word == wanted)
                break;
        }
    }
    return true;
}

bool theme_rule_matches(const theme_selector& rule, const control& c) {
    const uint64_t bits = c.attributes();
    if ((bits & rule.required) != rule.required || (bits & rule.excluded) != 0)
        return false;
    if (rule.class_text.empty())
        return true;
    return class_words_match(rule.class_text, c.class_name());
}

bool theme_selector::matches(const control& c) const {
    return theme_rule_matches(*this, c);
}
