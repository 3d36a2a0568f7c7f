// The syntax tree of a parsed pattern.
#pragma once

#include <cstdint>

enum class regex_node_kind : uint32_t {
    concat,
    literal,
    any,
    any_but_newline,
    set,
    empty,
    assertion,
    lookahead,
    negative_lookahead,
    alternation,
    optional,
    lazy_optional,
    star,
    lazy_star,
    plus,
    lazy_plus,
    repeat,
    lazy_repeat,
    capture,
};

// Assertion words: the low half masks the matcher's position flags, the high half gives the values
// the masked flags must have.
inline constexpr uint32_t assert_text_begin = 0x10001;
inline constexpr uint32_t assert_text_end = 0x20002;
inline constexpr uint32_t assert_line_begin = 0x40004;
inline constexpr uint32_t assert_line_end = 0x80008;
inline constexpr uint32_t assert_word_boundary = 0x100010;
inline constexpr uint32_t assert_not_word_boundary = 0x10;
inline constexpr uint32_t assert_not_thread_start = 0x20;
inline constexpr uint32_t assert_not_search_start = 0x40;

// Allocated from an arena and never freed singly. Sequences are right-nested concats; three or
// more alternatives nest to the left.
struct regex_node {
    regex_node_kind kind;
    union {
        uint32_t value;    // literal code point, assertion word
        uint64_t set_hash; // set
        regex_node* first; // concat, alternation (left), lookaheads, quantifiers, capture
    } a;
    union {
        regex_node* second; // concat (rest), alternation (right)
        uint32_t capture_index;
        struct {
            uint16_t minimum;
            uint16_t maximum; // 0: no upper bound
        } repeat;
    } b;
    uint32_t pattern_id;
};

inline bool is_quantifier(regex_node_kind kind) {
    return kind >= regex_node_kind::optional && kind <= regex_node_kind::lazy_repeat;
}

// Writes id into every node reachable through children.
void label_pattern_id(regex_node* tree, uint32_t id);
