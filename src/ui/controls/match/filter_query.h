// The filter text as words, each with alternatives that undo one swap of neighbouring characters.
// An entry matches when every word does; its score is the sum of the words' scores.
#pragma once

#include "core/text/fuzzy_match.h"
#include "core/text/substring.h"

#include <cstdint>
#include <string>
#include <vector>

struct filter_entry;

// An alternative costs this much more than the word as typed.
inline constexpr int32_t transposition_penalty = 50;

struct filter_word {
    std::u32string text;
    // In the order of the swapped position.
    std::vector<std::u32string> alternatives;
    // letter_bit of each character; the alternatives have the same.
    uint64_t letters = 0;
};

struct filter_query {
    // In code points.
    uint64_t longest_word = 0;
    std::vector<filter_word> words;

    bool empty() const { return words.empty(); }
    // no_match when a word does not match, or a word of three or more characters only matches
    // poorly.
    int32_t score_entry(const filter_entry& entry, uint32_t matcher_flags) const;
    // As above; limited, when given, is set when a long word's poor score (rather than a failed
    // match) rejected the entry, since a longer text may still accept it.
    int32_t score_entry(const filter_entry& entry, uint32_t matcher_flags, bool* limited) const;
    // Clears positions, then adds every word's best alignment; words that do not match add nothing.
    void match_positions(match_position_set& positions, const filter_entry& entry,
                         uint32_t matcher_flags) const;
};

filter_query parse_filter_query(substring filter_text, bool fold_case, bool transpositions);
