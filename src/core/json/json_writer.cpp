// The compact, pretty and readable writers of the JSON value.
#include "core/json/json_writer.h"

#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "core/text/substring.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <ostream>

namespace {

// Turns a value tree into text by recursion, appending to the caller's buffer or stream without
// clearing what is already there. The compact and pretty forms walk arrays and objects themselves
// and pass the other kinds to write_scalar, which hands strings and doubles to the exported
// writers, so both share one set of escaping and number rules. The readable form goes straight to
// a stream and uses none of those rules. Recursion goes as deep as the value is nested.
bool needs_escape(unsigned char c) {
    return c < 32 || c == '"' || c == '\\';
}

// Callers must deal with arrays and objects first: a container passed here appends nothing, which
// would leave a gap in the text. The flag matters for floating values alone.
void write_scalar(const value& v, inline_buffer& out, bool shortest_doubles = false) {
    switch (v.kind()) {
    case value_kind::null:
        out.append(substring("null"));
        break;
    case value_kind::boolean:
        out.append(substring(v.boolean_value() ? "true" : "false"));
        break;
    case value_kind::integer:
        out.append_format("%" PRId64, v.integer_value());
        break;
    case value_kind::floating:
        if (shortest_doubles)
            write_json_double_shortest(v.floating_value(), out);
        else
            write_json_double(v.floating_value(), out);
        break;
    case value_kind::string:
        write_json_string(v.string_value(), out);
        break;
    case value_kind::array:
    case value_kind::object:
        break; // containers are written by their callers, member by member
    }
}

} // namespace

// Texts over 1024 bytes are scanned first, and one without bytes to escape is appended as a single
// block. The first such byte ends the scan and the loop below takes over; the output is the same
// by either route.
void write_json_string(std::string_view text, inline_buffer& out) {
    out.push_back('"');
    if (text.size() > 1024) {
        bool plain = true;
        for (const char c : text)
            if (needs_escape(static_cast<unsigned char>(c))) {
                plain = false;
                break;
            }
        if (plain) {
            out.append(substring(text));
            out.push_back('"');
            return;
        }
    }
    for (const char c : text) {
        switch (c) {
        case '\b':
            out.append(substring("\\b"));
            break;
        case '\t':
            out.append(substring("\\t"));
            break;
        case '\n':
            out.append(substring("\\n"));
            break;
        case '\f':
            out.append(substring("\\f"));
            break;
        case '\r':
            out.append(substring("\\r"));
            break;
        case '"':
            out.append(substring("\\\""));
            break;
        case '\\':
            out.append(substring("\\\\"));
            break;
        default:
            if (static_cast<unsigned char>(c) < 32)
                out.append_format("\\u%04x", static_cast<unsigned>(c));
            else
                out.push_back(c);
        }
    }
    out.push_back('"');
}

namespace {

// Precision 0 asks for the shortest text that reads back exactly.
void write_double(double d, int precision, inline_buffer& out) {
    // NaN and infinities must leave before to_chars, which would spell them nan and inf, and those
    // are not JSON tokens.
    if (std::isnan(d)) {
        out.append(substring("null"));
        return;
    }
    if (std::isinf(d)) {
        out.append(substring(d > 0 ? "1e+9999" : "-1e+9999"));
        return;
    }
    // to_chars gives printf's "%.12g" (or the shortest exact form) without depending on the locale's
    // decimal point.
    char text[64];
    // With precision 12, 0.1 + 0.2 gives 0.3; the shortest form gives 0.30000000000000004. The
    // longest results, such as -2.2250738585072014e-308, take 24 characters and so fit the array.
    const auto [end, status] =
        precision > 0 ? std::to_chars(text, text + sizeof text, d, std::chars_format::general, precision)
                      : std::to_chars(text, text + sizeof text, d);
    const substring written(text, end);
    out.append(written);
    // to_chars writes 3.0 as 3, which would come back as an integer and no longer equal the
    // original, so it becomes 3.0. Text like 1e+20 already shows that it is floating and stays as
    // it is.
    if (!written.find_first_of(".eE"))
        out.append(substring(".0"));
}

} // namespace

