// Encoding names, the 31 code pages checked byte by byte and code point by code point against
// glibc's iconv, the bulk conversion into UTF-8, and the variable-length integer code.
#include "core/support/byte_strings.h"
#include "core/support/code_page_oracle.h"
#include "core/support/iconv_oracle.h"
#include "core/text/character_encoding.h"
#include "core/text/code_page.h"
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using test_support::bytes;
using test_support::decode_deviations;
using test_support::deviation;
using test_support::find_deviation;
using test_support::glibc_names;
using test_support::iconv_oracle;
using test_support::mac_roman;

// Checks encoding names, code page tables, bulk decoding into UTF-8 and the integer code. The code
// page tests walk the tables in both directions and ask iconv for the answer, except where
// decode_deviations lists a different mapping; those entries are looked up before iconv's answer
// counts. utf8_of turns a code point into the UTF-8 string in which the two sides are compared.
// Bulk decoding and the integer code are held against byte strings written out by hand.
std::string utf8_of(uint32_t code_point) {
    // Four bytes hold the longest UTF-8 sequence. Nothing terminates the buffer, so the returned
    // length decides how much the string copies.
    char out[4];
    bool invalid = false;
    return std::string(out, utf8_encode(code_point, out, invalid));
}

TEST(encoding_names, display_names_and_lookup_by_name) {
    EXPECT_EQ(encoding_name(encoding_windows_1252).to_string(), "Western (Windows 1252)");
    EXPECT_EQ(encoding_name(static_cast<character_encoding>(0)).to_string(), "Undefined");
    EXPECT_EQ(encoding_name(static_cast<character_encoding>(21)).to_string(), "Nordic (Windows 865)");
    EXPECT_EQ(encoding_name(encoding_utf8_with_bom).to_string(), "UTF-8 with BOM");
    // Valid numbers end one below encoding_count. That number and -1 get a fixed text, so a value
    // out of range still has a name to show.
    EXPECT_EQ(encoding_name(encoding_count).to_string(), "Bad File Encoding");
    EXPECT_EQ(encoding_name(static_cast<character_encoding>(-1)).to_string(), "Bad File Encoding");

    // The lookup ignores case but not a trailing space, as the fourth lookup shows.
    EXPECT_EQ(encoding_from_name("utf-8 with bom"), encoding_utf8_with_bom);
    EXPECT_EQ(encoding_from_name("Klingon"), encoding_undefined);
    // "Undefined" and an unknown name give the same value, so a caller cannot tell from the result
    // which of them it passed.
    EXPECT_EQ(encoding_from_name("Undefined"), encoding_undefined);
    EXPECT_EQ(encoding_from_name("UTF-8 with BOM "), encoding_undefined) << "names match in full";
    // The round trip also rules out two encodings sharing a display name, since the lookup could
    // return just one of them.
    for (int32_t e = 1; e < encoding_count; ++e) {
        EXPECT_EQ(encoding_from_name(encoding_name(static_cast<character_encoding>(e))), e);
    }
}

