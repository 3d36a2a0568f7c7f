// Typed completion text cut into parts (suffixes that start after separators), its variants with
// two neighbouring characters swapped, and the part that best fits an entry's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Punctuation below 128 other than '-' and '_'; everything from 128 up belongs to words.
bool is_completion_separator(char32_t c);

// A typed text and its parts: suffixes, shortest first, as lengths in characters.
struct completion_variant {
    std::u32string text;
    std::vector<size_t> parts;
};
std::vector<size_t> completion_parts(const std::u32string& typed, size_t minimum_length);
// The text itself first, then (when allowed, for three characters or more) each text with two
// neighbouring non-separator characters swapped.
std::vector<completion_variant> completion_query_variants(const std::u32string& typed, size_t minimum_length,
                                                          bool allow_transpositions);
// Which part of the variant to match against the entry's text; -1 only without parts.
int32_t choose_part(const completion_variant& variant, std::u32string_view entry);
int32_t choose_part(const completion_variant& variant, std::string_view entry);
// The end of the typed text that the trigger continues.
std::u32string matched_suffix(const std::u32string& typed, const std::u32string& trigger);
