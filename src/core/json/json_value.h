// The JSON document value of the whole program: seven kinds, deep copies, ordering, the numeric
// operations of property animation and the conversions to and from colours and geometry.
#pragma once

#include "core/base/color.h"

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

class inline_buffer;
struct substring;

enum class value_kind : std::int32_t {
    null = 0,
    integer = 1,
    boolean = 2,
    floating = 3,
    string = 4,
    array = 5,
    object = 6,
};

class value {
public:
    using array = std::vector<value>;
    // Keys order as unsigned bytes, a prefix first (std::string's own ordering).
    using object = std::map<std::string, value>;

    value() = default;
    value(std::nullptr_t) {}
    value(bool b) : kind_(value_kind::boolean) { payload_.boolean = b; }
    template <std::integral T>
    requires(!std::same_as<T, bool>) value(T i) : kind_(value_kind::integer) {
        payload_.integer = static_cast<std::int64_t>(i);
    }
    value(double d) : kind_(value_kind::floating) { payload_.floating = d; }
    value(const char* text);
    value(std::string text);
    value(array elements);
    value(object members);

    static value make_array() { return value(array{}); }
    static value make_object() { return value(object{}); }

    value(const value& other);
    value(value&& other) noexcept;
    value& operator=(const value& other);
    value& operator=(value&& other) noexcept;
    ~value() { free_payload(); }

    value_kind kind() const { return kind_; }
    bool is_null() const { return kind_ == value_kind::null; }
    bool is_integer() const { return kind_ == value_kind::integer; }
    bool is_boolean() const { return kind_ == value_kind::boolean; }
    bool is_floating() const { return kind_ == value_kind::floating; }
    bool is_string() const { return kind_ == value_kind::string; }
    bool is_array() const { return kind_ == value_kind::array; }
    bool is_object() const { return kind_ == value_kind::object; }

    // (column << 16) | line of the value's first character when the JSON reader made it, each
    // counted from 0 and cut to 16 bits; -1 for values made by code.
    std::int32_t position() const { return position_; }
    void set_position(std::int32_t position) { position_ = position; }

    // Payload access for a value of the matching kind (checked in debug builds).
    std::int64_t integer_value() const;
    bool boolean_value() const;
    double floating_value() const;
    const std::string& string_value() const;
    std::string& string_value();
    const array& elements() const;
    array& elements();
    const object& members() const;
    object& members();

    // Numeric reads: false for kinds other than integer and floating point, out untouched.
    // Integers give their low 32 bits; doubles are truncated toward zero.
    bool get_int(std::int32_t& out) const;
    bool get_int64(std::int64_t& out) const;
    bool get_double(double& out) const;
    bool get_float(float& out) const;

    // Same kind and equal payload; 1 and 1.0 differ, NaN differs from itself. Position is ignored.
    bool equals(const value& other) const;
    // Strict ordering: by kind number first, then by payload.
    bool less(const value& other) const;

    // Compact JSON, appended.
    void write_json(inline_buffer& out) const;
    // Tab-indented JSON; depth is the indentation level of the line the value starts on, and
    // every line break is written as `line_break`. With shortest_doubles, doubles are written in the
    // shortest form that reads back as the same double.
    void write_json_pretty(inline_buffer& out, int depth, substring line_break,
                           bool shortest_doubles = false) const;
    // The pretty form at depth 0 with "\n" line breaks, and a final "\n".
    void write_json_document(inline_buffer& out) const;
    // Readable form for messages and logs: strings unquoted, numbers as the stream formats them.
    void write_text(std::ostream& out) const;

private:
    void free_payload();
    void copy_payload_from(const value& other);

    value_kind kind_ = value_kind::null;
    std::int32_t position_ = -1;
    // Strings, arrays and objects live on the heap; a null pointer stands for an empty payload, so
    // a moved-from value keeps its kind without allocating.
    union payload {
        std::int64_t integer;
        bool boolean;
        double floating;
        std::string* string;
        array* elements;
        object* members;
    } payload_{0};
};

// Floating and integer pairs interpolate numerically; any other pair gives a copy of a when
// t < 0.5 and of b otherwise.
value value_interpolate(const value& a, const value& b, double t);
// |b - a| for two numbers of one kind; otherwise 0 when equal and 1 when not.
double value_distance(const value& a, const value& b);
// Doubles within a relative 1e-7 (at least 1e-7 absolute); otherwise value::equals.
bool value_nearly_equal(const value& a, const value& b);

// Geometry crosses as plain doubles: the point and rectangle records belong to the user-interface
// layers above this library.
// [x, y] as two floating values.
value pair_to_value(double x, double y);
// A number v gives (v, v); a two-element numeric array gives its elements. Out written on success.
bool value_to_pair(const value& v, double& x, double& y);
// [min x, min y, max x, max y] as floating values.
value rect_to_value(double min_x, double min_y, double max_x, double max_y);
// A number v gives (v, v, v, v), [a, b] gives (a, b, a, b), four numbers give themselves.
bool value_to_insets(const value& v, double out[4]);

// [r, g, b, a] as integers 0..255.
value color_to_value(rgba8 c);
// [r, g, b], [r, g, b, a], ["hsl", h, s, l] or ["hsl", h, s, l, alpha]; out written on success.
bool value_to_color(const value& v, rgba8& out);