// Takes each of the 256 bytes through the bulk converter and through the single-byte lookup, which
// must agree with each other before iconv is consulted. An error in one path alone therefore shows
// up even for bytes that iconv leaves undefined.
TEST(code_pages, every_byte_decodes_to_utf8_as_iconv_says) {
    for (int32_t e = encoding_first_code_page; e <= encoding_last_code_page; ++e) {
        const auto encoding = static_cast<character_encoding>(e);
        // glibc_names begins with the encoding numbered 1, hence the index e - 1.
        iconv_oracle oracle(glibc_names[e - 1], "UTF-8");
        ASSERT_TRUE(oracle.valid()) << glibc_names[e - 1];
        const code_page_table& table = *code_page_table_for(encoding);
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<uint8_t>(b);
            // The converter appends, so each byte needs an empty buffer of its own.
            inline_buffer decoded;
            ASSERT_TRUE(
                decode_to_utf8(substring(reinterpret_cast<const char*>(&byte), 1), encoding, decoded));
            EXPECT_EQ(decoded.str(), utf8_of(code_page_decode_byte(table, byte)));

            const std::optional<std::string> want = oracle.convert(std::string(1, static_cast<char>(byte)));
            // For a listed byte iconv has another answer or none, so the comparisons below would
            // fail. The loop moves on once the listed code point is confirmed.
            if (const deviation* d = find_deviation(encoding, byte)) {
                EXPECT_EQ(code_page_decode_byte(table, byte), d->code_point) << d->reason;
                continue;
            }
            // An empty answer means that glibc has no character for the byte. The table says so
            // with 0, which is also what a real NUL decodes to.
            if (!want) {
                EXPECT_EQ(code_page_decode_byte(table, byte), 0u)
                    << glibc_names[e - 1] << " leaves byte " << b << " undefined: it decodes to U+0000";
                continue;
            }
            EXPECT_EQ(decoded.str(), *want) << glibc_names[e - 1] << " byte " << b;
        }
    }
}

// The reverse direction, where code_page_encode_char answers 0 for a code point without a byte.
// Each code point falls into the first rule that fits: our deviation, glibc's side of a deviation,
// no single byte in glibc, a one-way mapping, and last the plain comparison.
TEST(code_pages, every_bmp_code_point_encodes_as_iconv_says) {
    for (int32_t e = encoding_first_code_page; e <= encoding_last_code_page; ++e) {
        const auto encoding = static_cast<character_encoding>(e);
        const code_page_table& table = *code_page_table_for(encoding);
        iconv_oracle oracle("UTF-8", glibc_names[e - 1]);
        // Runs opposite to oracle and turns iconv's byte back into UTF-8 for the round trip check
        // further down.
        iconv_oracle decoder(glibc_names[e - 1], "UTF-8");
        ASSERT_TRUE(oracle.valid());
        // Code points our table maps differently from glibc (see decode_deviations): each side
        // encodes its own choice and not the other's.
        std::map<uint32_t, uint8_t> ours_only;
        std::map<uint32_t, bool> glibc_only;
        for (const deviation& d : decode_deviations) {
            if (d.encoding != encoding) {
                continue;
            }
            // Code point 0 in a deviation means that our table leaves the byte undefined. Entering
            // it would demand that U+0000 encode to that byte.
            if (d.code_point != 0) {
                ours_only[d.code_point] = d.byte;
            }
            if (const auto glibc = iconv_oracle(glibc_names[e - 1], "UTF-32LE")
                                       .convert(std::string(1, static_cast<char>(d.byte)))) {
                const auto* units = reinterpret_cast<const uint8_t*>(glibc->data());
                // Joins the little-endian bytes: AC 20 00 00 gives 0xAC | 0x20 << 8 = 0x20AC. The
                // fourth byte is zero for any code point, as they end at 0x10FFFF.
                glibc_only[units[0] | units[1] << 8 | units[2] << 16] = true;
            }
        }
        for (uint32_t c = 0; c < 0x10000; ++c) {
            // Surrogates have no valid UTF-8 form, so iconv cannot be asked about them.
            if (c >= 0xD800 && c <= 0xDFFF) {
                continue;
            }
            const uint8_t got = code_page_encode_char(table, c);
            // This lookup has to precede the one in glibc_only: a code point may be in both maps
            // when the two sides keep it at different bytes, and then our byte is the right
            // answer.
            if (auto it = ours_only.find(c); it != ours_only.end()) {
                EXPECT_EQ(got, it->second) << glibc_names[e - 1] << " U+" << std::hex << c;
                continue;
            }
            // Our table gives glibc's byte for this code point to another character or to none, so
            // nothing is left to encode it with.
            if (glibc_only.count(c)) {
                EXPECT_EQ(got, 0) << glibc_names[e - 1] << " U+" << std::hex << c;
                continue;
            }
            const std::optional<std::string> want = oracle.convert(utf8_of(c));
            // glibc composes some letters from a base byte and a combining byte (Windows 1255,
            // 1258): a single-byte table has no byte for those.
            if (!want || want->size() != 1) {
                EXPECT_EQ(got, 0) << glibc_names[e - 1] << " U+" << std::hex << c;
                continue;
            }
            // glibc also encodes a few canonical equivalents (Windows 1258: U+0340 and U+0341 as
            // the bytes of U+0300 and U+0301). Our tables hold only pairs that decode back.
            const auto back = decoder.convert(*want);
            // A failed conversion back leaves an empty optional, which is unequal to any string
            // and so counts as one-way too.
            if (back != utf8_of(c)) {
                EXPECT_EQ(got, 0) << glibc_names[e - 1] << " U+" << std::hex << c << " (one-way in glibc)";
                continue;
            }
            // Without the cast a byte from 0x80 up would be negative where char is signed, and
            // would not equal got.
            EXPECT_EQ(got, static_cast<uint8_t>((*want)[0])) << glibc_names[e - 1] << " U+" << std::hex << c;
        }
    }
}

