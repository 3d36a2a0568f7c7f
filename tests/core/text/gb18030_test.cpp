// GB18030: the documented codes, every two-byte and BMP four-byte code in both directions against
// glibc's iconv, the supplementary planes, and the converters' statuses and cursors.
#include "core/support/byte_strings.h"
#include "core/support/code_page_oracle.h"
#include "core/support/iconv_oracle.h"
#include "core/text/gb18030.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using test_support::bytes;
using test_support::iconv_oracle;
using test_support::later_assignments_in_glibc;
using test_support::utf32le;

using test_support::packed_hex;

// Gives the code's bytes, or the word "unencodable" when the converter raises its flag, so one
// string comparison covers both outcomes. A code fills at most the four bytes of the buffer and
// can never be taken for the word.
std::string encode(uint32_t code_point) {
    char out[4];
    bool unencodable = false;
    const size_t n = gb18030_encode(code_point, out, unencodable);
    return unencodable ? "unencodable" : std::string(out, n);
}

// Decodes one whole code; 0 when the converter does not report exactly one code point.
uint32_t decode(const std::string& code) {
    const char* in = code.data();
    // Two slots although one is expected: input read as two code points then shows up as a cursor
    // past out + 1 and not as a full output.
    char32_t out[2];
    char32_t* o = out;
    if (convert_gb18030_to_utf32(in, code.data() + code.size(), o, out + 2) != conversion_status::ok ||
        o != out + 1) {
        return 0;
    }
    return out[0];
}

// Numbers the codes in one sequence and turns an index back into bytes. Second bytes 0x40 to 0x7E
// come first (indexes 0 to 7937), then second bytes 0x80 to 0xFE (7938 to 23939), then the
// four-byte codes from 23940.
std::string code_of_index(uint32_t index) {
    // Each lead byte has 63 second bytes here, which stops short of 0x7F. Index 7937 is 125 * 63 +
    // 62 and gives FE7E.
    if (index <= 7937) {
        return bytes({0x81 + static_cast<int>(index / 63), 0x40 + static_cast<int>(index % 63)});
    }
    if (index < 23940) {
        // Each lead byte has 127 more second bytes. Index 7938 gives 8180; index 23939 has d = 125
        // * 127 + 126 and gives FEFE.
        const uint32_t d = index - 7938;
        return bytes({0x81 + static_cast<int>(d / 127), 0x80 + static_cast<int>(d % 127)});
    }
    // The four bytes are digits with 10, 126 and 10 values below the lead byte, hence the weights
    // 10, 1260 and 12600. Index 63359 has e = 39419, which splits into 3, 1, 35 and 9 and gives
    // 8431A439.
    const uint32_t e = index - 23940;
    return bytes({0x81 + static_cast<int>(e / 12600), 0x30 + static_cast<int>(e % 12600 / 1260),
                  0x81 + static_cast<int>(e % 1260 / 10), 0x30 + static_cast<int>(e % 10)});
}

