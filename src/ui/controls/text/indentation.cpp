// Indentation guessing by votes: each step in from the previous space-indented line votes for the
// width that divides both depths.
#include "ui/controls/text/indentation.h"

namespace {

constexpr uint32_t widest_vote = 8;

struct indentation_votes {
    uint32_t tab_lines = 0;
    uint32_t space_lines = 0;
    uint32_t votes[widest_vote + 1] = {};
    bool previous_counted = false;
    uint32_t previous_width = 0;
};

// The step from previous to n (> previous) as a level width: the step itself when it divides both
// depths, else the largest smaller width of at least 2 that does, else the step.
uint32_t candidate_width(uint32_t n, uint32_t previous) {
    const uint32_t diff = n - previous;
    if (n % diff == 0 && previous % diff == 0)
        return diff;
    for (uint32_t i = diff - 1; i >= 2; --i) {
        if (n % i == 0 && previous % i == 0)
            return i;
    }
    return diff;
}

void count_space_line(indentation_votes& v, uint32_t n) {
    if (v.previous_counted && n > v.previous_width) {
        const uint32_t candidate = candidate_width(n, v.previous_width);
        if (candidate <= widest_vote)
            ++v.votes[candidate];
    }
    ++v.space_lines;
    v.previous_counted = true;
    v.previous_width = n;
}

// One line, from its first byte to its "\n" or the end of the text.
void count_line(indentation_votes& v, const char* line, const char* end) {
    if (line == end || *line == '\n')
        return;
    if (*line == '\t') {
        ++v.tab_lines;
        v.previous_counted = false;
        return;
    }
    if (*line != ' ') {
        v.previous_counted = true;
        v.previous_width = 0;
        return;
    }
    const char* p = line;
    while (p != end && *p == ' ')
        ++p;
    // Blank lines and spaces before a tab say nothing about the width; a carriage return is content.
    if (p == end || *p == '\t' || *p == '\n')
        return;
    count_space_line(v, static_cast<uint32_t>(p - line));
}

} // namespace

bool guess_indentation(substring text, bool& use_tabs, uint32_t& width, std::optional<bool> hint_use_tabs,
                       std::optional<uint32_t> hint_width) {
    indentation_votes v;
    for (const char* line = text.begin; line != text.end;) {
        count_line(v, line, text.end);
        const char* newline = substring(line, text.end).find_char('\n');
        line = newline ? newline + 1 : text.end;
    }
    if (v.tab_lines == 0 && v.space_lines == 0)
        return false;

    if (hint_width && *hint_width <= widest_vote)
        v.votes[*hint_width] = v.votes[*hint_width] * 130 / 100;
    if (hint_use_tabs) {
        if (*hint_use_tabs)
            v.tab_lines = v.tab_lines * 130 / 100;
        else
            v.space_lines = v.space_lines * 130 / 100;
    }

    uint32_t best = 2;
    uint32_t total = 0;
    for (uint32_t w = 2; w <= widest_vote; ++w) {
        if (v.votes[w] > v.votes[best])
            best = w;
        total += v.votes[w];
    }
    const bool weak = v.votes[best] == 0 || uint64_t(v.votes[best]) * 100 < uint64_t(total) * 50;
    if (weak && hint_width)
        width = *hint_width;
    else if (v.votes[best] != 0)
        width = best;

    if (v.tab_lines != v.space_lines)
        use_tabs = v.tab_lines > v.space_lines;
    else
        use_tabs = hint_use_tabs.value_or(false);
    return true;
}
