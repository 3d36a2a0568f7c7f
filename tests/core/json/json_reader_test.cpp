// Reading JSON text: accepted syntax, numbers, strings, positions, and every error with its line,
// column and message.
#include "core/json/json_reader.h"
#include "core/support/json_test_values.h"
#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using test_support::compact;

// Makes a row's text fit for a failure message: line breaks become visible backslash forms and the
// result is cut to 80 bytes. The cut matters for the nesting rows, which run past a thousand
// bytes. Length is measured after escaping, so a break counts as two. Only messages use it; the
// parser is given the raw text.
std::string show(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else
            shown += c;
    }
    return shown.size() > 80 ? shown.substr(0, 80) + "..." : shown;
}

TEST(json_reader, accepts_comments_trailing_commas_byte_order_mark_and_duplicate_keys) {
    struct row {
        std::string text;
        const char* compact;
    };
    // Text that holds no value, whether empty or only comments, reads as null and not as an error.
    // When a key repeats, the last value stands. Members come out in key order, so a text with b
    // before a is listed with a first.
    const row rows[] = {
        {"", "null"},
        {"  // only a comment", "null"},
        {"/* only */\r\n", "null"},
        {"\xEF\xBB\xBF{}", "{}"},
        {"[1, 2,]", "[1, 2]"},
        {"[1, 2 , ]", "[1, 2]"},
        {"{\"a\": 1,}", "{\"a\": 1}"},
        {"{\"k\": 1, \"k\": 2}", "{\"k\": 2}"},
        {"{\"b\": 1, \"a\": [true, null]}", "{\"a\": [true, null], \"b\": 1}"},
        {"1 // comment\n", "1"},
        {"/* a **/ 1", "1"},        // closed by the asterisk before the slash
        {"1 /* never closed", "1"}, // an open block comment runs to the end
        {"[1,/*x*/2//y\n,3]", "[1, 2, 3]"},
        {"[]", "[]"},
        {"{ }", "{}"},
        {"[[], {}, [[]]]", "[[], {}, [[]]]"},
        {"\t\r\n [true,false,null] \n", "[true, false, null]"},
    };
    for (const row& r : rows) {
        const json_parse_result read = parse_json(r.text);
        // Ends the test on a failed read, so the document is compared only after a good one. The
        // streamed message is built only when the assertion fails, which is when there is an error
        // to dereference.
        ASSERT_TRUE(read) << show(r.text) << ": " << read.error->message;
        EXPECT_EQ(compact(read.document), r.compact) << show(r.text);
    }
}

// A dot or an exponent makes a token floating even when its value is whole: 1e2 is 100.0, not the
// integer 100. With neither, the token is an integer, and leading zeros are accepted, so 007 is 7.
TEST(json_reader, reads_numbers_by_token_class) {
    struct row {
        const char* text;
        value want;
    };
    const row rows[] = {
        {"123", value(123)},
        {"-123", value(-123)},
        {"007", value(7)},
        {"01", value(1)},
        {"123.0", value(123.0)},
        {"1e2", value(100.0)},
        {"2E3", value(2000.0)},
        {"1.", value(1.0)},
        {"-.5", value(-0.5)},
        {"1.5e-3", value(0.0015)},
        {"1e+2", value(100.0)},
        {"9223372036854775807", value(INT64_MAX)},
        {"-9223372036854775808", value(INT64_MIN)},
        {"0.1", value(0.1)},
    };
    for (const row& r : rows) {
        const json_parse_result v_read = parse_json(r.text);
        ASSERT_TRUE(v_read) << r.text;
        const value& v = v_read.document;
        // equals looks at kind and payload, so 123.0 read as the integer 123 would fail here. It
        // ignores position, which is why a value read from text can match one built in the table.
        EXPECT_TRUE(v.equals(r.want)) << r.text << " read as " << compact(v);
    }
}

