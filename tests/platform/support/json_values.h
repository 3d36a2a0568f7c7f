// JSON values for the binding and command-text tests: parsed from text in the test, read from the
// fixture files beside the window tests, and written back compactly for comparisons.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"

inline value parse_value(const std::string& text) {
    json_parse_result parsed = parse_json(substring(text));
    EXPECT_TRUE(parsed.ok()) << text;
    return std::move(parsed.document);
}

// A file of tests/platform/window/fixtures.
inline value read_window_fixture(const char* name) {
    std::ifstream file(std::string(CORVANE_SOURCE_DIR) + "/tests/platform/window/fixtures/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return parse_value(text.str());
}

inline std::string json_text(const value& v) {
    inline_buffer out;
    v.write_json(out);
    return out.str();
}