TEST(code_pages, particular_mappings) {
    const code_page_table& windows_1252 = *code_page_table_for(encoding_windows_1252);
    EXPECT_EQ(code_page_decode_byte(windows_1252, 0x80), 0x20ACu);
    EXPECT_EQ(code_page_encode_char(windows_1252, 0x20AC), 0x80);
    // Byte 0x81 decodes to the control character of the same number, while 0x80 went to U+20AC. No
    // byte is left for U+0080, so encoding it gives 0.
    EXPECT_EQ(code_page_decode_byte(windows_1252, 0x81), 0x81u);
    EXPECT_EQ(code_page_encode_char(windows_1252, 0x80), 0) << "U+0080 has no byte";
    EXPECT_EQ(code_page_decode_byte(*code_page_table_for(static_cast<character_encoding>(19)), 0x80), 0xC7u)
        << "CP 437";
    EXPECT_EQ(code_page_decode_byte(*code_page_table_for(static_cast<character_encoding>(3)), 0xA5), 0u)
        << "ISO 8859-3 leaves 0xA5 undefined";
    const code_page_table& greek = *code_page_table_for(static_cast<character_encoding>(7));
    EXPECT_EQ(code_page_decode_byte(greek, 0xA4), 0x20ACu) << "ISO 8859-7 with the 2003 additions";
    EXPECT_EQ(code_page_decode_byte(greek, 0xA5), 0x20AFu);
    EXPECT_EQ(code_page_decode_byte(greek, 0xAA), 0x37Au);
    const code_page_table& roman = *code_page_table_for(mac_roman);
    // Without upper_half the ASCII range goes through the table as well, so 'A' is found there and
    // DEL is not.
    EXPECT_FALSE(roman.upper_half);
    EXPECT_EQ(code_page_encode_char(roman, 'A'), 0x41) << "found through the full table";
    EXPECT_EQ(code_page_encode_char(roman, 0x7F), 0) << "DEL cannot be encoded in the Mac code pages";
    // U+0000 counts as representable although 0 is also the encoder's sign for "no byte", so a
    // test for a nonzero result would not be enough.
    for (int32_t e = encoding_first_code_page; e <= encoding_last_code_page; ++e) {
        EXPECT_TRUE(encoding_can_represent(static_cast<character_encoding>(e), 0)) << e;
    }
}