// Reads the first UTF-32LE unit, so the string must hold at least four bytes.
uint32_t code_point_of(const std::string& utf32) {
    const auto* b = reinterpret_cast<const uint8_t*>(utf32.data());
    // The top byte is widened before its shift, because as an int a value of 0x80 or more would
    // reach the sign bit.
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

TEST(gb18030, documented_codes) {
    struct case_ {
        std::string code;
        uint32_t code_point;
    };
    // Both ends of the supplementary range are here: 90308130 has index 23940 + 15 * 12600 =
    // 212940, and E3329A35 has index 1261515. The index checks below probe just outside these
    // limits.
    const case_ cases[] = {
        {bytes({0xC4, 0xE3}), 0x4F60},
        {bytes({0x81, 0x30, 0x81, 0x30}), 0x80},
        {bytes({0x90, 0x30, 0x81, 0x30}), 0x10000},
        {bytes({0xE3, 0x32, 0x9A, 0x35}), 0x10FFFF},
        {bytes({0xA8, 0xBC}), 0x1E3F},
        {bytes({0x81, 0x35, 0xF4, 0x37}), 0xE7C7},
        {bytes({0x94, 0x39, 0xFC, 0x36}), 0x1F600},
        {bytes({0xA2, 0xE3}), 0x20AC},
        {bytes({0x80}), 0x20AC},
        {"A", 0x41},
    };
    for (const case_& c : cases) {
        EXPECT_EQ(decode(c.code), c.code_point) << packed_hex(c.code);
        // 0x80 and A2E3 decode to the same code point and encoding can return only one of them, so
        // the single byte is left out of the return trip.
        if (c.code != bytes({0x80})) {
            EXPECT_EQ(packed_hex(encode(c.code_point)), packed_hex(c.code)) << std::hex << c.code_point;
        }
    }
    EXPECT_EQ(packed_hex(encode(0x20AC)), "A2E3") << "only decoding accepts the single byte 0x80";
    EXPECT_EQ(encode(0xD800), "unencodable");
    EXPECT_EQ(encode(0x110000), "unencodable");
    // The numbering starts with the two-byte codes, so a single-byte character has no index.
    EXPECT_EQ(gb18030_index_of(0x41), -1);
    EXPECT_EQ(gb18030_code_point_of(63360), 0u) << "between the BMP and the supplementary four-byte codes";
    EXPECT_EQ(gb18030_code_point_of(212939), 0u);
    EXPECT_EQ(gb18030_code_point_of(212940), 0x10000u);
    EXPECT_EQ(gb18030_code_point_of(1261516), 0u);
}

// Each index goes through code_of_index and decode and must come back from gb18030_index_of, which
// also rules out two codes sharing a code point.
TEST(gb18030, every_two_byte_and_bmp_four_byte_code_decodes_as_iconv_says) {
    iconv_oracle oracle("GB18030", "UTF-32LE");
    ASSERT_TRUE(oracle.valid());
    // Counts the listed exceptions the walk meets. The comparison after the loop fails if the list
    // names a code outside this range.
    size_t documented_differences = 0;
    for (uint32_t index = 0; index < 63360; ++index) {
        const std::string code = code_of_index(index);
        const uint32_t got = decode(code);
        ASSERT_NE(got, 0u) << "every code below index 63360 has a code point: " << packed_hex(code);
        EXPECT_EQ(static_cast<uint32_t>(gb18030_index_of(got)), index) << packed_hex(code);
        const std::optional<std::string> want = oracle.convert(code);
        if (later_assignments_in_glibc.count(packed_hex(code))) {
            ++documented_differences;
            // A listed code must still differ from glibc, so an entry that has become outdated
            // fails here and is not skipped silently.
            EXPECT_TRUE(!want || code_point_of(*want) != got) << packed_hex(code) << " now agrees with glibc";
            continue;
        }
        ASSERT_TRUE(want.has_value()) << packed_hex(code);
        EXPECT_EQ(got, code_point_of(*want)) << packed_hex(code);
    }
    EXPECT_EQ(documented_differences, later_assignments_in_glibc.size());
}

TEST(gb18030, every_bmp_code_point_encodes_as_iconv_says) {
    iconv_oracle oracle("UTF-32LE", "GB18030");
    ASSERT_TRUE(oracle.valid());
    for (uint32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        const std::string got = encode(c);
        ASSERT_NE(got, "unencodable") << std::hex << c;
        // The round trip comes before the exceptions, so code points that are not compared with
        // glibc are still checked against the decoder.
        ASSERT_EQ(decode(got), c) << packed_hex(got);
        // This exception is recognised by the code our converter chose, the one further down by
        // the code glibc chose.
        if (later_assignments_in_glibc.count(packed_hex(got))) {
            continue;
        }
        const std::optional<std::string> want = oracle.convert(utf32le(c));
        if (!want) {
            ADD_FAILURE() << "glibc cannot encode U+" << std::hex << c;
            continue;
        }
        if (later_assignments_in_glibc.count(packed_hex(*want))) {
            continue; // a standard code point that glibc gives one of the private-use codes above
        }
        EXPECT_EQ(packed_hex(got), packed_hex(*want)) << "U+" << std::hex << c;
    }
}

TEST(gb18030, supplementary_planes_convert_both_ways_as_iconv_says) {
    iconv_oracle to_gb("UTF-32LE", "GB18030");
    iconv_oracle from_gb("GB18030", "UTF-32LE");
    const std::set<uint32_t> glibc_two_byte = {0x20087, 0x20089, 0x200CC, 0x215D7, 0x2298F, 0x241FE};
    // Planes 1 and 2 are walked in full, the rest in steps of 97. The step shares no factor with
    // 10, so the samples still reach every last byte. They miss U+10FFFF, which documented_codes
    // covers.
    for (uint32_t c = 0x10000; c <= 0x10FFFF; c += (c < 0x30000 ? 1 : 97)) {
        const std::string got = encode(c);
        ASSERT_EQ(got.size(), 4u) << std::hex << c;
        ASSERT_EQ(decode(got), c) << packed_hex(got);
        const std::optional<std::string> back = from_gb.convert(got);
        ASSERT_TRUE(back.has_value()) << packed_hex(got);
        EXPECT_EQ(code_point_of(*back), c) << packed_hex(got);
        if (glibc_two_byte.count(c)) {
            continue; // glibc gives these the two-byte codes of the later assignments
        }
        // If glibc has no answer, the bytes of "none" stand in. They begin with 0x6E, which starts
        // no four-byte code, so the comparison fails.
        EXPECT_EQ(packed_hex(got), packed_hex(to_gb.convert(utf32le(c)).value_or("none"))) << std::hex << c;
    }
}

TEST(convert_gb18030_to_utf32, statuses_and_cursors) {
    struct case_ {
        const char* what;
        std::string input;
        size_t slots;
        conversion_status status;
        // Offset of the first byte not consumed. After an error it is the start of the offending
        // code, even when the third or fourth byte is the bad one.
        size_t stopped_at;
        std::u32string written;
    };
    // 8431A530 is index 63360, the first one past the BMP codes: its bytes are well formed, but it
    // must be refused all the same.
    const case_ cases[] = {
        {"ASCII and two-byte", bytes({0x41, 0xC4, 0xE3}), 4, conversion_status::ok, 3, U"A\u4F60"},
        {"FF is invalid", bytes({0x41, 0xFF}), 4, conversion_status::illegal, 1, U"A"},
        {"bad second byte", bytes({0x41, 0x81, 0x7F}), 4, conversion_status::illegal, 1, U"A"},
        {"bad third byte", bytes({0x81, 0x30, 0x30, 0x30}), 4, conversion_status::illegal, 0, U""},
        {"bad fourth byte", bytes({0x81, 0x30, 0x81, 0x81}), 4, conversion_status::illegal, 0, U""},
        {"four-byte code without a code point", bytes({0x41, 0x84, 0x31, 0xA5, 0x30}), 4,
         conversion_status::illegal, 1, U"A"},
        {"cut off after two bytes", bytes({0x41, 0x81, 0x30}), 4, conversion_status::incomplete, 1, U"A"},
        {"cut off after one byte", bytes({0x81}), 4, conversion_status::incomplete, 0, U""},
        {"output full", bytes({0x41, 0x90, 0x30, 0x81, 0x30}), 1, conversion_status::output_full, 1, U"A"},
    };
    for (const case_& c : cases) {
        std::u32string out(c.slots, U'\0');
        const char* in = c.input.data();
        char32_t* o = out.data();
        EXPECT_EQ(convert_gb18030_to_utf32(in, c.input.data() + c.input.size(), o, out.data() + out.size()),
                  c.status)
            << c.what;
        EXPECT_EQ(static_cast<size_t>(in - c.input.data()), c.stopped_at) << c.what;
        // Only the part before the moved cursor counts as written; the slots behind it still hold
        // the filler.
        EXPECT_EQ(std::u32string(out.data(), o), c.written) << c.what;
    }
}

TEST(convert_utf32_to_gb18030, statuses_and_cursors) {
    const std::u32string text = {0x41, 0x4F60, 0x1F600};
    // The three code points take 1 + 2 + 4 bytes, so the first call fills the buffer exactly.
    std::string out(7, '\0');
    const char32_t* in = text.data();
    char* o = out.data();
    EXPECT_EQ(convert_utf32_to_gb18030(in, text.data() + 3, o, out.data() + 7), conversion_status::ok);
    EXPECT_EQ(packed_hex(out), "41C4E39439FC36");

    in = text.data();
    o = out.data();
    // After 41 and C4E3 two of the five bytes are left, too few for the four-byte code, so both
    // cursors must stay in front of it.
    EXPECT_EQ(convert_utf32_to_gb18030(in, text.data() + 3, o, out.data() + 5),
              conversion_status::output_full);
    EXPECT_EQ(in, text.data() + 2);
    EXPECT_EQ(o, out.data() + 3);

    const std::u32string bad = {0x41, 0xDC00, 0x42};
    in = bad.data();
    o = out.data();
    // The input cursor must rest on the lone surrogate, with only the "A" before it written and
    // the "B" behind it not reached.
    EXPECT_EQ(convert_utf32_to_gb18030(in, bad.data() + 3, o, out.data() + 7), conversion_status::illegal);
    EXPECT_EQ(in, bad.data() + 1);
    EXPECT_EQ(o, out.data() + 1);
}

} // namespace
