// Font sizes: equality with zero in either unit, the JSON forms and which size strings are taken.
#include <gtest/gtest.h>

#include <string>

#include "core/json/json_reader.h"
#include "ui/controls/fonts/font_size.h"

namespace {

// Checks when two font sizes count as equal and how a size travels to and from JSON values. The
// table tests send JSON text through parsed() to get a value, so a JSON string there carries its
// own escaped quotes. That value goes to font_size_from_value, whose bool says whether it was
// taken and whose out parameter receives the size. Text that does not parse is reported as a
// failure, but the test goes on with whatever document came back.
value parsed(const std::string& json) {
    json_parse_result result = parse_json(json);
    EXPECT_TRUE(result.ok()) << json;
    return std::move(result.document);
}

TEST(font_size, zero_is_zero_in_either_unit_and_other_sizes_compare_unit_and_size) {
    EXPECT_EQ((font_size_t{0, false}), (font_size_t{0, true}));
    EXPECT_EQ((font_size_t{1.5f, true}), (font_size_t{1.5f, true}));
    EXPECT_NE((font_size_t{1.5f, true}), (font_size_t{1.5f, false}));
    EXPECT_NE((font_size_t{12, false}), (font_size_t{13, false}));
}

TEST(font_size, points_write_as_a_number_and_rem_as_a_string_with_six_decimals) {
    const value points = font_size_to_value({12.5f, false});
    ASSERT_TRUE(points.is_floating());
    // 12.5 has an exact binary form, so widening the float to a double changes nothing and an
    // exact compare holds.
    EXPECT_EQ(points.floating_value(), 12.5);
    const value rem = font_size_to_value({1.5f, true});
    ASSERT_TRUE(rem.is_string());
    EXPECT_EQ(rem.string_value(), "1.500000rem");

    font_size_t back;
    ASSERT_TRUE(font_size_from_value(rem, back));
    EXPECT_EQ(back, (font_size_t{1.5f, true}));
}

TEST(font_size, numbers_and_single_px_or_rem_lengths_are_taken) {
    struct accepted_case {
        const char* json;
        font_size_t expected;
    };
    const accepted_case cases[] = {
        {"12", {12, false}},
        {"10.5", {10.5f, false}},
        {"\"12px\"", {12, false}},
        {"\" 14px \"", {14, false}},
        {"\"1.5rem\"", {1.5f, true}},
        {"\"0rem\"", {0, true}},
        // A unit CSS does not know counts as pixels, which are points here.
        {"\"9furlongs\"", {9, false}},
    };
    for (const accepted_case& c : cases) {
        // No case expects 99, so a call that returns true without writing the size still fails.
        font_size_t out{99, false};
        EXPECT_TRUE(font_size_from_value(parsed(c.json), out)) << c.json;
        // The fields are compared one by one because equality treats zero in either unit as the
        // same: "0rem" read as 0 points would pass a whole compare.
        EXPECT_EQ(out.size, c.expected.size) << c.json;
        EXPECT_EQ(out.rem, c.expected.rem) << c.json;
    }
}

TEST(font_size, other_strings_and_kinds_are_refused_and_leave_the_size_alone) {
    const char* refused[] = {
        "\"12\"",        "\"1em\"", "\"12pt\"", "\"50%\"", "\"1px 2px\"", "\"red\"",
        "\"calc(1px)\"", "\"\"",    "true",     "null",    "[12]",        "{\"size\": 12}",
    };
    for (const char* json : refused) {
        // None of the refused texts contains a 7, so a partial write before the refusal would
        // show.
        font_size_t out{7, true};
        EXPECT_FALSE(font_size_from_value(parsed(json), out)) << json;
        EXPECT_EQ(out.size, 7) << json;
        EXPECT_TRUE(out.rem) << json;
    }
}

} // namespace