TEST(encoding_can_represent, per_kind_of_encoding) {
    for (uint32_t c : {U'\n', U' ', U'0', U'9', U'a', U'f'}) {
        EXPECT_TRUE(encoding_can_represent(encoding_hexadecimal, c)) << c;
    }
    // A capital 'A' is turned down although it is a hexadecimal digit elsewhere, and \r is turned
    // down although \n is accepted.
    for (uint32_t c : {U'g', U'A', U'\r', U'\0'}) {
        EXPECT_FALSE(encoding_can_represent(encoding_hexadecimal, c)) << c;
    }
    // Code pages answer from their tables: U+20AC has byte 0x80 in Windows 1252, while the Greek
    // capital omega has none. GB18030 reaches beyond the BMP, and UTF-8 refuses a surrogate.
    EXPECT_TRUE(encoding_can_represent(encoding_windows_1252, 0x20AC));
    EXPECT_FALSE(encoding_can_represent(encoding_windows_1252, 0x3A9));
    EXPECT_TRUE(encoding_can_represent(encoding_gb18030, 0x1F600));
    EXPECT_FALSE(encoding_can_represent(encoding_utf8, 0xD800));
}

// A false result covers both an encoding that this function does not convert and malformed input.
// Either way the buffer ends up as it was before the call.
TEST(decode_to_utf8, converts_each_supported_encoding) {
    struct case_ {
        const char* what;
        character_encoding encoding;
        std::string input;
        bool ok;
        std::string output;
    };
    // U+1F600, which UTF-16 writes as the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200.
    const std::string smile = bytes({0xF0, 0x9F, 0x98, 0x80});
    // Input that stops in the middle of a character still succeeds without the unfinished piece,
    // whether an odd byte, a high surrogate or a GB18030 prefix. A lone low surrogate or the byte
    // 0xFF fails the whole call.
    const case_ cases[] = {
        {"UTF-8 needs no conversion", encoding_utf8, "abc", false, ""},
        {"UTF-8 with BOM", encoding_utf8_with_bom, "abc", false, ""},
        {"Hexadecimal", encoding_hexadecimal, "abc", false, ""},
        {"Undefined", encoding_undefined, "abc", false, ""},
        {"trailing high surrogate is dropped", encoding_utf16_le, bytes({0x41, 0x00, 0x3D, 0xD8}), true, "A"},
        {"odd final byte is ignored", encoding_utf16_le, bytes({0x41, 0x00, 0x42}), true, "A"},
        {"little-endian pair", encoding_utf16_le, bytes({0x41, 0x00, 0x3D, 0xD8, 0x00, 0xDE}), true,
         "A" + smile},
        {"big-endian pair", encoding_utf16_be, bytes({0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}), true,
         "A" + smile},
        {"lone low surrogate", encoding_utf16_le, bytes({0x41, 0x00, 0x00, 0xDC}), false, ""},
        {"mark kept without BOM (LE)", encoding_utf16_le, bytes({0xFF, 0xFE, 0x41, 0x00}), true,
         bytes({0xEF, 0xBB, 0xBF, 0x41})},
        {"mark dropped with BOM (LE)", encoding_utf16_le_with_bom, bytes({0xFF, 0xFE, 0x41, 0x00}), true,
         "A"},
        {"mark kept without BOM (BE)", encoding_utf16_be, bytes({0xFE, 0xFF, 0x00, 0x41}), true,
         bytes({0xEF, 0xBB, 0xBF, 0x41})},
        {"mark dropped with BOM (BE)", encoding_utf16_be_with_bom, bytes({0xFE, 0xFF, 0x00, 0x41}), true,
         "A"},
        {"only the leading mark is dropped", encoding_utf16_le_with_bom, bytes({0xFF, 0xFE, 0xFF, 0xFE}),
         true, bytes({0xEF, 0xBB, 0xBF})},
        {"with BOM but none present", encoding_utf16_le_with_bom, bytes({0x41, 0x00}), true, "A"},
        {"GB18030", encoding_gb18030, bytes({0x41, 0xC4, 0xE3, 0x90, 0x30, 0x81, 0x30}), true,
         "A" + utf8_of(0x4F60) + utf8_of(0x10000)},
        {"GB18030 invalid byte", encoding_gb18030, bytes({0x41, 0xFF}), false, ""},
        {"GB18030 cut off at the end", encoding_gb18030, bytes({0x41, 0x81, 0x30}), true, "A"},
        {"Windows 1252", encoding_windows_1252, bytes({0x80, 0x41, 0x81}), true,
         utf8_of(0x20AC) + "A" + utf8_of(0x81)},
        {"undefined byte becomes NUL", static_cast<character_encoding>(3), bytes({0xA5}), true,
         std::string(1, '\0')},
    };
    for (const case_& c : cases) {
        inline_buffer buffer;
        // The earlier text tells appending from replacing. It also shows the rollback: before the
        // lone low surrogate fails, an "A" has been read, and the buffer must still end as "old:".
        buffer.append(substring("old:"));
        EXPECT_EQ(decode_to_utf8(c.input, c.encoding, buffer), c.ok) << c.what;
        EXPECT_EQ(buffer.str(), "old:" + c.output) << c.what << ": output is appended, and failure restores";
    }
}

