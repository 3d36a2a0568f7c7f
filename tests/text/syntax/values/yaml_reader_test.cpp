// The YAML reader: scalar typing, positions, its errors with their marks, depth and documents.
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "text/syntax/support/compact_json.h"
#include "text/syntax/values/yaml_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each text goes through parse_yaml, which returns true and fills the value, or returns false and
// fills line, column and message. The table test folds both outcomes into one string, JSON or
// "message @line,column", and the later tests check node positions and outputs passed as null.
// Lines and columns count from zero, and the texts that are meant to parse begin with the %YAML
// directive.
std::string as_json(const value& v) {
    return syntax_test::compact_json(v);
}

std::string nested(int levels) {
    std::string text = "%YAML 1.2\n---\n";
    for (int i = 0; i < levels; ++i)
        text += "[";
    text += "1";
    for (int i = 0; i < levels; ++i)
        text += "]";
    return text + "\n";
}

const std::string header = "%YAML 1.2\n---\n";

TEST(yaml_reader, reads_documents_and_reports_errors) {
    struct case_ {
        std::string name;
        std::string text;
        // Compact JSON of the result, or the error as "message @line,column".
        std::string expected;
    };
    const case_ cases[] = {
        {"integer member", header + "a: 1\n", R"({"a":1})"},
        {"quoted and block scalars stay strings", header + "a: '1'\nb: \"1\"\nc: |\n  1\nd: 1\n",
         R"({"a":"1","b":"1","c":"1\n","d":1})"},
        {"doubles", header + "[1.5, 1e3, -0.5, 1.]", "[1.5,1000.0,-0.5,1.0]"},
        {"not numbers", header + "[0x10, 1.2.3, +1, .5, 1_000, 12abc, -, -.5]",
         R"(["0x10","1.2.3","+1",".5","1_000","12abc","-","-.5"])"},
        {"booleans lower case only", header + "[true, false, True, yes, on]",
         R"([true,false,"True","yes","on"])"},
        {"keys are strings whatever they look like", header + "1: a\ntrue: b\n", R"({"1":"a","true":"b"})"},
        {"explicit non-specific tag", header + "a: ! 12\n", R"({"a":"12"})"},
        {"standard string tag still types", header + "a: !!str 12\n", R"({"a":12})"},
        {"nulls", header + "a: ~\nb: null\nc:\n", R"({"a":null,"b":null,"c":null})"},
        {"only the first document", header + "a: 1\n---\nb: 2\n", R"({"a":1})"},
        {"only the directive", "%YAML 1.2\n", "null"},
        {"depth 64 is read", nested(63), std::string(63, '[') + "1" + std::string(63, ']')},
        {"depth 65 is refused", nested(64), "nesting too deep @2,64"},
        {"no directive", "a: 1\n", "%YAML indicator is required @0,0"},
        {"byte order mark", "\xEF\xBB\xBF%YAML 1.2\n---\na: 1\n", "%YAML indicator is required @0,0"},
        {"comment first", "# x\n%YAML 1.2\n---\na: 1\n", "%YAML indicator is required @0,0"},
        {"duplicate key", header + "a: 1\nb:\n  c: 1\n  c: 2\n", "Duplicate key in mapping @5,2"},
        {"same key in two mappings", header + "a: {k: 1}\nb: {k: 2}\n", R"({"a":{"k":1},"b":{"k":2}})"},
        {"null key", header + "? ~\n: 1\n", "Non-string key used in mapping @2,2"},
        {"sequence key", header + "? [a]\n: 1\n", "Non-string key used in mapping @0,0"},
        {"alias refused", header + "a: &x 1\nb: *x\nc: 2\n", "aliases are not supported @3,3"},
        {"syntax error", header + "a: [1, 2\n", "end of sequence flow not found @3,0"},
    };
    for (const case_& c : cases) {
        // These starting values are ones the parser would not produce, so an output that was not
        // written is easy to recognise in a failure.
        value out("untouched");
        int line = -5;
        int column = -5;
        std::string message;
        const bool ok = parse_yaml(c.text, out, &line, &column, &message);
        const std::string got =
            ok ? as_json(out) : message + " @" + std::to_string(line) + "," + std::to_string(column);
        EXPECT_EQ(got, c.expected) << c.name;
        if (!ok) {
            // A failed parse must leave the caller's value as it was, even when the error comes
            // late in the text.
            EXPECT_EQ(as_json(out), "\"untouched\"") << c.name;
        }
    }
}

TEST(yaml_reader, stamps_node_positions_and_leaves_outputs_alone_on_success) {
    value out;
    int line = -5;
    std::string message = "kept";
    // The column pointer is null while the others are set, so outputs can be requested one by one.
    ASSERT_TRUE(parse_yaml("%YAML 1.2\n---\na: 1\nlist:\n  - x\n", out, &line, nullptr, &message));
    EXPECT_EQ(line, -5);
    EXPECT_EQ(message, "kept");
    const value& a = out.members().at("a");
    EXPECT_EQ(a.position(), (3 << 16) | 2);
    const value& list = out.members().at("list");
    EXPECT_EQ(list.elements()[0].position(), (4 << 16) | 4);
    EXPECT_EQ(out.position(), 2);
}

TEST(yaml_reader, null_outputs_are_not_written) {
    value out;
    // Fails on the absent directive with nowhere to write the error; the return value still tells.
    EXPECT_FALSE(parse_yaml("nope", out, nullptr, nullptr, nullptr));
}

} // namespace
