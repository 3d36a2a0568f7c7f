/*
 * Pins the exact text update_json_text produces when new values are merged into old JSON that has
 * comments and a layout of its own. A golden case parses its new value, updates the old text,
 * compares the result, reads it back and then saves twice more to see that it settles. Separate
 * tests take values JSON cannot express and the choice of line break.
 */
#include "ui/resources/settings/update_json_text.h"

#include "core/json/json_reader.h"
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/support/json_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test_support::shown;
using test_support::without_commas;

// A parse error is reported but does not stop the test, so the caller still gets whatever document
// the parser left.
value json(const std::string& text) {
    json_parse_result parsed = parse_json(substring(text));
    EXPECT_TRUE(parsed.ok()) << text;
    return std::move(parsed.document);
}

std::string update(const value& v, const std::string& old_text) {
    inline_buffer out;
    return update_json_text(v, substring(old_text), out).to_string();
}

// Saving an unchanged value again only adds the trailing commas the merge writes after members and
// elements that were written fresh the first time; from then on the text stays as it is.
void expect_settled(const value& v, const std::string& once) {
    // Text written for an empty file, for instance, ends its only member without a comma; the
    // second save finds that member as old text and adds one. So the second save is compared
    // without commas, and the third exactly.
    const std::string twice = update(v, once);
    EXPECT_EQ(without_commas(twice), without_commas(once));
    EXPECT_EQ(update(v, twice), twice);
}

// Both old_text and expected are compared as raw text, so line breaks, tabs and the final line
// break count. The new value is given as JSON, and its spacing has no effect.
struct update_case {
    const char* name;
    const char* old_text;
    const char* new_value;
    const char* expected;
};

// Each case also checks that the output reads back as the new value and settles.
const update_case golden_cases[] = {
    {"empty text", "", R"({"a": 1})", "{\n\t\"a\": 1\n}\n"},
    {"empty object on one line", "{}", R"({"a": 1})", "{\n\t\"a\": 1,\n}\n"},
    {"a member no longer set becomes a comment", "{\n\t\"a\": 1,\n\t\"b\": 2\n}\n", R"({"b": 2})",
     "{\n\t/*\"a\": 1,*/\n\t\"b\": 2,\n}\n"},
    {"comments between and after members stay",
     "{\n\t// lead\n\t\"a\": 1, // after a\n\t/* between */\n\t\"b\": 2\n}\n", R"({"a": 5, "b": 6})",
     "{\n\t// lead\n\t\"a\": 5, // after a\n\t/* between */\n\t\"b\": 6,\n}\n"},
    {"a comment inside a commented member cannot close it",
     "{\n\t\"gone\": [1, /* two */ 2],\n\t\"kept\": 1\n}", R"({"kept": 1})",
     "{\n\t/*\"gone\": [1, /* two * / 2],*/\n\t\"kept\": 1,\n}\n"},
    {"four blanks for appended members, tabs inside their values", "{\n    \"a\": 1\n}\n",
     R"({"a": 1, "b": {"c": [1]}})",
     "{\n    \"a\": 1,\n    \"b\":\n    {\n\t\t\"c\":\n\t\t[\n\t\t\t1\n\t\t]\n\t},\n}\n"},
    {"an array shrinks", R"({"a": [1, 2, 3]})", R"({"a": [1]})", "{\"a\": [1,],}\n"},
    {"an array grows", R"({"a": [1]})", R"({"a": [1, 2]})", "{\"a\": [1,\t\t2,\n\t],}\n"},
    {"a closing bracket keeps its indentation", "{\"a\": [\n    1,\n    2\n  ]}", R"({"a": [1]})",
     "{\"a\": [\n    1,\n  ],}\n"},
    {"a dropped array element keeps its comment", "{\"a\": [1, 2 /* why */, 3]}", R"({"a": [1]})",
     "{\"a\": [1,/*2 /* why * /,*/],}\n"},
    {"a top-level array with a comment is kept as a comment", "[1, /* c */ 2]", R"({"a": 1})",
     "/*[1, /* c * / 2]*/\n{\n\t\"a\": 1\n}\n"},
    {"a top-level scalar is replaced", "42", R"({"a": 1})", "{\n\t\"a\": 1\n}\n"},
    {"text after the object: comments kept, the rest commented out",
     "{}\n// tail\nstray text\n/* block */ more\n", "{}", "{}\n// tail\n//stray text\n/* block */ //more\n"},
    {"a repeated key: the second occurrence is commented out", R"({"a": 1, "a": 2})", R"({"a": 3})",
     "{\"a\": 3, /*\"a\": 2*/}\n"},
    {"doubles are written exactly", R"({"x": 0.5})", R"({"x": 0.3333333333333333, "y": 1e300})",
     "{\"x\": 0.3333333333333333,\n\t\"y\": 1e+300,\n}\n"},
    {"CR LF text keeps CR LF", "{\r\n\t\"a\": 1\r\n}", R"({"a": 1, "b": 2})",
     "{\r\n\t\"a\": 1,\r\n\t\"b\": 2,\r\n}\r\n"},
    {"a key keeps its escapes", R"({"\u0061": 1})", R"({"a": 2})", "{\"\\u0061\": 2,}\n"},
    {"an unclosed object is closed", "{\n\t\"a\": 1", R"({"a": 2, "b": 3})",
     "{\n\t\"a\": 2,\n\t\"b\": 3,\n}\n"},
    {"a string replaces an object without comments", R"({"a": {"b": 1}})", R"({"a": "s"})",
     "{\"a\": \"s\",}\n"},
    {"an unreadable key line is commented out", "{\n\t\"a\\q\": 1,\n\t\"b\": 2\n}", R"({"b": 2})",
     "{\n\t//\"a\\q\": 1,\n\t\"b\": 2,\n}\n"},
    {"nested objects merge member by member", "{\n\t\"o\": {\n\t\t// keep\n\t\t\"x\": 1\n\t}\n}",
     R"({"o": {"x": 2, "y": [true]}})",
     "{\n\t\"o\": {\n\t\t// keep\n\t\t\"x\": 2,\n\t\t\"y\":\n\t\t[\n\t\t\ttrue\n\t\t],\n\t},\n}\n"},
    {"a block comment left open at the end is closed", "{\"a\": 1} /* open", R"({"a": 1})",
     "{\"a\": 1,} /* open*/\n"},
    {"members appended after an open block comment stay outside it", "{\"a\": 1, /* open",
     R"({"a": 1, "b": 2})", "{\"a\": 1, /* open*/\n\t\"b\": 2,\n}\n"},
    {"a lone slash at the end ends its line", "// c\n/", R"({"a": 1})", "// c\n//\n{\n\t\"a\": 1\n}\n"},
    {"text too damaged to merge is kept as a comment above the values", "{\"a\": [1 */ 2]}", R"({"a": [1]})",
     "/*{\"a\": [1 * / 2]}*/\n{\n\t\"a\":\n\t[\n\t\t1\n\t]\n}\n"},
};

