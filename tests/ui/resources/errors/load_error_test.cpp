/*
 * Checks the text made from a load error, both by calling the formatter directly over a table of
 * cases and by streaming an error as a log line would.
 */
#include "ui/resources/errors/load_error.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A location is a path, a line and a column, the numbers counted from zero and printed from one: 0
// and 4 give ":1:5". A value of -1 leaves its number out.
struct format_case {
    std::string action;
    std::string message;
    std::vector<load_error_location> locations;
    std::string expected;
};

TEST(load_error_text, formats_action_message_and_places) {
    // One location follows " in " on the same line, while several each get an indented line.
    // Without an action the "Error trying to" part is dropped.
    const format_case cases[] = {
        {"parse file",
         "m",
         {{"/p/Default.velvane-keymap", 0, 4}},
         "Error trying to parse file: m in /p/Default.velvane-keymap:1:5"},
        {"", "", {}, "Unknown error"},
        {"load settings",
         "Settings must be a json object",
         {{"Packages/User/A.velvane-settings", -1, -1}},
         "Error trying to load settings: Settings must be a json object in Packages/User/A.velvane-settings"},
        {"parse settings", "", {{"a", 2, -1}}, "Error trying to parse settings in a:3"},
        {"", "just the message", {}, "just the message"},
        {"", "", {{"only/path", -1, 7}}, " in only/path:8"},
        {"parse theme",
         "Bad",
         {{"a", 0, 0}, {"b", -1, -1}},
         "Error trying to parse theme: Bad\n  a:1:1\n  b"},
        {"", "", {{"a", 1, 1}, {"b", 2, 2}}, "  a:2:2\n  b:3:3"},
    };
    for (const format_case& c : cases) {
        load_error error;
        error.action = c.action;
        error.message = c.message;
        error.locations = c.locations;
        EXPECT_EQ(format_load_error(error), c.expected) << c.action << "|" << c.message;
    }
}

TEST(load_error_text, a_log_line_gets_the_formatted_text) {
    load_error error;
    error.action = "parse file";
    error.message = "Expected value";
    error.add_location("x.json", 2, 0);
    std::ostringstream line;
    line << error;
    EXPECT_EQ(line.str(), "Error trying to parse file: Expected value in x.json:3:1");
}

} // namespace
