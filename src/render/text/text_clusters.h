// Which code points the Unicode fonts shape together: mark clusters, the Thai and Lao AM vowel,
// joiner sequences, regional-indicator pairs and, in monospace fonts, runs of ASCII punctuation.
#pragma once

#include <cstdint>

// Marks (general categories Mn, Mc, Me of Unicode 11.0) and the emoji skin-tone modifiers.
bool is_combining_mark(std::uint32_t code_point);
bool is_regional_indicator(std::uint32_t code_point);
// 0x21-0x2F, 0x3A-0x40, 0x5B-0x60, 0x7B-0x7E.
bool is_ascii_punctuation(std::uint32_t code_point);

// Whether c followed by n starts a cluster of more than one code point.
bool cluster_follows(std::uint32_t c, std::uint32_t n);
// The end of the cluster at position, as measured: a following AM vowel is left out (it is
// measured on its own as the AA vowel).
const char32_t* cluster_end(const char32_t* position, const char32_t* end);
// As cluster_end, but an AM vowel that stopped the scan is taken too, so that its upper part is
// placed over the consonant.
const char32_t* draw_cluster_end(const char32_t* position, const char32_t* end);
// The UTF-8 drawing form: the grapheme cluster, extended over a following U+0E33 or U+0EB3.
const char* draw_cluster_end_utf8(const char* position, const char* end);
// The end of the run of ASCII punctuation that starts at position (at least one code point). A
// punctuation code point that a mark or joiner extends is left to its cluster, so that drawing keeps
// the clusters that measuring uses.
const char32_t* punctuation_run_end(const char32_t* position, const char32_t* end);
const char* punctuation_run_end(const char* position, const char* end);
