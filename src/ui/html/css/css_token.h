// The one CSS tokenizer behind style sheets, style attributes, colour texts and colour modifiers.
#pragma once

#include "core/text/substring.h"

#include <cstdint>

enum class css_token_kind : std::uint32_t {
    whitespace = 0,
    delim = 1,
    string = 2,
    open_brace = 3,
    close_brace = 4,
    open_paren = 5,
    close_paren = 6,
    semicolon = 7,
    colon = 8,
    comma = 9,
    asterisk = 10,
    dot = 11,
    hash_id = 12,
    hash = 13,
    ident = 14,
    number = 15,
    dimension = 16,
    percentage = 17,
    plus_space = 18,
    minus_space = 19,
    end = 20,
};

// Views of the caller's text. `text` is a string without its quotes, a hash without its "#", a number
// with its sign; `unit` is set for dimensions only.
struct css_token {
    css_token_kind kind = css_token_kind::end;
    substring text;
    substring unit;
};

// Reads one token of [begin, end) into token; returns the position after it.
const char* css_next_token(const char* begin, const char* end, css_token& token);

// The value of a numeric token's text in the C locale, whatever LC_NUMERIC says. Out of range:
// infinity for large magnitudes, zero for tiny ones.
double parse_css_number(substring text);
