// Block-wise decoding and encoding of the 40 encodings: every code page byte and GB18030 code
// against glibc's iconv, sequences cut at block boundaries, detection, and the byte cases.
#include "core/support/byte_strings.h"
#include "core/support/code_page_oracle.h"
#include "core/support/iconv_oracle.h"
#include "core/text/code_page.h"
#include "core/text/gb18030.h"
#include "core/text/utf32_decode.h"
#include "core/text/utf32_encode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using namespace test_support;

// What decode_blocks gathers over a whole file: the text of its blocks joined, the encoding as it
// stands after the flush, since detection can settle it in a later block, and the highest status
// seen.
struct decoded_file {
    std::u32string text;
    character_encoding encoding = encoding_undefined;
    int32_t result = decode_ok; // the largest of the calls
};

// Feeds bytes through a block_decoder, the first block cut after `first` bytes and the rest in
// blocks as large as the decoder takes, then flushes.
decoded_file decode_blocks(const std::string& bytes, character_encoding requested, size_t first = SIZE_MAX,
                           bool check_binary = true, character_encoding fallback = encoding_undefined) {
    block_decoder decoder(requested, fallback, check_binary);
    decoded_file out;
    size_t at = 0;
    // Hands one block to the decoder and collects its output. The input space is asked for again
    // for each block instead of being kept, and the output is copied out before the next call can
    // replace it.
    const auto take = [&](size_t count, bool final) {
        memcpy(decoder.input_space(), bytes.data() + at, count);
        at += count;
        const int32_t result = decoder.decode_block(count, final);
        // Keeping the largest value means that a 1 reported by one block isn't hidden by the 0 of
        // a later block or of the flush.
        out.result = std::max(out.result, result);
        // Decoded text must be followed by a zero that isn't part of the range, so the slot at
        // decoded_end() has to be readable even when the block produced nothing.
        EXPECT_EQ(*decoder.decoded_end(), U'\0');
        out.text.append(decoder.decoded_begin(), decoder.decoded_end());
    };
    // With first at SIZE_MAX, the block is limited by the file and the decoder's room alone. An
    // empty file still makes this call, with a count of 0.
    take(std::min({first, bytes.size(), decoder.input_room()}), false);
    while (at < bytes.size()) {
        take(std::min(bytes.size() - at, decoder.input_room()), false);
    }
    take(0, true);
    out.encoding = decoder.encoding();
    return out;
}

std::string encode_all(character_encoding encoding, const std::u32string& text,
                       uint64_t* unrepresentable = nullptr) {
    // Four bytes per code point cover the longest forms of UTF-8, UTF-16 and GB18030, so the
    // encoder shouldn't stop for lack of room.
    std::string out(text.size() * 4 + 4, '\0');
    const char32_t* begin = text.data();
    uint64_t missing = 0;
    const size_t n = encode_utf32_text(encoding, begin, text.data() + text.size(),
                                       reinterpret_cast<uint8_t*>(out.data()), out.size(), missing);
    // The encoder moves begin past what it consumed. Anything short of the end would mean that the
    // returned bytes cover just part of the text.
    EXPECT_EQ(begin, text.data() + text.size());
    if (unrepresentable != nullptr) {
        *unrepresentable = missing;
    }
    out.resize(n);
    return out;
}

// Copies the bytes straight into char32_t, which gives the right values on a little-endian host.
// One to three bytes left over at the end are dropped.
std::u32string from_utf32le(const std::string& bytes) {
    std::u32string text(bytes.size() / 4, U'\0');
    memcpy(text.data(), bytes.data(), text.size() * 4);
    return text;
}

// The reverse of from_utf32le, with the same dependence on the host's byte order.
std::string to_utf32le(const std::u32string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 4);
}

using test_support::packed_hex;

