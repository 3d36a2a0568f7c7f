// Writing values as compact, pretty and readable text, and reading them back.
#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/support/json_test_values.h"
#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

namespace {

using test_support::arr;
using test_support::compact;

// The document form is the pretty form at depth 0 with a line break after the last bracket;
// write_json_pretty on its own adds none.
std::string document(const value& v) {
    inline_buffer out;
    v.write_json_document(out);
    return out.str();
}

std::string text(const value& v) {
    std::ostringstream out;
    v.write_text(out);
    return out.str();
}

TEST(json_writer, writes_scalars_compactly) {
    struct row {
        value v;
        const char* want;
    };
    // Doubles carry twelve significant digits, so the thirteen-digit 1234567890123.0 loses its
    // last one and moves to exponent form. A whole double keeps its .0, or it would read back as
    // an integer. Infinity is written as a number too large for a double, which the reader turns
    // into infinity again; NaN has no such spelling and becomes null. Control characters below
    // 0x20 are escaped, while 0x7f and bytes above it are written raw.
    const row rows[] = {
        {value(), "null"},
        {value(true), "true"},
        {value(false), "false"},
        {value(-5), "-5"},
        {value(INT64_MIN), "-9223372036854775808"},
        {value(2.0), "2.0"},
        {value(1.0), "1.0"},
        {value(100.0), "100.0"},
        {value(-0.0), "-0.0"},
        {value(0.1), "0.1"},
        {value(1e12), "1e+12"},
        {value(0.00001), "1e-05"},
        {value(0.00012345), "0.00012345"},
        {value(0.000012345), "1.2345e-05"},
        {value(1.0 / 3.0), "0.333333333333"},
        {value(123456789012.0), "123456789012.0"},
        {value(1234567890123.0), "1.23456789012e+12"},
        {value(1e300), "1e+300"},
        {value(std::numeric_limits<double>::infinity()), "1e+9999"},
        {value(-std::numeric_limits<double>::infinity()), "-1e+9999"},
        {value(std::nan("")), "null"},
        {value("tab\there"), "\"tab\\there\""},
        {value(std::string("\x01\x1f\x7f", 3)), "\"\\u0001\\u001f\x7f\""},
        {value(std::string("a\0b", 3)), "\"a\\u0000b\""},
        {value("\b\f\n\r\"\\/"), "\"\\b\\f\\n\\r\\\"\\\\/\""},
        {value("\xC3\xA9\xFF"), "\"\xC3\xA9\xFF\""},
        {value(11) /* integer, not a double */, "11"},
    };
    for (const row& r : rows)
        EXPECT_EQ(compact(r.v), r.want);
}

TEST(json_writer, long_strings_take_the_one_piece_path_with_the_same_output) {
    const std::string plain(3000, 'x');
    EXPECT_EQ(compact(value(plain)), "\"" + plain + "\"");
    // The characters that need escaping come after 2000 plain ones, so a long string copied
    // without looking through to its end would fail here.
    const std::string special = std::string(2000, 'y') + "\"\n";
    EXPECT_EQ(compact(value(special)), "\"" + std::string(2000, 'y') + "\\\"\\n\"");
}

TEST(json_writer, compact_containers_list_members_in_key_order) {
    value o = value::make_object();
    // Inserted before a to show that the output follows key order and not the order of insertion.
    o.members()["b"] = 1;
    o.members()["a"] = arr({true, nullptr});
    EXPECT_EQ(compact(o), "{\"a\": [true, null], \"b\": 1}");
    EXPECT_EQ(compact(arr({})), "[]");
    EXPECT_EQ(compact(value::make_object()), "{}");
    EXPECT_EQ(compact(arr({arr({}), value::make_object(), "s"})), "[[], {}, \"s\"]");
}

TEST(json_writer, pretty_form_indents_with_tabs_and_opens_nested_brackets_under_their_key) {
    // An empty object still takes two lines, with the closing brace at the depth of the opening
    // one.
    EXPECT_EQ(document(arr({1, arr({2, 3}), value::make_object()})),
              "[\n\t1,\n\t[\n\t\t2,\n\t\t3\n\t],\n\t{\n\t}\n]\n");

    value o = value::make_object();
    o.members()["c"] = value::make_object();
    o.members()["a"] = arr({1});
    o.members()["b"] = "x";
    // A container starts on a new line at the indent of its key, while a scalar stays on the key's
    // line.
    EXPECT_EQ(document(o), "{\n\t\"a\":\n\t[\n\t\t1\n\t],\n\t\"b\": \"x\",\n\t\"c\":\n\t{\n\t}\n}\n");

    inline_buffer out;
    arr({}).write_json_pretty(out, 0, "\n");
    EXPECT_EQ(out.str(), "[\n]");

    inline_buffer deeper;
    // The depth applies to what follows the first bracket: elements get 2 + 1 = 3 tabs and the
    // closing bracket 2. The opening bracket gets none, because the caller has already placed it.
    // The given line ending is used throughout.
    arr({7}).write_json_pretty(deeper, 2, "\r\n");
    EXPECT_EQ(deeper.str(), "[\r\n\t\t\t7\r\n\t\t]");

    inline_buffer scalar;
    value(2.5).write_json_pretty(scalar, 3, "\n");
    EXPECT_EQ(scalar.str(), "2.5");
}

TEST(json_writer, settings_text_with_comments_reads_and_writes_back) {
    const std::string settings = "// Corvane settings\n"
                                 "{\n"
                                 "\t\"font_size\": 11, // points\n"
                                 "\t/* the theme */\n"
                                 "\t\"theme\": \"Dark.theme\",\n"
                                 "\t\"ignored\": [\"*.o\", \"build/\",],\n"
                                 "\t\"scale\": 1.25,\n"
                                 "\t\"window\": {\"width\": 800, \"maximised\": false,},\n"
                                 "}\n";
    const json_parse_result read = parse_json(settings);
    ASSERT_TRUE(read);
    const value& v = read.document;
    // Comments and trailing commas are not part of the value, so they are gone once the text is
    // written back, and the members are now in key order. The integer 11 and the double 1.25 keep
    // their kinds.
    EXPECT_EQ(compact(v),
              "{\"font_size\": 11, \"ignored\": [\"*.o\", \"build/\"], \"scale\": 1.25, \"theme\": "
              "\"Dark.theme\", \"window\": {\"maximised\": false, \"width\": 800}}");
    EXPECT_EQ(document(v), "{\n"
                           "\t\"font_size\": 11,\n"
                           "\t\"ignored\":\n"
                           "\t[\n"
                           "\t\t\"*.o\",\n"
                           "\t\t\"build/\"\n"
                           "\t],\n"
                           "\t\"scale\": 1.25,\n"
                           "\t\"theme\": \"Dark.theme\",\n"
                           "\t\"window\":\n"
                           "\t{\n"
                           "\t\t\"maximised\": false,\n"
                           "\t\t\"width\": 800\n"
                           "\t}\n"
                           "}\n");
}

TEST(json_writer, readable_text_leaves_strings_unquoted) {
    value o = value::make_object();
    o.members()["k"] = nullptr;
    o.members()["name"] = "a b";
    // Strings go out without quotes or escapes, so this form is for people: the inner quotes of a
    // "b" look the same as delimiters, and the text cannot be relied on to read back.
    EXPECT_EQ(text(arr({1, "a \"b\"", o, true, 2.5})), "[1, a \"b\", {k: null, name: a b}, true, 2.5]");
    std::ostringstream fixed;
    fixed.precision(3);
    fixed << std::fixed;
    value(1.0 / 3).write_text(fixed); // the stream's own formatting
    EXPECT_EQ(fixed.str(), "0.333");
}

TEST(json_writer, append_format_keeps_at_most_511_characters) {
    inline_buffer out;
    out.append_format("%s-%d", "x", 5);
    EXPECT_EQ(out.str(), "x-5");
    inline_buffer longer;
    // The temporary string lives until the whole call has ended, so its characters stay valid
    // while they are formatted. The excess is cut off without an error.
    longer.append_format("%s", std::string(700, 'z').c_str());
    EXPECT_EQ(longer.size(), 511u);
}

// Random documents survive both writers and the reader (doubles are kept to values that twelve
// significant digits hold exactly).
value random_value(std::mt19937& random, int depth) {
    // Kinds 0 to 4 are scalars, 5 and 6 containers. From depth 4 on only scalars are drawn, which
    // ends the recursion.
    const int kind = static_cast<int>(random() % (depth > 3 ? 5 : 7));
    switch (kind) {
    case 0:
        return value();
    case 1:
        // The generator yields 32 unsigned bits, so subtracting 2^31 gives -2147483648 to
        // 2147483647, half of them negative.
        return value(static_cast<std::int64_t>(random()) - (1ll << 31));
    case 2:
        return value(random() % 2 == 0);
    case 3:
        // Dividing by 64 gives at most six decimals and a size up to 1562.5. A value such as 99999
        // / 64 = 1562.484375 takes ten digits, within the twelve the writer keeps.
        return value(static_cast<double>(static_cast<int>(random() % 200000) - 100000) / 64);
    case 4: {
        // Takes arbitrary bytes, among them zeros, quotes, line breaks and broken UTF-8, so both
        // the writer's escapes and the raw bytes it passes through are tried.
        std::string s;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i)
            s.push_back(static_cast<char>(random() % 256));
        return value(s);
    }
    case 5: {
        value a = value::make_array();
        const int count = static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i)
            a.elements().push_back(random_value(random, depth + 1));
        return a;
    }
    default: {
        value o = value::make_object();
        const int count = static_cast<int>(random() % 5);
        // The tab and the two-byte character make keys go through escaping as well. Only the first
        // letter varies, so a repeated letter replaces a member and the object may end up with
        // fewer than count.
        for (int i = 0; i < count; ++i)
            o.members()[std::string(1, static_cast<char>('a' + random() % 26)) + "\t\xC3\xA9"] =
                random_value(random, depth + 1);
        return o;
    }
    }
}

TEST(json_writer, random_documents_round_trip_through_both_writers) {
    const unsigned seed = std::random_device{}();
    // The seed changes from run to run, so a failure has to name it; putting that number in place
    // of the random one repeats the same documents.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int i = 0; i < 300; ++i) {
        const value original = random_value(random, 0);
        const std::string one_line = compact(original);
        const json_parse_result from_line = parse_json(one_line);
        ASSERT_TRUE(from_line) << one_line;
        // equals ignores positions, which differ here because only the read value has them. NaN
        // would break the comparison, but random_value does not produce it.
        EXPECT_TRUE(from_line.document.equals(original)) << one_line;
        const std::string pretty = document(original);
        const json_parse_result from_pretty = parse_json(pretty);
        ASSERT_TRUE(from_pretty) << pretty;
        EXPECT_TRUE(from_pretty.document.equals(original)) << pretty;
    }
}

} // namespace
