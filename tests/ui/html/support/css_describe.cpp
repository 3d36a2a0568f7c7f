// Short texts for parsed CSS values.
#include "ui/html/support/css_describe.h"

#include <cstdio>

namespace {

std::string number_text(double n) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", n);
    return text;
}

const char* unit_text(css_unit unit) {
    switch (unit) {
    case css_unit::em:
        return "em";
    case css_unit::rem:
        return "rem";
    case css_unit::pt:
        return "pt";
    case css_unit::percent:
        return "%";
    default:
        return "px";
    }
}

std::string describe_value(const css_value& v) {
    switch (v.kind) {
    case css_value_kind::number:
        return "n:" + number_text(v.number);
    case css_value_kind::length:
        return "l:" + number_text(v.number) + unit_text(v.unit);
    case css_value_kind::keyword:
        return "k:" + v.text.to_string();
    case css_value_kind::inherit:
        return "inherit";
    case css_value_kind::function: {
        std::string out = v.name.to_string() + "(";
        for (std::size_t i = 0; i < v.arguments.size(); ++i) {
            if (i)
                out += ";";
            out += describe_values(v.arguments[i]);
        }
        return out + ")";
    }
    }
    return "?";
}

} // namespace

std::string color_bytes(color c) {
    const rgba8 packed = c.to_rgba8();
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", packed.red(), packed.green(), packed.blue(),
                  packed.alpha());
    return text;
}

std::string describe_values(const css_value_list& values) {
    std::string out;
    for (const css_value& v : values) {
        if (!out.empty())
            out += ' ';
        out += describe_value(v);
    }
    return out;
}
