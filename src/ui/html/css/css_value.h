// Parsed CSS values: components that view the caller's text, and declarations.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <vector>

// One bit each, so that callers test membership with masks (number | length, keyword | function).
enum class css_value_kind : std::uint32_t {
    number = 1,
    length = 2,
    // Identifiers, strings and hash colours alike.
    keyword = 4,
    function = 8,
    inherit = 16,
};

constexpr std::uint32_t operator|(css_value_kind a, css_value_kind b) {
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b);
}

enum class css_unit : std::uint32_t {
    px = 0,
    em = 1,
    rem = 2,
    pt = 3,
    percent = 4,
};

struct css_value;
using css_value_list = std::vector<css_value>;

// One component of a value. Its texts view the parsed text, which must outlive it.
struct css_value {
    css_value_kind kind = css_value_kind::keyword;
    // For numbers and lengths; a number has unit px.
    double number = 0;
    css_unit unit = css_unit::px;
    // For keywords: a hash keeps its "#", a string loses its quotes.
    substring text;
    // For functions: the identifier before the parenthesis, and one list per comma-separated argument.
    substring name;
    std::vector<css_value_list> arguments;

    bool is_one_of(std::uint32_t mask) const { return (static_cast<std::uint32_t>(kind) & mask) != 0; }
    bool is_percentage() const { return kind == css_value_kind::length && unit == css_unit::percent; }
};

struct css_declaration {
    substring name;
    css_value_list values;
};
