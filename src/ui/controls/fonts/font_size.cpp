// Font sizes as JSON: numbers for points, CSS length strings for either unit.
#include "ui/controls/fonts/font_size.h"

#include <cstdio>

#include "ui/html/css/css_parser.h"

// Converts font sizes to and from JSON values; the last two functions forward to the first two, so
// properties and theme files share one format.
value font_size_to_value(font_size_t size) {
    if (!size.rem)
        return value(static_cast<double>(size.size));
    char text[64];
    // The largest finite float prints 39 digits before the point and 6 after; with sign, point and
    // unit that is 50 characters, so the buffer holds any size.
    std::snprintf(text, sizeof text, "%frem", static_cast<double>(size.size));
    return value(std::string(text));
}

bool font_size_from_value(const value& v, font_size_t& out) {
    double number = 0;
    if (!v.is_string()) {
        if (!v.get_double(number))
            return false;
        out = {static_cast<float>(number), false};
        return true;
    }
    css_parser parser;
    parser.init(v.string_value());
    css_value_list values;
    parser.parse_value(substring(), values);
    // Exactly one value must come out, so "12px 14px" is refused whole instead of giving its first
    // length.
    if (values.size() != 1 || values[0].kind != css_value_kind::length)
        return false;
    const css_value& length = values[0];
    if (length.unit != css_unit::px && length.unit != css_unit::rem)
        return false;
    out = {static_cast<float>(length.number), length.unit == css_unit::rem};
    return true;
}

value to_property_value(font_size_t size) {
    return font_size_to_value(size);
}

bool from_property_value(const value& v, font_size_t& out) {
    return font_size_from_value(v, out);
}