TEST(block_decoder, every_code_page_byte_decodes_and_encodes_back_as_iconv_says) {
    std::string all_bytes(256, '\0');
    for (int b = 0; b < 256; ++b) {
        all_bytes[b] = static_cast<char>(b);
    }
    // The encoding's number also selects its iconv name, and glibc_names has no entry for number
    // 0, hence e - 1. Both have to keep the same order.
    for (int32_t e = encoding_first_code_page; e <= encoding_last_code_page; ++e) {
        const auto encoding = static_cast<character_encoding>(e);
        const decoded_file decoded = decode_blocks(all_bytes, encoding);
        // One code point per byte is what makes decoded.text[b] the decoding of byte b. A shorter
        // text would put the indexing below out of range, so the test ends here.
        ASSERT_EQ(decoded.text.size(), 256u) << glibc_names[e - 1];
        iconv_oracle to_utf32(glibc_names[e - 1], "UTF-32LE");
        iconv_oracle from_utf32("UTF-32LE", glibc_names[e - 1]);
        for (int b = 0; b < 256; ++b) {
            const char32_t c = decoded.text[b];
            // Bytes for which a deviation from glibc is on record are left out of the comparison
            // with iconv. The round trip at the end of the loop still covers them.
            if (find_deviation(encoding, static_cast<uint8_t>(b)) != nullptr) {
                continue;
            }
            const auto want = to_utf32.convert(std::string(1, static_cast<char>(b)));
            // A byte that iconv refuses is expected to decode to U+0000.
            EXPECT_EQ(c, want ? from_utf32le(*want)[0] : U'\0') << glibc_names[e - 1] << " byte " << b;
            // 0 stands both for byte 0 and for an undefined byte, so there's no single byte to
            // expect from iconv in return.
            if (c != 0) {
                EXPECT_EQ(from_utf32.convert(utf32le(c)), std::string(1, static_cast<char>(b)))
                    << glibc_names[e - 1] << " U+" << std::hex << static_cast<uint32_t>(c);
            }
        }
        // Encoding agrees with the page's own search for every BMP code point.
        const code_page_table& table = *code_page_table_for(encoding);
        std::u32string bmp(0x10000, U'\0');
        for (uint32_t c = 0; c < 0x10000; ++c) {
            bmp[c] = c;
        }
        // Comparing all[c] with c relies on one output byte per code point, also for those the
        // page lacks, which are written as 0. If they were skipped, the bytes after them would
        // shift.
        const std::string all = encode_all(encoding, bmp);
        for (uint32_t c = 0; c < 0x10000; ++c) {
            if (static_cast<uint8_t>(all[c]) != code_page_encode_char(table, c)) {
                ADD_FAILURE() << glibc_names[e - 1] << " U+" << std::hex << c;
                // One wrong entry often brings thousands more, so the first mismatch is reported
                // and the loop moves on to the next page.
                break;
            }
        }
        // Every code point the page holds goes back to its byte; undefined bytes have none.
        uint64_t missing = 0;
        const std::string back = encode_all(encoding, decoded.text, &missing);
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(static_cast<uint8_t>(back[b]), decoded.text[b] == 0 ? 0 : b)
                << glibc_names[e - 1] << " " << b;
        }
        // Undefined bytes were decoded to U+0000, which the page can represent as byte 0, so
        // nothing counts as missing.
        EXPECT_EQ(missing, 0u);
    }
}

TEST(block_decoder, gb18030_decodes_and_encodes_every_code_point_as_iconv_says) {
    // Every BMP code point's code, then a sample of the supplementary planes, as one file decoded in
    // 32 KiB blocks, so many codes straddle a block boundary.
    std::string file;
    std::u32string code_points;
    // Steps by one up to 0x2FFFF and by 97 from 0x30000 on, which keeps the file to a manageable
    // size while still sampling the higher planes. Surrogates are skipped below because they have
    // no code.
    for (uint32_t c = 0x80; c <= 0x10FFFF; c += (c < 0x30000 ? 1 : 97)) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        char code[4];
        bool unencodable = false;
        const size_t n = gb18030_encode(c, code, unencodable);
        ASSERT_FALSE(unencodable);
        // These codes have a different meaning in glibc, so they would make the comparison fail
        // without saying anything about the decoder.
        if (later_assignments_in_glibc.count(packed_hex(std::string(code, n))) != 0) {
            continue;
        }
        if (c == 0x20087 || c == 0x20089 || c == 0x200CC || c == 0x215D7 || c == 0x2298F || c == 0x241FE) {
            continue; // glibc gives these the two-byte codes of the later assignments
        }
        file.append(code, n);
        code_points.push_back(c);
    }
    // The first cut at 32767, an odd offset, goes through a file that mixes two-byte and four-byte
    // codes.
    const decoded_file decoded = decode_blocks(file, encoding_gb18030, 32767);
    const auto glibc = iconv_convert_all("GB18030", "UTF-32LE", file);
    ASSERT_TRUE(glibc.has_value());
    // EXPECT_TRUE with == is used on these long texts so that a mismatch doesn't print well over a
    // hundred thousand code points.
    EXPECT_TRUE(decoded.text == from_utf32le(*glibc));
    // Agreement with iconv isn't enough on its own: this compares the result with the code points
    // that were encoded to build the file.
    EXPECT_TRUE(decoded.text == code_points);
    EXPECT_TRUE(encode_all(encoding_gb18030, decoded.text) == file);
    EXPECT_TRUE(iconv_convert_all("UTF-32LE", "GB18030", to_utf32le(decoded.text)) == file);

    // Split in two because "\x20B" would be read as one hex escape. 0x20 can't follow 0x81, so
    // 0x81 alone becomes '?' and the blank is decoded as itself. The last 0x81 lacks its second
    // byte and becomes '?' at the flush.
    const std::string invalid = "A\x81\x20"
                                "B\x81";
    EXPECT_EQ(decode_blocks(invalid, encoding_gb18030).text, U"A? B?")
        << "one '?' per failure, one byte skipped";
    uint64_t missing = 0;
    // A surrogate has no GB18030 code. It is written as a zero byte and counted, and the explicit
    // length 2 keeps that byte in the expected string.
    EXPECT_EQ(encode_all(encoding_gb18030, U"a\xD800", &missing), std::string("a\0", 2));
    EXPECT_EQ(missing, 1u);
}