void write_json_double(double d, inline_buffer& out) {
    write_double(d, 12, out);
}

void write_json_double_shortest(double d, inline_buffer& out) {
    write_double(d, 0, out);
}

// With tabs at 0 just the line break is written, which puts the closing bracket of an outermost
// container at the left edge.
void write_json_line_start(inline_buffer& out, int tabs, substring line_break) {
    out.append(line_break);
    for (int i = 0; i < tabs; ++i)
        out.push_back('\t');
}

// Members come out in the map's key order, so equal objects give equal text whatever order they
// were filled in. Empty containers give [] and {}.
void value::write_json(inline_buffer& out) const {
    if (is_array()) {
        out.push_back('[');
        bool first = true;
        for (const value& element : elements()) {
            if (!first)
                out.append(substring(", "));
            first = false;
            element.write_json(out);
        }
        out.push_back(']');
        return;
    }
    if (is_object()) {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : members()) {
            if (!first)
                out.append(substring(", "));
            first = false;
            write_json_string(key, out);
            out.append(substring(": "));
            member.write_json(out);
        }
        out.push_back('}');
        return;
    }
    // The flag stays at its default, so compact text keeps 12 significant digits and a double may
    // not read back exactly.
    write_scalar(*this, out);
}

// The opening bracket goes wherever the output stands, so the caller indents the first line; depth
// places the children and the closing bracket. At depth 0, {"a": [1]} gives the lines {, then "a":
// and [ after one tab each, 1 after two tabs, ] after one tab, and }. An empty container still
// spans two lines.
void value::write_json_pretty(inline_buffer& out, int depth, substring line_break,
                              bool shortest_doubles) const {
    if (is_array()) {
        out.push_back('[');
        bool first = true;
        for (const value& element : elements()) {
            if (!first)
                out.push_back(',');
            first = false;
            write_json_line_start(out, depth + 1, line_break);
            element.write_json_pretty(out, depth + 1, line_break, shortest_doubles);
        }
        write_json_line_start(out, depth, line_break);
        out.push_back(']');
        return;
    }
    if (is_object()) {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : members()) {
            if (!first)
                out.push_back(',');
            first = false;
            write_json_line_start(out, depth + 1, line_break);
            write_json_string(key, out);
            if (member.is_array() || member.is_object()) {
                // The bracket opens on its own line under the key.
                out.push_back(':');
                // Uses the same depth as the call below, so the opening and closing brackets of
                // the member line up.
                write_json_line_start(out, depth + 1, line_break);
            } else {
                out.append(substring(": "));
            }
            member.write_json_pretty(out, depth + 1, line_break, shortest_doubles);
        }
        write_json_line_start(out, depth, line_break);
        out.push_back('}');
        return;
    }
    write_scalar(*this, out, shortest_doubles);
}

void value::write_json_document(inline_buffer& out) const {
    write_json_pretty(out, 0, substring("\n"));
    out.push_back('\n');
}

// The result can't be parsed back: keys and strings are not escaped, so an array holding the one
// string "a, b" looks like two elements. Numbers follow the stream's precision, flags and locale.
void value::write_text(std::ostream& out) const {
    switch (kind()) {
    case value_kind::null:
        out << "null";
        break;
    case value_kind::boolean:
        out << (boolean_value() ? "true" : "false");
        break;
    case value_kind::integer:
        out << integer_value();
        break;
    case value_kind::floating:
        out << floating_value();
        break;
    case value_kind::string:
        // Unformatted output by size: zero bytes inside the string are written too, and a field
        // width set on the stream adds no padding.
        out.write(string_value().data(), static_cast<std::streamsize>(string_value().size()));
        break;
    case value_kind::array: {
        out << '[';
        bool first = true;
        for (const value& element : elements()) {
            if (!first)
                out << ", ";
            first = false;
            element.write_text(out);
        }
        out << ']';
        break;
    }
    case value_kind::object: {
        out << '{';
        bool first = true;
        for (const auto& [key, member] : members()) {
            if (!first)
                out << ", ";
            first = false;
            out.write(key.data(), static_cast<std::streamsize>(key.size()));
            out << ": ";
            member.write_text(out);
        }
        out << '}';
        break;
    }
    }
}