// The table fixes what happens to dropped content. A dropped member stays as a block comment, and
// any closing mark inside it is split by a blank, because block comments do not nest and the first
// mark would end it. Dropped array elements vanish unless a comment goes with them: [1, 2, 3]
// saved as [1] loses 2 and 3. Of a repeated key, the first occurrence takes the new value.
TEST(update_json_text, golden_cases) {
    for (const update_case& c : golden_cases) {
        SCOPED_TRACE(c.name);
        const value v = json(c.new_value);
        const std::string once = update(v, c.old_text);
        EXPECT_EQ(once, c.expected);
        json_parse_result reread = parse_json(substring(once));
        // The comparison below needs a parsed document, so a text that does not parse ends the
        // test here, with the text in the message.
        ASSERT_TRUE(reread.ok()) << once;
        EXPECT_TRUE(reread.document.equals(v)) << shown(reread.document);
        expect_settled(v, once);
    }
}

// A value the text cannot hold exactly (NaN is written as null) is no reason to give up the merge:
// the file keeps its shape, and saving again changes nothing instead of wrapping it in comments.
TEST(update_json_text, values_the_text_cannot_hold_still_merge) {
    // The members already end in commas, so one save is enough for the text to settle, and the
    // test can compare the second save exactly.
    const std::string old_text = "{\n\t// keep\n\t\"n\": 1,\n\t\"s\": \"x\",\n}\n";
    value v = value::make_object();
    v.members()["n"] = value(std::nan(""));
    // These two bytes are not valid UTF-8, so they stand for a string that JSON text cannot carry
    // as it is.
    v.members()["s"] = value(std::string("\xff\xfe"));
    const std::string once = update(v, old_text);
    // The 23 characters run through the line break after null. The line for "s" is left out of the
    // comparison, so the test does not fix how the invalid bytes are written.
    EXPECT_EQ(once.substr(0, 23), "{\n\t// keep\n\t\"n\": null,\n") << once;
    // Reading back cannot give v, since NaN has become null; what is required is that the merge
    // accepts its own output and leaves it alone.
    EXPECT_EQ(update(v, once), once);
}

TEST(update_json_text, line_breaks_follow_the_most_frequent_kind) {
    struct line_break_case {
        const char* old_text;
        const char* expected;
    };
    // The first member's value line ends how the text mostly does; ties go to LF, then CR LF, CR.
    const line_break_case cases[] = {
        {"{\"a\": 1}", "{\"a\": 1,\n\t\"b\": 2,\n}\n"},
        {"{\"a\": 1}\r\n", "{\"a\": 1,\r\n\t\"b\": 2,\r\n}\r\n"},
        {"{\"a\": 1}\r", "{\"a\": 1,\r\t\"b\": 2,\r}\r"},
        {"{\"a\": 1}\n\r", "{\"a\": 1,\n\r\t\"b\": 2,\n\r}\n\r"},
        {"{\"a\": 1}\n\r\n", "{\"a\": 1,\n\t\"b\": 2,\n}\n"},   // LF CR then lone LF: a tie
        {"{\"a\": 1}\r\n\r\r", "{\"a\": 1,\r\t\"b\": 2,\r}\r"}, // CR LF, CR, CR: lone CR wins
        {"{\"a\": 1}\r\n\r\n\n", "{\"a\": 1,\r\n\t\"b\": 2,\r\n}\r\n"},
    };
    // Member "b" is in none of the old texts, so it has to be appended on a line of its own, which
    // shows the chosen break before it, after it and after the closing brace.
    const value v = json(R"({"a": 1, "b": 2})");
    // PrintToString writes CR and LF as escapes, so a failure shows which breaks the old text had.
    for (const line_break_case& c : cases)
        EXPECT_EQ(update(v, c.old_text), c.expected) << testing::PrintToString(std::string(c.old_text));
}

} // namespace