TEST(decode_to_utf8, long_utf16_with_a_pair_across_every_chunk_boundary) {
    // An odd number of ASCII units first shifts the pairs over the converter's internal chunks.
    for (size_t lead : {1023u, 1024u, 2047u}) {
        std::string input;
        std::string expected;
        for (size_t i = 0; i < lead; ++i) {
            input += bytes({0x61, 0x00});
            expected += "a";
        }
        // After an odd lead each pair starts at an odd unit index, so an even chunk boundary among
        // the 3000 units added here falls inside a pair, and its halves must be joined across the
        // chunks. After 1024 units the pairs start at even indices instead.
        for (int i = 0; i < 1500; ++i) {
            input += bytes({0x3D, 0xD8, 0x00, 0xDE});
            expected += bytes({0xF0, 0x9F, 0x98, 0x80});
        }
        inline_buffer buffer;
        ASSERT_TRUE(decode_to_utf8(input, encoding_utf16_le, buffer)) << lead;
        EXPECT_EQ(buffer.str(), expected) << lead;
    }
}

// The leading one bits of the first byte say how many bytes follow, and the value is stored high
// byte first. So 0x4000 becomes C0 40 00: the prefix 110 and 21 bits of value. The cases sit on
// both sides of the limits at 7, 14, 21 and 28 bits.
TEST(varint, encodes_each_length_and_reads_it_back) {
    struct case_ {
        uint32_t value;
        std::string encoded;
    };
    const case_ cases[] = {
        {0, bytes({0x00})},
        {0x7F, bytes({0x7F})},
        {0x80, bytes({0x80, 0x80})},
        {0x3FFF, bytes({0xBF, 0xFF})},
        {0x4000, bytes({0xC0, 0x40, 0x00})},
        {0x1FFFFF, bytes({0xDF, 0xFF, 0xFF})},
        {0x200000, bytes({0xE0, 0x20, 0x00, 0x00})},
        {0xFFFFFFF, bytes({0xEF, 0xFF, 0xFF, 0xFF})},
        {0x10000000, bytes({0xF0, 0x10, 0x00, 0x00, 0x00})},
        {0xFFFFFFFF, bytes({0xF0, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const case_& c : cases) {
        uint8_t out[5];
        const size_t n = varint_encode(out, c.value);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.encoded) << c.value;
        uint32_t back = 0;
        // The decoder is given no length. It finds the size in the first byte, so it must report
        // as many bytes as the encoder wrote.
        EXPECT_EQ(varint_decode(out, back), n) << c.value;
        EXPECT_EQ(back, c.value);
    }
    uint32_t value = 0;
    // In the five-byte form the last four bytes carry all 32 bits, so the low three bits of 0xF7
    // have no meaning. The encoder writes 0xF0 there.
    const uint8_t low_bits_ignored[] = {0xF7, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(varint_decode(low_bits_ignored, value), 5u);
    EXPECT_EQ(value, 0x100u);
}

} // namespace
