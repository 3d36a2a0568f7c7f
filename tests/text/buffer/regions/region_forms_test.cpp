/*
 * Checks the two stored forms of text regions: a JSON array of [a, b] pairs, and a binary form
 * with a four-byte count followed by 24 bytes per region for a, b and xpos. Reading either into a
 * region set replaces its contents, sorting or merging where needed, while reading into a plain
 * vector keeps the regions as written. Expected results are in the bracket notation of the region
 * text helpers, where [a,b] runs forward and (a,b) is reversed or a caret.
 */
#include "text/buffer/regions/region_forms.h"

#include "core/codec/byte_stream.h"
#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "text/buffer/support/region_text.h"

#include <gtest/gtest.h>

namespace {

// A parse failure is recorded but does not stop the test, and the document is returned regardless.
value json(const char* text) {
    json_parse_result parsed = parse_json(substring(text));
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.document;
}

std::string value_text(const value& v) {
    inline_buffer out;
    v.write_json(out);
    return out.view().to_string();
}

// Elements that are not exactly two numbers are skipped without failing the read. Fractions are
// cut toward zero, so 3.9 gives 3 and -2.7 gives -2. [6, 9] and [2, 7] merge into [2,9], while the
// caret at 9 stays a region of its own beside it.
TEST(region_forms, value_form_reads_pairs_and_skips_the_rest) {
    struct row {
        const char* json;
        bool ok;
        const char* regions;
    };
    const row rows[] = {
        {R"([[1, 2], "x", [3.9, 4]])", true, "[1,2] [3,4]"},
        {R"([[5, 1], [1, 2, 3], [1], ["1", 2], {}, [-2.7, 0]])", true, "[-2,0] (5,1)"},
        {R"([[6, 9], [2, 7], [9, 9], [0, 1]])", true, "[0,1] [2,9] (9,9)"},
        {R"([])", true, ""},
        {R"("[[1, 2]]")", false, "[7,8]"},
        {R"({"a": [1, 2]})", false, "[7,8]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.json);
        // Starts from a region that none of the inputs contains, so a replaced set can be told
        // from one left alone.
        region_set s = regions_of("[7,8]");
        int32_t counter = s.counter;
        EXPECT_EQ(region_set_from_value(s, json(r.json)), r.ok);
        EXPECT_EQ(regions_text(s.regions), r.regions);
        // The counter moves exactly when the read succeeds, even for an empty array. A top-level
        // value that is not an array leaves both regions and counter as they were.
        EXPECT_EQ(s.counter != counter, r.ok);
    }
    // The pair is written as a then b, so the reversed region keeps its direction. The JSON form
    // has no place for xpos.
    EXPECT_EQ(value_text(region_set_to_value(parse_regions("[1,2] (9,3)"))), "[[1, 2], [9, 3]]");
}

std::string binary_form(const std::vector<text_region>& regions) {
    binary_output_stream out;
    region_vector_write(out, regions);
    return out.view().to_string();
}

TEST(region_forms, binary_form_round_trips_with_xpos) {
    // The negative start and the end at 2^40 would be damaged by unsigned or 32-bit fields.
    std::vector<text_region> regions = {{1, 2, -1.0}, {9, 3, 17.5}, {-4, 1LL << 40, 0.25}};
    std::string bytes = binary_form(regions);
    ASSERT_EQ(bytes.size(), 4u + 24u * 3);
    // The count 3 comes first, low byte first, then the low half of the first a. The explicit
    // length is needed because the literal contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x03\0\0\0\x01\0\0\0", 8));

    binary_input_stream in(bytes.data(), bytes.data() + bytes.size());
    std::vector<text_region> back;
    region_vector_read(in, back);
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].a, regions[i].a);
        EXPECT_EQ(back[i].b, regions[i].b);
        EXPECT_EQ(back[i].xpos, regions[i].xpos);
    }

    // A set takes them with the append-or-merge rule, keeping xpos where nothing merged.
    std::string overlapping = binary_form({{0, 4, 3.0}, {2, 6, 1.0}, {8, 9, 2.0}});
    binary_input_stream set_in(overlapping.data(), overlapping.data() + overlapping.size());
    region_set s = regions_of("[20,30]");
    region_set_read(s, set_in);
    EXPECT_EQ(regions_text(s.regions), "[0,6] [8,9]");
    // [0,4] and [2,6] became [0,6], and a merged region has its xpos reset to -1.0.
    EXPECT_EQ(s[0].xpos, -1.0);
    EXPECT_EQ(s[1].xpos, 2.0);
}

// Saved view states carry this form, so a damaged one must neither over-read nor allocate what
// the bytes cannot back.
TEST(region_forms, a_cut_or_damaged_binary_form_reads_only_what_is_there) {
    std::vector<text_region> regions = {{1, 2, 0.5}, {9, 3, 17.5}, {40, 41, -1.0}};
    std::string bytes = binary_form(regions);
    // Tries each length from no bytes up to the full 76, so cuts fall inside the count, between
    // fields and in the middle of a field.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        binary_input_stream in(bytes.data(), bytes.data() + cut);
        std::vector<text_region> back;
        region_vector_read(in, back);
        // Every region with at least one byte present reads; its missing fields are zeros.
        size_t present = cut <= 4 ? 0 : (cut - 4 + 23) / 24;
        // The division rounds up: 5 to 28 bytes give one region and 29 give two. Lengths up to 4
        // are handled apart because the unsigned subtraction would wrap.
        ASSERT_EQ(back.size(), present);
        for (size_t i = 0; i < present; ++i) {
            size_t at = 4 + 24 * i;
            // A field counts only when all eight of its bytes are there. Cut at 15, the first a is
            // complete at byte 12, and the three bytes of b are dropped in favour of zero.
            EXPECT_EQ(back[i].a, at + 8 <= cut ? regions[i].a : 0);
            EXPECT_EQ(back[i].b, at + 16 <= cut ? regions[i].b : 0);
            EXPECT_EQ(back[i].xpos, at + 24 <= cut ? regions[i].xpos : 0.0);
        }
    }

    // The count claims 4294967295 regions but six bytes follow, so one region is read, with no
    // complete field. The capacity check below shows that space is reserved by the bytes left and
    // not by the count.
    std::string damaged("\xff\xff\xff\xff\x01\x02\x03\x04\x05\x06", 10);
    binary_input_stream in(damaged.data(), damaged.data() + damaged.size());
    std::vector<text_region> back;
    region_vector_read(in, back);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(regions_text(back), "(0,0)");
    EXPECT_EQ(back[0].xpos, 0.0);
    EXPECT_LE(back.capacity(), 1u);

    // A large count over a few honest regions reads those regions.
    std::string inflated = binary_form(regions);
    // Byte 3 is the highest byte of the count, so this turns 3 into 0x7f000003 and leaves the
    // regions untouched.
    inflated[3] = '\x7f';
    binary_input_stream inflated_in(inflated.data(), inflated.data() + inflated.size());
    // The vector still holds the region from the damaged read, so the result also shows that
    // reading replaces old contents.
    region_vector_read(inflated_in, back);
    EXPECT_EQ(regions_text(back), "[1,2] (9,3) [40,41]");
    EXPECT_LE(back.capacity(), 3u);
}

} // namespace