TEST(json_reader, number_tokens_the_format_leaves_open_keep_their_class) {
    // Out-of-range integers saturate; doubles beyond range become infinite or zero; tokens without
    // digits still read as a value of their class.
    struct row {
        const char* text;
        value_kind kind;
    };
    // The dot or the e settles the class even when digits are lacking: 1e is floating, while a
    // lone minus is an integer. Only the kind is checked for these; the saturated results are
    // checked on the array below.
    const row rows[] = {{"99999999999999999999", value_kind::integer},
                        {"-", value_kind::integer},
                        {"1e", value_kind::floating},
                        {"1.5e", value_kind::floating},
                        {"1e999", value_kind::floating},
                        {"-.", value_kind::floating}};
    for (const row& r : rows) {
        const json_parse_result v_read = parse_json(r.text);
        ASSERT_TRUE(v_read) << r.text;
        const value& v = v_read.document;
        EXPECT_EQ(v.kind(), r.kind) << r.text;
    }
    const json_parse_result big_read =
        parse_json("[99999999999999999999, -99999999999999999999, 1e999, -1e999, 1e-999]");
    ASSERT_TRUE(big_read);
    const value& big = big_read.document;
    // Twenty nines are about 1e20, well past the 64-bit limit of about 9.22e18, so the result
    // stops at the limit instead of wrapping round.
    EXPECT_EQ(big.elements()[0].integer_value(), INT64_MAX);
    EXPECT_EQ(big.elements()[1].integer_value(), INT64_MIN);
    EXPECT_TRUE(std::isinf(big.elements()[2].floating_value()));
    EXPECT_LT(big.elements()[3].floating_value(), 0);
    // Too small for a double, so it becomes zero; the read still succeeds.
    EXPECT_EQ(big.elements()[4].floating_value(), 0.0);

    // Shared by the calls below, so the null check has to directly follow the call that reads
    // nothing. The return value is the length of the number: 0 when there is none, and 3 for the
    // 1.5 in 1.5.3, the same column at which parse_json reports trailing characters for that text.
    value out;
    EXPECT_EQ(read_json_number("-e5", "-e5" + 3, out), 0u);
    EXPECT_TRUE(out.is_null());
    EXPECT_EQ(read_json_number("1.5.3", "1.5.3" + 5, out), 3u);
    EXPECT_EQ(read_json_number("12,", "12," + 3, out), 2u);
    // One pointer serves as both start and end, which makes an empty range; the answer is 0 and
    // not a read beyond it.
    const char* nothing = "";
    EXPECT_EQ(read_json_number(nothing, nothing, out), 0u);
}

TEST(json_reader, decodes_string_escapes_and_keeps_raw_bytes) {
    struct row {
        std::string text;
        std::string want;
    };
    // Escapes turn into UTF-8. The pair d83d and de00 joins into one code point: 0x10000 + (0x3d
    // << 10) + 0x200 = 0x1F600, written as four bytes. Unescaped bytes pass through unchanged,
    // including control characters and a lone FF that is not valid UTF-8. Raw line breaks are the
    // exception, refused in the error test below. The row with a zero byte needs an explicit
    // length, or the expected string would end at the a.
    const row rows[] = {
        {R"("plain")", "plain"},
        {R"("\"\/\\\b\f\n\r\t")", "\"/\\\b\f\n\r\t"},
        {R"("\u00e9")", "\xC3\xA9"},
        {R"("\u00E9\u20ac")", "\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("a\u0000b")", std::string("a\0b", 3)},
        {R"("\u0041")", "A"},
        {"\"tab\there\"", "tab\there"},
        {"\"\x01\x7f\xC3\xA9\xFF\"", "\x01\x7f\xC3\xA9\xFF"},
        {"\"" + std::string(600, 'x') + "\\n\"", std::string(600, 'x') + "\n"}, // beyond the inline buffer
    };
    for (const row& r : rows) {
        const json_parse_result v_read = parse_json(r.text);
        ASSERT_TRUE(v_read) << r.text;
        const value& v = v_read.document;
        ASSERT_TRUE(v.is_string()) << r.text;
        EXPECT_EQ(v.string_value(), r.want) << r.text;
    }
}

