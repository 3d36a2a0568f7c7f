// What a completion or palette row stands for (keyword, type, function, a colour ...): the keyword
// completion files name it by, the theme class of its kind box, its letter and its name.
#pragma once

#include <cstdint>
#include <string>

#include "core/text/substring.h"

class value;

// Any 8-bit value may arrive from a caller; those above color_light are treated as ambiguous.
enum class symbol_kind : uint8_t {
    ambiguous = 0,
    keyword = 1,
    type = 2,
    function = 3,
    namespace_name = 4,
    navigation = 5,
    markup = 6,
    variable = 7,
    snippet = 8,
    color_redish = 9,
    color_orangish = 10,
    color_yellowish = 11,
    color_greenish = 12,
    color_cyanish = 13,
    color_bluish = 14,
    color_purplish = 15,
    color_pinkish = 16,
    color_dark = 17,
    color_light = 18,
};

// A row's kind with the letter and description its caller chose for it.
struct symbol_kind_info {
    symbol_kind kind = symbol_kind::ambiguous;
    uint32_t letter = 0;
    std::string description;
};

// True, with kind set, when v is a string equal byte for byte to a kind's keyword ("keyword",
// "color_dark" ...); otherwise false and kind untouched.
bool parse_symbol_kind(const value& v, symbol_kind& kind);
// "kind_container kind_<keyword>"; kind 0 and values past the table give the ambiguous class.
const char* symbol_kind_theme_class(symbol_kind kind);
// The lower-case letter shown in the box of kinds keyword to snippet; 0 for every other kind.
uint32_t symbol_kind_letter(symbol_kind kind);
// "Keyword" ... "Snippet" for those kinds; an empty view with null ends for every other kind.
substring symbol_kind_name(symbol_kind kind);