// Text of one-, two-, three- and four-byte UTF-8 sequences (and UTF-16 pairs) in a seeded mix.
std::u32string mixed_text(size_t count) {
    // The constant seed gives the same text on each run, so a given cut falls at the same place in
    // a sequence every time.
    std::mt19937 random(67);
    const char32_t samples[] = {U'a', U'\n', 0xE9, 0x3B1, 0x4F60, 0x20AC, 0xFFFD, 0x1F600, 0x10FFFF, 0x10000};
    std::u32string text;
    for (size_t i = 0; i < count; ++i) {
        text.push_back(samples[random() % std::size(samples)]);
    }
    return text;
}

TEST(block_decoder, sequences_cut_near_a_block_boundary_decode_as_one_block) {
    const std::u32string text = mixed_text(20000);
    const struct {
        character_encoding encoding;
        const char* glibc;
    } forms[] = {{encoding_utf8, "UTF-8"}, {encoding_utf16_le, "UTF-16LE"}, {encoding_utf16_be, "UTF-16BE"}};
    for (const auto& form : forms) {
        const std::string bytes = encode_all(form.encoding, text);
        // The cuts below lie at or before 0x8000, so a shorter file would never be cut there. At
        // about 2.7 bytes per code point in UTF-8 and 2.6 in UTF-16, 20000 of them come to more
        // than 50000 bytes.
        ASSERT_GT(bytes.size(), 0x8000u);
        // Checks the encoder's bytes with iconv first, so that a mismatch further down points to
        // the decoder.
        ASSERT_EQ(iconv_convert_all(form.glibc, "UTF-32LE", bytes), to_utf32le(text)) << form.glibc;
        // Ten neighbouring cuts span more than two four-byte sequences, so the boundary falls at
        // different places inside a sequence and also between two.
        for (size_t cut = 0x8000 - 9; cut <= 0x8000; ++cut) {
            const decoded_file decoded = decode_blocks(bytes, form.encoding, cut);
            EXPECT_TRUE(decoded.text == text) << form.glibc << " cut at " << cut;
        }
    }
    // Automatic detection follows the same cuts once a multi-byte sequence made it UTF-8.
    const std::string utf8 = encode_all(encoding_utf8, text);
    // A first block of one or two bytes may hold nothing but ASCII or part of a sequence. The
    // decoder must then stay undecided and still end with UTF-8 after later blocks.
    for (size_t cut : {size_t{1}, size_t{2}, size_t{0x7FFF}}) {
        const decoded_file decoded = decode_blocks(utf8, encoding_undefined, cut);
        EXPECT_TRUE(decoded.text == text) << cut;
        EXPECT_EQ(decoded.encoding, encoding_utf8);
    }
}

using test_support::bytes;

