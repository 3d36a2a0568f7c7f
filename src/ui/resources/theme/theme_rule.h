// A compiled theme rule: its selectors and the property values it gives, by how they are given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/json_value.h"
#include "ui/controls/tree/theme_selector.h"

class compiled_theme;
struct theme_computed_property;

// Computes the entry's value from the theme's live inputs (palette, colour variables) at each
// application.
// A plain function: a computed property stores it per entry, with no state of its own.
using theme_compute_function = value (*)(const compiled_theme& owner, const theme_computed_property& entry);

struct theme_plain_property {
    std::string name;
    value setting;
};

struct theme_computed_property {
    std::string name;
    theme_compute_function function = nullptr;
    value argument;
    // What the compiler prepared for the function (a parsed expression in the theme's arena); may be
    // null. Lives as long as the theme.
    const void* data = nullptr;

    value evaluate(const compiled_theme& owner) const { return function(owner, *this); }
};

struct theme_animated_property {
    std::string name;
    value target;
    // Value units per second.
    float speed = 0;
    // 0 linear, 1 smoothstep.
    std::uint8_t interpolation = 0;
};

struct theme_keyframed_property {
    std::string name;
    std::vector<value> frames;
    double frame_time = 1.0 / 30.0;
    bool loop = true;
};

struct theme_rule {
    theme_selector selector;
    // In file order.
    std::vector<theme_selector> parents;
    std::vector<theme_plain_property> plain;
    std::vector<theme_computed_property> computed;
    std::vector<theme_animated_property> animated;
    std::vector<theme_keyframed_property> keyframed;
};
