// Property value conversions for numbers, text, points, rectangles and packed colours.
#include "ui/controls/registry/property_value.h"

// Converts property values to JSON and back through overloads picked by the C++ type. The writing
// side wraps the value or hands it to a JSON helper; the reading side reports by its result
// whether the JSON fitted. Numbers, booleans and text go straight through the value class, while
// points, rectangles and colours go through shared pair, rectangle and colour helpers.
value to_property_value(double v) {
    return value(v);
}
value to_property_value(float v) {
    // Widening a float to double is exact, so nothing is lost on the way out.
    return value(static_cast<double>(v));
}
value to_property_value(int32_t v) {
    return value(v);
}
value to_property_value(uint32_t v) {
    return value(v);
}
value to_property_value(bool v) {
    return value(v);
}
value to_property_value(const std::string& v) {
    return value(v);
}
value to_property_value(vec2 v) {
    return pair_to_value(v.x, v.y);
}
value to_property_value(const rect& v) {
    return rect_to_value(v.x0, v.y0, v.x1, v.y1);
}
value to_property_value(rgba8 v) {
    return color_to_value(v);
}

bool from_property_value(const value& v, double& out) {
    return v.get_double(out);
}
bool from_property_value(const value& v, float& out) {
    return v.get_float(out);
}
bool from_property_value(const value& v, int32_t& out) {
    return v.get_int(out);
}
bool from_property_value(const value& v, uint32_t& out) {
    int64_t n = 0;
    if (v.is_floating()) {
        const double d = v.floating_value();
        // Values that truncate into range pass: -0.5 becomes 0 and 4294967295.9 becomes
        // 4294967295. The negated form also refuses NaN, for which both comparisons are false.
        if (!(d > -1.0 && d < 4294967296.0))
            return false;
        n = static_cast<int64_t>(d);
    } else if (!v.get_int64(n) || n < 0 || n > int64_t(UINT32_MAX)) {
        return false;
    }
    out = static_cast<uint32_t>(n);
    return true;
}
bool from_property_value(const value& v, bool& out) {
    // Numbers are not taken as truth values: a JSON 1 is refused.
    if (!v.is_boolean())
        return false;
    out = v.boolean_value();
    return true;
}
bool from_property_value(const value& v, std::string& out) {
    if (!v.is_string())
        return false;
    out = v.string_value();
    return true;
}
bool from_property_value(const value& v, vec2& out) {
    return value_to_pair(v, out.x, out.y);
}
bool from_property_value(const value& v, rect& out) {
    // Read into a local array first, so a refused value cannot leave out half written.
    double r[4];
    if (!value_to_insets(v, r))
        return false;
    out = {r[0], r[1], r[2], r[3]};
    return true;
}
bool from_property_value(const value& v, rgba8& out) {
    return value_to_color(v, out);
}

value to_property_value(const color_modifier& v) {
    return value(v.to_string());
}

bool from_property_value(const value& v, color_modifier& out) {
    return value_to_color_modifier(v, out);
}