TEST(json_reader, reports_every_error_with_its_line_column_and_message) {
    // One level more than the 512 the reader accepts. The error falls on the 513th opening
    // bracket, at column 512 because columns start at 0.
    const std::string deep_array = std::string(513, '[') + std::string(513, ']');
    // Left without values or closing braces, since the depth error comes before the reader gets
    // that far. Each level is five bytes, so the 513th brace stands at 512 * 5 = 2560.
    std::string deep_object;
    for (int i = 0; i < 513; ++i)
        deep_object += "{\"a\":";
    struct row {
        std::string text;
        const char* message;
        int line, column;
    };
    // The position depends on the kind of error. A fault inside a string is reported at its
    // opening quote, not at the bad escape or line break: in ["ok", "\q"] that is column 7. A
    // missing separator is reported at the character found instead, and text that ends inside a
    // container at its end. A malformed number such as -e5 consumes nothing, so the check that
    // follows complains at the same spot: for a comma inside an array, for trailing characters at
    // top level.
    const row rows[] = {
        {"[,1]", "Expected value", 0, 1},
        {"{a: 1}", "Expected value", 0, 1},
        {"@", "Expected value", 0, 0},
        {"\"abc", "Expected value", 0, 0},  // unterminated string: its opening quote
        {"[\"abc", "Expected value", 0, 1}, // the same inside an array
        {"{\"a\":}", "Expected value", 0, 5},
        {"{\"a\":1,,}", "Expected value", 0, 7},
        {"[1 2]", "Unexpected character, expected a comma or closing bracket", 0, 3},
        {"{\"a\":1 \"b\":2}", "Unexpected character, expected a comma or closing bracket", 0, 7},
        {"[-e5]", "Unexpected character, expected a comma or closing bracket", 0, 1},
        {"[", "Expected character", 0, 1},
        {"[1,", "Expected character", 0, 3},
        {"{\"a\":1", "Expected character", 0, 6},
        {"{", "Expected string", 0, 1},
        {"{\"a\":1, ", "Expected string", 0, 8},
        {"{\"a\" 1}", "Expected ':'", 0, 5},
        {"{\"a\"", "Expected ':'", 0, 4},
        {"nullx", "Unexpected trailing characters", 0, 4},
        {"1.5.3", "Unexpected trailing characters", 0, 3},
        {"-e5", "Unexpected trailing characters", 0, 0},
        {"{} {}", "Unexpected trailing characters", 0, 3},
        {"\"a\nb\"", "Unexpected newline", 0, 0},
        {"[1,\n  \"x\ry\"]", "Unexpected newline", 1, 2},
        {"[\"ok\", \"\\q\"]", "Invalid escape", 0, 7},
        {"\"\\u12\"", "\\u requires exactly 4 hex digits to follow", 0, 0},
        {"\"\\u12g4\"", "\\u requires exactly 4 hex digits to follow", 0, 0},
        {"\"\\u12", "\\u requires exactly 4 hex digits to follow", 0, 0},
        {"\"\\ud83d\"", "Invalid codepoint", 0, 0},
        {"\"\\ud83d\\u0041\"", "Invalid codepoint", 0, 0},
        {"\"\\ud83dx\\ude00\"", "Invalid codepoint", 0, 0},
        {"\"\\ude00\"", "Invalid codepoint", 0, 0},
        {"{\"\\x\": 1}", "Invalid escape", 0, 1}, // errors in keys are the key's own
        {deep_array, "Maximum stack depth exceeded", 0, 512},
        {deep_object + "1", "Maximum stack depth exceeded", 0, 512 * 5}, // the byte after the 512th colon
        // Line counting: CR LF and LF CR are one break, CR CR two; comments count their breaks.
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "Expected ':'", 2, 6},
        {"[1,\r\n\r\n 2 3]", "Unexpected character, expected a comma or closing bracket", 2, 3},
        {"[1,\r\r x]", "Expected value", 2, 1},
        {"[\n\r x]", "Expected value", 1, 1},
        {"/* a\nb */ [x]", "Expected value", 1, 6},
        {"// c\r\n[x]", "Expected value", 1, 1},
        {"\xEF\xBB\xBF[x]", "Expected value", 0, 1}, // columns start after the byte-order mark
    };
    for (const row& r : rows) {
        const json_parse_result read = parse_json(r.text);
        EXPECT_FALSE(read) << show(r.text);
        // A failed read hands back null and not the part read before the error, so [1 2] does not
        // yield an array holding 1.
        EXPECT_TRUE(read.document.is_null()) << show(r.text);
        // The checks below dereference the error, so the test must stop here if there is none.
        ASSERT_TRUE(read.error.has_value()) << show(r.text);
        EXPECT_STREQ(read.error->message, r.message) << show(r.text);
        EXPECT_EQ(read.error->line, r.line) << show(r.text);
        EXPECT_EQ(read.error->column, r.column) << show(r.text);
    }
}

TEST(json_reader, reads_512_levels_of_nesting) {
    const json_parse_result v_read = parse_json(std::string(512, '[') + std::string(512, ']'));
    ASSERT_TRUE(v_read);
    const value& v = v_read.document;
    int depth = 0;
    // Steps into the first element at each level. The innermost array is empty, and the break
    // leaves the loop there, before the step could set p to null and the condition read through
    // it. It is counted first, so 511 arrays holding one element and the empty one make 512.
    for (const value* p = &v; p->is_array(); p = p->elements().empty() ? nullptr : &p->elements()[0]) {
        ++depth;
        if (p->elements().empty())
            break;
    }
    EXPECT_EQ(depth, 512);
}

