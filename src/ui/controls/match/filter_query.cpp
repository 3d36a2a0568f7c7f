/*
 * Splits a filter text into normalised words and scores list entries against them, lower being
 * better. Parsing prepares each word's swapped spellings and letter mask once, so that scoring
 * many entries only reads the query. Scoring and highlighting both pick the cheapest spelling of
 * each word by the same rule, so they agree on the spelling when given the same matcher flags.
 * Highlighting applies neither the letter mask nor the long word limit, so it can mark characters
 * in an entry that scoring rejects.
 */
#include "ui/controls/match/filter_query.h"

#include "ui/controls/match/filter_entry.h"
#include "ui/controls/match/match_text.h"

#include <algorithm>
#include <utility>

namespace {

// Long words must match well: a score above this rejects the entry.
constexpr int32_t long_word_limit = 50;

// positions is null when only the score is wanted.
int32_t score_word(const std::u32string& word, const filter_entry& entry, uint32_t flags,
                   match_position_set* positions = nullptr) {
    const char32_t* p = word.data();
    const char32_t* p_end = p + word.size();
    // Generic over the character type, because entry.chars is an untyped pointer and wide() alone
    // tells which of the two types it holds.
    const auto run = [&](const auto* text) {
        const auto* end = text + entry.char_count;
        return positions ? fuzzy_match_positions(p, p_end, text, end, entry.costs, *positions, flags)
                         : fuzzy_score(p, p_end, text, end, entry.costs, flags);
    };
    if (entry.wide())
        return run(static_cast<const char32_t*>(entry.chars));
    return run(static_cast<const char*>(entry.chars));
}

} // namespace

filter_query parse_filter_query(substring filter_text, bool fold_case, bool transpositions) {
    filter_query query;
    std::u32string decoded;
    const char* p = filter_text.begin;
    while (p != filter_text.end) {
        if (*p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        const char* start = p;
        while (p != filter_text.end && *p != ' ' && *p != '\t')
            ++p;
        decoded.clear();
        decode_match_text(substring(start, p), false, decoded);
        filter_word word;
        word.text.resize(decoded.size());
        word.text.resize(normalize_match_text(u32_range(decoded), word.text.data(), fold_case));
        query.longest_word = std::max<uint64_t>(query.longest_word, word.text.size());
        for (const char32_t c : word.text)
            word.letters |= letter_bit(c);
        // Starts at index 1, so the first character is never swapped: "form" gives "from" and
        // "fomr", but not "ofrm".
        if (transpositions && word.text.size() > 2) {
            for (size_t j = 1; j + 1 < word.text.size(); ++j) {
                // Swapping two equal characters would give the same word again.
                if (word.text[j] == word.text[j + 1])
                    continue;
                std::u32string alternative = word.text;
                std::swap(alternative[j], alternative[j + 1]);
                word.alternatives.push_back(std::move(alternative));
            }
        }
        query.words.push_back(std::move(word));
    }
    return query;
}

int32_t filter_query::score_entry(const filter_entry& entry, uint32_t matcher_flags) const {
    return score_entry(entry, matcher_flags, nullptr);
}

int32_t filter_query::score_entry(const filter_entry& entry, uint32_t matcher_flags, bool* limited) const {
    int32_t total = 0;
    for (const filter_word& word : words) {
        // A character the entry lacks in either case: no alignment exists.
        if ((word.letters & ~entry.letters) != 0)
            return no_match;
        int32_t score = score_word(word.text, entry, matcher_flags);
        for (const std::u32string& alternative : word.alternatives) {
            const int32_t s = score_word(alternative, entry, matcher_flags);
            // no_match is a marker, not a cost, so it is ruled out before the penalty is added.
            // With 10 for the word as typed, an alternative at -45 wins with 5; one at -40 only
            // ties, and the typed word stays.
            if (s != no_match && s + transposition_penalty < score)
                score = s + transposition_penalty;
        }
        if (score == no_match)
            return no_match;
        // Applies to the best spelling of a single word, not to the total: 50 passes, 51 rejects.
        if (word.text.size() >= 3 && score > long_word_limit) {
            // Set here but not cleared anywhere in this method, so the caller must start it at
            // false.
            if (limited)
                *limited = true;
            return no_match;
        }
        total += score;
    }
    return total;
}

void filter_query::match_positions(match_position_set& positions, const filter_entry& entry,
                                   uint32_t matcher_flags) const {
    positions = match_position_set{};
    for (const filter_word& word : words) {
        match_position_set best;
        int32_t score = score_word(word.text, entry, matcher_flags, &best);
        for (const std::u32string& alternative : word.alternatives) {
            match_position_set candidate;
            const int32_t s = score_word(alternative, entry, matcher_flags, &candidate);
            if (s != no_match && s + transposition_penalty < score) {
                score = s + transposition_penalty;
                best = candidate;
            }
        }
        // Merged as bits, so a character used by two words is simply marked once.
        for (int k = 0; k < 3; ++k)
            positions.words[k] |= best.words[k];
    }
}
