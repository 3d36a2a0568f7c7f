// JSON documents and settings layers written inline in the resource tests.
#pragma once

#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/settings/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace test_support {

// The document the text holds; text that does not parse fails the test.
inline value json(const char* text) {
    json_parse_result parsed = parse_json(substring(text));
    EXPECT_TRUE(parsed.ok()) << text;
    return std::move(parsed.document);
}

// A settings layer holding the values of a JSON object.
inline SP<settings> layer(const char* values) {
    SP<settings> s = make_sp<settings>();
    s->assign(json(values));
    return s;
}

// The value as compact JSON text.
inline std::string shown(const value& v) {
    inline_buffer out;
    v.write_json(out);
    return out.str();
}

// The text without its commas, to compare texts that differ only in trailing commas.
inline std::string without_commas(std::string text) {
    std::erase(text, ',');
    return text;
}

} // namespace test_support
