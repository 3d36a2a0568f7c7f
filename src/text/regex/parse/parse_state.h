// The parse state and tokens shared by the pattern lexers and the parser.
#pragma once

#include "core/memory/memory_arena.h"
#include "text/regex/parse/regex_node.h"
#include "text/regex/sets/char_set.h"
#include "text/regex/sets/char_set_table.h"
#include "text/regex/sets/named_sets.h"

#include <cstdint>
#include <string>

enum class regex_token_kind : uint32_t {
    end,
    literal,
    any_dot,         // . while option m is on
    any_but_newline, // . while option m is off
    group,
    non_capturing_group,
    option_group, // (?options: with the resulting options as value
    close,
    option_change, // (?options) with the resulting options as value
    bar,
    optional,
    lazy_optional,
    possessive_optional,
    star,
    lazy_star,
    possessive_star,
    plus,
    lazy_plus,
    possessive_plus,
    repeat,
    lazy_repeat,
    word_boundary,
    not_word_boundary,
    line_begin,
    line_end,
    text_begin,
    text_end,
    lookahead,
    negative_lookahead,
    class_open,
    class_open_negated,
    class_close,
    class_and,
    class_range,
    posix_class,
    escape_word, // \w; the seven class escapes follow in the order of class_escape
    escape_not_word,
    escape_space,
    escape_not_space,
    escape_digit,
    escape_not_digit,
    escape_hex,
    escape_not_hex,
    category,
    negated_category,
};

inline constexpr uint32_t option_extended = 1;
inline constexpr uint32_t option_multiline = 2;
inline constexpr uint32_t option_ignore_case = 4;

// Groups, classes and intersections nest at most this deep, the depth the graph builder supports;
// deeper patterns would only exhaust the stack of the recursive parser.
inline constexpr uint32_t max_pattern_nesting = 1024;

struct regex_token {
    regex_token_kind kind = regex_token_kind::end;
    uint32_t value = 0; // code point or options; 1 on a brace repeat that matches only ""
    uint8_t length = 0; // code points of a brace repeat
    uint16_t minimum = 0;
    uint16_t maximum = 0;
    size_t start = 0; // the token's first code point
};

inline constexpr size_t no_error = ~size_t{0};

struct regex_parser {
    std::u32string pattern;
    size_t cursor = 0;
    size_t end = 0;
    size_t error_position = no_error;
    std::string error_text;
    char_set_table* sets = nullptr;
    memory_arena* arena = nullptr;
    uint32_t capture_count = 0;
    uint32_t capture_limit = ~uint32_t{0};
    uint32_t nesting = 0;

    bool failed() const { return error_position != no_error; }
    // The first error wins; the cursor jumps to the end so every later token is the end.
    void fail(size_t position, std::string message) {
        if (!failed()) {
            error_position = position;
            error_text = std::move(message);
        }
        cursor = end;
    }
    // One more level of groups, classes or intersections, opened at position; false past the cap.
    bool enter_level(size_t position) {
        if (++nesting > max_pattern_nesting) {
            fail(position, "Pattern nested too deeply");
            return false;
        }
        return true;
    }
    void leave_level() { --nesting; }
    bool at_end() const { return cursor >= end; }
    char32_t peek(size_t ahead = 0) const { return cursor + ahead < end ? pattern[cursor + ahead] : 0; }
};

// The set escape a token stands for (\w ... \H); false for every other token.
inline bool token_class_escape(regex_token_kind kind, class_escape& escape) {
    if (kind < regex_token_kind::escape_word || kind > regex_token_kind::escape_not_hex) {
        return false;
    }
    escape = static_cast<class_escape>(static_cast<uint32_t>(kind) -
                                       static_cast<uint32_t>(regex_token_kind::escape_word));
    return true;
}

regex_token next_regex_token(regex_parser& parser, uint32_t options);
regex_token next_class_token(regex_parser& parser, regex_token_kind previous);
// The cursor is just after the escaped code point; backslash is the escape's position.
regex_token parse_escape(regex_parser& parser, size_t backslash);
uint64_t parse_digits(regex_parser& parser, size_t count, uint32_t base);
// The name of \p{...}, the cursor just after the {. False (with the error recorded) on failure.
bool parse_category(regex_parser& parser, bool negated, bool case_insensitive, char_set& target);
char_set parse_char_class(regex_parser& parser, regex_token_kind opener, bool case_insensitive);