// Every value counts toward the bound, containers and members alike; the first value past it fails
// where it starts, and no bound (negative) reads anything.
TEST(json_reader, a_value_bound_stops_the_read_at_the_first_value_past_it) {
    // [1, 2] needs a bound of 3: one for the array and two for its numbers. Keys do not count, so
    // the nested object with b set to null also comes to 3. With a third number the fourth value
    // starts at column 7, and that is where the error points. A bound of 0 refuses even a single
    // scalar.
    const struct {
        const char* text;
        std::int64_t bound;
        bool ok;
        std::int32_t line, column;
    } rows[] = {
        {"[1, 2]", 3, true, 0, 0},
        {"[1, 2, 3]", 3, false, 0, 7},
        {"{\"a\": {\"b\": null}}", 3, true, 0, 0},
        {"{\"a\": {\"b\": null},\n \"c\": \"\"}", 3, false, 1, 6},
        {"\"only\"", 1, true, 0, 0},
        {"\"only\"", 0, false, 0, 0},
        {"[1, 2, 3]", -1, true, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " / " + std::to_string(r.bound));
        const json_parse_result read = parse_json(substring(r.text), r.bound);
        EXPECT_EQ(read.ok(), r.ok);
        // A read that succeeds has no error to look at, so the line and column in those rows are
        // not compared.
        if (read.ok())
            continue;
        EXPECT_STREQ(read.error->message, json_too_many_values);
        EXPECT_EQ(read.error->line, r.line);
        EXPECT_EQ(read.error->column, r.column);
        EXPECT_TRUE(read.document.is_null());
    }
}

TEST(json_reader, records_the_line_and_column_where_each_value_began) {
    const json_parse_result v_read = parse_json("{\n  \"a\": [1,\n    true],\r\n\t\"b\": \"s\"\n}");
    ASSERT_TRUE(v_read);
    const value& v = v_read.document;
    auto position = [](int line, int column) { return column << 16 | line; };
    EXPECT_EQ(v.position(), position(0, 0));
    const value& a = v.members().at("a");
    EXPECT_EQ(a.position(), position(1, 7));
    EXPECT_EQ(a.elements()[0].position(), position(1, 8));
    EXPECT_EQ(a.elements()[1].position(), position(2, 4));
    EXPECT_EQ(v.members().at("b").position(), position(3, 6));

    const json_parse_result empty_read = parse_json("   ");
    ASSERT_TRUE(empty_read);
    const value& empty = empty_read.document;
    // No value began anywhere in the blank text, so the null keeps the position of a newly made
    // value.
    EXPECT_EQ(empty.position(), -1);

    // Lines and columns are cut to 16 bits each.
    const json_parse_result far_read = parse_json(std::string(70000, ' ') + "1");
    ASSERT_TRUE(far_read);
    const value& far = far_read.document;
    // 70000 - 65536 leaves column 4464.
    EXPECT_EQ(far.position(), position(0, 70000 & 0xFFFF));
    const json_parse_result low_read = parse_json(std::string(65537, '\n') + "1");
    ASSERT_TRUE(low_read);
    const value& low = low_read.document;
    EXPECT_EQ(low.position(), position(1, 0));
}

TEST(json_reader, reader_primitives_work_with_other_comment_markers) {
    const std::string text = "  # note\n  \"key\"";
    json_reader reader(text, "#", "<!--", "-->");
    reader.skip_space();
    // One call passes the blanks, the # comment, its line break and the next indent, leaving the
    // cursor on the quote that read_string needs. The count is of breaks passed, which is also the
    // current line counted from 0.
    EXPECT_EQ(reader.line_count, 1);
    std::string key;
    ASSERT_TRUE(reader.read_string(key));
    EXPECT_EQ(key, "key");
    // The closing quote is consumed too, so nothing is left over.
    EXPECT_EQ(reader.cursor, reader.end);

    // Empty markers never match (and never stall the scan).
    const std::string slash = "  /x";
    json_reader plain(slash, "", "", "");
    plain.skip_space();
    EXPECT_EQ(*plain.cursor, '/');

    reader.fail("first");
    // The first failure is kept, so a later one cannot hide the original cause.
    reader.fail("second");
    EXPECT_STREQ(reader.error_message, "first");
    EXPECT_TRUE(is_hex_digit('F') && is_hex_digit('a') && is_hex_digit('0'));
    // These sit just outside the accepted ranges in ASCII: g follows f, the slash comes before 0
    // and the colon follows 9.
    EXPECT_FALSE(is_hex_digit('g') || is_hex_digit('/') || is_hex_digit(':'));
}

} // namespace
