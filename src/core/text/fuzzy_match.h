// The fuzzy matcher of filtered lists: does a pattern match a text as a subsequence, and how well.
// Scores are signed, lower is better; the caller weighs each text position with a signed cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr int32_t no_match = 2147483647;

// Flag bits of the matcher.
inline constexpr uint32_t fuzzy_start_run_bonus = 1;
inline constexpr uint32_t fuzzy_fold_case = 2;
// Folds case with a higher penalty; ignored when fuzzy_fold_case is set.
inline constexpr uint32_t fuzzy_fold_case_strict = 4;
// The first pattern character only goes where the cost is -40 or lower.
inline constexpr uint32_t fuzzy_word_start_first = 8;
inline constexpr uint32_t fuzzy_same_first_char = 16;
inline constexpr uint32_t fuzzy_no_whole_text = 32;

// Texts longer than this are matched on their first fuzzy_max_text characters only.
inline constexpr size_t fuzzy_max_text = 65535;

// Matched text positions below 192; higher positions are neither stored nor reported.
struct match_position_set {
    uint64_t words[3] = {0, 0, 0};

    void set(size_t position) {
        if (position < 192)
            words[position / 64] |= uint64_t(1) << (position % 64);
    }
    bool test(size_t position) const {
        return position < 192 && (words[position / 64] >> (position % 64) & 1) != 0;
    }
    bool empty() const { return (words[0] | words[1] | words[2]) == 0; }
    bool operator==(const match_position_set&) const = default;
};

// costs points at one signed cost per text character.
int32_t fuzzy_score(const char32_t* pattern_begin, const char32_t* pattern_end, const char32_t* text_begin,
                    const char32_t* text_end, const int8_t* costs, uint32_t flags);
// The 8-bit text is compared byte by byte with the pattern's code points: ASCII texts only.
int32_t fuzzy_score(const char32_t* pattern_begin, const char32_t* pattern_end, const char* text_begin,
                    const char* text_end, const int8_t* costs, uint32_t flags);

// As fuzzy_score, and adds the positions of the best alignment to positions (passed cleared).
int32_t fuzzy_match_positions(const char32_t* pattern_begin, const char32_t* pattern_end,
                              const char32_t* text_begin, const char32_t* text_end, const int8_t* costs,
                              match_position_set& positions, uint32_t flags);
int32_t fuzzy_match_positions(const char32_t* pattern_begin, const char32_t* pattern_end,
                              const char* text_begin, const char* text_end, const int8_t* costs,
                              match_position_set& positions, uint32_t flags);

bool folded_equal(char32_t a, char32_t b);
// On a case-only match penalty becomes 15, or 30 when strict; an exact match leaves it alone.
bool folded_equal_with_penalty(char32_t a, char32_t b, int32_t& penalty, bool strict);

// Whether the UTF-8 pattern is a case-folded subsequence of the UTF-8 text.
bool fuzzy_subsequence_match(std::string_view pattern, std::string_view text);
