// Shorthands the JSON tests build and print values with.
#pragma once

#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/text/inline_buffer.h"

#include <string>

namespace test_support {

// An array value of the given elements.
inline value arr(value::array elements) {
    return value(std::move(elements));
}

// A colour as the JSON array [r, g, b, a] that styles and themes read.
inline value rgba(int r, int g, int b, int a = 255) {
    return value(value::array{value(r), value(g), value(b), value(a)});
}

// The value as compact JSON text.
inline std::string compact(const value& v) {
    inline_buffer out;
    v.write_json(out);
    return out.str();
}

} // namespace test_support
