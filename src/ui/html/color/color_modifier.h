// Colour modifiers: short lists of colour adjustments written as text ("s(+ 10%) blend(#fff 80%)"),
// which themes compile and HTML controls apply to the colours they draw.
#pragma once

#include "core/base/color.h"
#include "core/text/substring.h"
#include "ui/html/color/css_color.h"
#include "ui/html/css/css_value.h"
#include "ui/html/css/css_variable_table.h"

#include <cstdint>
#include <string>
#include <vector>

class value;

enum class color_adjuster_kind : std::uint8_t {
    saturation = 1,
    lightness = 2,
    blend = 3,
};

enum class color_operation : std::uint8_t {
    none = 0,
    set = 1,
    add = 2,
    subtract = 3,
    multiply = 4,
};

struct color_adjuster {
    color_adjuster_kind kind = color_adjuster_kind::saturation;
    // The blend colour (blends only).
    color blend_color;
    // 0..1: the new value or change of a saturation or lightness, or the weight a blend keeps of the
    // colour being modified.
    float amount = 0;
    // Saturation and lightness only.
    color_operation operation = color_operation::none;
    // Blends only.
    color_blend_space blend_space = color_blend_space::rgb;
};

class color_modifier {
public:
    // An empty text succeeds and keeps the adjusters. Otherwise the adjusters are replaced; on failure
    // the modifier is left empty. holder, when given, keeps the parsed values (they view the text).
    bool parse(substring text, const css_variable_table* variables = nullptr,
               css_value_list* holder = nullptr);
    // Each adjuster in order, rounding to 8 bits per channel after each.
    color apply(color c) const;
    // Canonical text; parsing it gives back an equal modifier up to whole percentages and 8-bit colours.
    std::string to_string() const;
    bool equals(const color_modifier& other) const;
    bool differs(const color_modifier& other) const { return !equals(other); }
    friend bool operator==(const color_modifier& a, const color_modifier& b) { return a.equals(b); }

    std::vector<color_adjuster> adjusters;
};

// A JSON string is parsed (without variables) and accepted whatever the parse gave; other kinds
// answer false.
bool value_to_color_modifier(const value& v, color_modifier& out);
