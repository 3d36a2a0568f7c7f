// Conversions between the value types of registered properties and JSON values. A failed read
// leaves the output untouched; the property then changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/base/color.h"
#include "core/json/json_value.h"
#include "platform/geometry.h"
#include "ui/html/color/color_modifier.h"

value to_property_value(double v);
value to_property_value(float v);
value to_property_value(int32_t v);
value to_property_value(uint32_t v);
value to_property_value(bool v);
value to_property_value(const std::string& v);
value to_property_value(vec2 v);
value to_property_value(const rect& v);
value to_property_value(rgba8 v);
// Its canonical text.
value to_property_value(const color_modifier& v);

bool from_property_value(const value& v, double& out);
bool from_property_value(const value& v, float& out);
// Doubles are truncated toward zero.
bool from_property_value(const value& v, int32_t& out);
// Numbers outside 0 .. 2^32 - 1 are refused.
bool from_property_value(const value& v, uint32_t& out);
bool from_property_value(const value& v, bool& out);
bool from_property_value(const value& v, std::string& out);
// A number n gives (n, n); [x, y] gives itself.
bool from_property_value(const value& v, vec2& out);
// n gives (n, n, n, n), [a, b] gives (a, b, a, b), four numbers give themselves.
bool from_property_value(const value& v, rect& out);
bool from_property_value(const value& v, rgba8& out);
// A modifier text.
bool from_property_value(const value& v, color_modifier& out);

// Enumerations cross as their integers.
template <class E>
requires std::is_enum_v<E> value to_property_value(E v) {
    return value(static_cast<int64_t>(v));
}
template <class E>
requires std::is_enum_v<E>
bool from_property_value(const value& v, E& out) {
    int32_t n = 0;
    if (!from_property_value(v, n))
        return false;
    out = static_cast<E>(n);
    return true;
}