TEST(block_decoder, detection_and_byte_cases) {
    // Sixteen bytes are one full row of hexadecimal output: eight groups of four digits, closed by
    // a line feed in place of the blank.
    const std::string row16 = bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xFE, 0xFF});
    struct case_ {
        const char* name;
        std::string file;
        character_encoding requested;
        bool check_binary;
        std::u32string text;
        character_encoding encoding;
        int32_t result;
    };
    // A mark is removed from the text and reported in the encoding, but asking for UTF-16 LE
    // overrides a UTF-8 mark, so EF BB BF 61 reads as U+BBEF U+61BF. Six bytes with alternating
    // zeros are taken as UTF-16, four are shown as hexadecimal. Invalid UTF-8 becomes '?' if UTF-8
    // was asked for. Under detection the text is read as windows-1252 and the result is 1, which
    // turns 0x82 into U+201A.
    const case_ cases[] = {
        {"pure ASCII stays undetermined", "plain", encoding_undefined, true, U"plain", encoding_undefined, 0},
        {"UTF-8 mark, automatic", "\xEF\xBB\xBFz\xC3\xA9", encoding_undefined, true, U"z\xE9",
         encoding_utf8_with_bom, 0},
        {"UTF-8 mark, UTF-8 asked", "\xEF\xBB\xBFz", encoding_utf8, true, U"z", encoding_utf8_with_bom, 0},
        {"UTF-8 mark read as UTF-16 LE",
         "\xEF\xBB\xBF"
         "a",
         encoding_utf16_le, true, U"\xBBEF\x61BF", encoding_utf16_le, 0},
        {"UTF-16 LE mark", bytes({0xFF, 0xFE, 0x61, 0}), encoding_undefined, true, U"a",
         encoding_utf16_le_with_bom, 0},
        {"UTF-16 BE mark", bytes({0xFE, 0xFF, 0, 0x61}), encoding_utf16_be, true, U"a",
         encoding_utf16_be_with_bom, 0},
        {"UTF-16 LE without a mark", bytes({0x61, 0, 0x62, 0, 0x63, 0}), encoding_undefined, true, U"abc",
         encoding_utf16_le, 0},
        {"UTF-16 BE without a mark", bytes({0, 0x61, 0, 0x62, 0, 0x63}), encoding_undefined, true, U"abc",
         encoding_utf16_be, 0},
        {"too short for UTF-16: binary", bytes({0x61, 0, 0x62, 0}), encoding_undefined, true, U"6100 6200 ",
         encoding_hexadecimal, 0},
        {"zero byte without the binary check", bytes({0x61, 0, 0x62, 0}), encoding_undefined, false,
         std::u32string(U"a\0b\0", 4), encoding_undefined, 0},
        {"hexadecimal tail", bytes({0x00, 0xAB, 0x10}), encoding_hexadecimal, true, U"00ab 10",
         encoding_hexadecimal, 0},
        {"hexadecimal row", row16, encoding_hexadecimal, true, U"0001 0203 0405 0607 0809 0a0b 0c0d feff\n",
         encoding_hexadecimal, 0},
        {"invalid UTF-8 as UTF-8",
         "A\xFF"
         "B",
         encoding_utf8, true, U"A?B", encoding_utf8, 0},
        {"invalid UTF-8 detected",
         "A\xFF"
         "B",
         encoding_undefined, true,
         U"A\xFF"
         "B",
         encoding_windows_1252, 1},
        {"incomplete UTF-8 at the end", "A\xE2\x82", encoding_utf8, true, U"A??", encoding_utf8, 0},
        {"incomplete UTF-8 detected", "A\xE2\x82", encoding_undefined, true, U"A\xE2\x201A",
         encoding_windows_1252, 1},
        {"lone UTF-16 surrogates keep their values", bytes({0x00, 0xD8, 0x41, 0, 0x00, 0xDC, 0x3D, 0xD8}),
         encoding_utf16_le, true,
         U"\xD800"
         "A\xDC00\xD83D",
         encoding_utf16_le, 0},
        {"UTF-16 pair and an odd last byte", bytes({0x3D, 0xD8, 0x00, 0xDE, 0x41}), encoding_utf16_le, true,
         U"\x1F600", encoding_utf16_le, 0},
    };
    for (const case_& c : cases) {
        const decoded_file decoded = decode_blocks(c.file, c.requested, SIZE_MAX, c.check_binary);
        EXPECT_TRUE(decoded.text == c.text) << c.name;
        EXPECT_EQ(decoded.encoding, c.encoding) << c.name;
        EXPECT_EQ(decoded.result, c.result) << c.name;
    }
    // The rows above pass no fallback and end up with windows-1252. Here the same kind of invalid
    // byte must lead to the encoding passed in.
    EXPECT_EQ(decode_blocks("A\xFF", encoding_undefined, SIZE_MAX, true, encoding_gb18030).encoding,
              encoding_gb18030)
        << "the fallback given is the one adopted";
}

