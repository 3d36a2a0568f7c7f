// Font sizes in points or as a multiple ("rem") of a base size the owning control supplies, and
// their JSON forms in theme files and properties.
#pragma once

#include "core/json/json_value.h"

struct font_size_t {
    float size = 0;
    // The size multiplies the base size instead of giving points.
    bool rem = false;

    // Two zero sizes are equal whatever their units.
    friend bool operator==(const font_size_t& a, const font_size_t& b) {
        if (a.size == 0 && b.size == 0)
            return true;
        return a.rem == b.rem && a.size == b.size;
    }
};

// Points as a number; rem as "%frem" ("1.500000rem").
value font_size_to_value(font_size_t size);
// A number gives points. A string must be one CSS length: "rem" gives rem, "px" and unit names CSS
// does not know give points; anything else is refused with the output untouched.
bool font_size_from_value(const value& v, font_size_t& out);

// The registry's conversions of properties of this type.
value to_property_value(font_size_t size);
bool from_property_value(const value& v, font_size_t& out);