TEST(encode_utf32_text, byte_cases) {
    // The last member counts the code points that couldn't be encoded. It is checked apart from
    // the bytes, because a code page writes 0 both for a missing character and for U+0000.
    struct case_ {
        const char* name;
        character_encoding encoding;
        std::u32string text;
        std::string bytes;
        uint64_t unrepresentable;
    };
    // Hex digits pair up across blanks and line feeds, and an unpaired last digit becomes a byte
    // of its own: "4 8 65\n6c6" gives 48 65 6C 06. U+0130 and U+0161 have the low bytes of '0' and
    // 'a', so they would pass as digits if cut to eight bits. They must be counted and skipped,
    // leaving 1 and 2 to form 12.
    const case_ cases[] = {
        {"UTF-16 LE pair", encoding_utf16_le, U"\x1F600", bytes({0x3D, 0xD8, 0x00, 0xDE}), 0},
        {"UTF-16 BE pair", encoding_utf16_be, U"\x1F600", bytes({0xD8, 0x3D, 0xDE, 0x00}), 0},
        {"lone surrogates written back", encoding_utf16_le,
         U"\xD800"
         "A\xDC00",
         bytes({0x00, 0xD8, 0x41, 0, 0x00, 0xDC}), 0},
        {"UTF-8 keeps a surrogate", encoding_utf8, U"\xD800", "\xED\xA0\x80", 0},
        {"hex digits in pairs", encoding_hexadecimal, U"01ff", bytes({0x01, 0xFF}), 0},
        {"hex pairs across separators", encoding_hexadecimal, U"4 8 65\n6c6", bytes({0x48, 0x65, 0x6C, 0x06}),
         0},
        {"hex: a lone digit is its own byte", encoding_hexadecimal, U"1 ", bytes({0x01}), 0},
        {"hex: non-ASCII is not a digit", encoding_hexadecimal,
         U"\x130"
         "1\x161"
         "2",
         bytes({0x12}), 2},
        {"hex: upper case is not a digit", encoding_hexadecimal, U"A1b", bytes({0x1B}), 1},
        {"code page lacks the letter", encoding_windows_1252, U"a\x100\x20AC", bytes({0x61, 0x00, 0x80}), 1},
        {"code page keeps U+0000", encoding_windows_1252, std::u32string(U"\0", 1), bytes({0}), 0},
        {"undefined writes nothing", encoding_undefined, U"abc", "", 0},
    };
    for (const case_& c : cases) {
        uint64_t missing = 0;
        std::string out(c.text.size() * 4 + 4, '\0');
        const char32_t* begin = c.text.data();
        // The arguments are evaluated before resize runs, so the encoder sees the full room and
        // the string is then cut to the bytes written.
        out.resize(encode_utf32_text(c.encoding, begin, c.text.data() + c.text.size(),
                                     reinterpret_cast<uint8_t*>(out.data()), out.size(), missing));
        EXPECT_EQ(packed_hex(out), packed_hex(c.bytes)) << c.name;
        EXPECT_EQ(missing, c.unrepresentable) << c.name;
    }
}

TEST(encode_utf32_text, stops_where_the_room_ends) {
    uint8_t out[8];
    uint64_t missing = 0;
    const std::u32string text = U"\x1F600\x1F600";
    const char32_t* begin = text.data();
    // The first pair takes four of the seven bytes. The three left can't hold another, so the call
    // stops between code points and not between the two halves.
    EXPECT_EQ(encode_utf32_text(encoding_utf16_le, begin, text.data() + 2, out, 7, missing), 4u);
    EXPECT_EQ(begin, text.data() + 1);
    const std::u32string digits = U"ab cd e";
    begin = digits.data();
    // "ab" and "cd" fill the two bytes. The cursor then rests on the blank at offset 5, with the
    // 'e' behind it unread, and not turned into a byte of its own as at the end of a text with
    // room to spare.
    EXPECT_EQ(encode_utf32_text(encoding_hexadecimal, begin, digits.data() + digits.size(), out, 2, missing),
              2u);
    EXPECT_EQ(begin, digits.data() + 5) << "the unpaired digit stays for the next call";
    EXPECT_EQ(packed_hex(std::string(reinterpret_cast<char*>(out), 2)), "ABCD");
}

} // namespace
