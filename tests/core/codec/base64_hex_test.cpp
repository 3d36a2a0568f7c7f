// Base64 without padding and lower-case hexadecimal.
#include "core/codec/base64.h"
#include "core/codec/hex.h"

#include "support/run_command.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The buffer is one byte longer than base64_encoded_size reports, because the encoder also writes
// a terminating zero that the size leaves out. The '?' filling makes a missing terminator visible,
// and the zero is removed before returning.
std::string encode64(const std::string& data) {
    std::string out(base64_encoded_size(data.size()) + 1, '?');
    base64_encode(data.data(), data.size(), out.data());
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

// Three bytes become four characters, and a remainder of one or two bytes becomes two or three.
// Five bytes thus need 4 + 3 = 7. In the other direction six characters give 3 + 1 = 4 bytes, and
// a single left-over character adds none, so five give 3.
TEST(base64, sizes_follow_whole_groups_and_remainders) {
    const std::size_t encoded[][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {5, 7}, {6, 8}};
    for (const auto& e : encoded)
        EXPECT_EQ(base64_encoded_size(e[0]), e[1]) << e[0];
    const std::size_t decoded[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {8, 6}};
    for (const auto& d : decoded)
        EXPECT_EQ(base64_decoded_size(d[0]), d[1]) << d[0];
}

TEST(base64, encodes_the_rfc_4648_vectors_without_padding) {
    const char* rows[][2] = {{"", ""},           {"f", "Zg"},          {"fo", "Zm8"},         {"foo", "Zm9v"},
                             {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& r : rows) {
        EXPECT_EQ(encode64(r[0]), r[1]) << r[0];
        std::string back(base64_decoded_size(std::string(r[1]).size()), '\0');
        EXPECT_TRUE(
            base64_decode(r[1], std::string(r[1]).size(), reinterpret_cast<std::uint8_t*>(back.data())));
        EXPECT_EQ(back, r[0]);
    }
}

TEST(base64, agrees_with_the_base64_tool_on_random_bytes) {
    // The seed differs on each run and is put in the trace, so a failure can be repeated with the
    // same bytes.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The lengths cover each remainder modulo three, in short and in longer data: 100 leaves one
    // byte over and 1001 leaves two.
    for (std::size_t length : {1u, 2u, 3u, 100u, 1001u}) {
        std::string data(length, '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        auto tool = test_support::run_command({"base64", "-w", "0"}, "", data);
        ASSERT_EQ(tool.exit_code, 0);
        // The tool pads with '=' and the encoder does not, so the padding has to go before the two
        // can be compared. It must also go before decoding, which rejects '='.
        while (!tool.out.empty() && (tool.out.back() == '=' || tool.out.back() == '\n'))
            tool.out.pop_back();
        EXPECT_EQ(encode64(data), tool.out) << "length " << length;
        std::string back(base64_decoded_size(tool.out.size()), '\0');
        ASSERT_TRUE(
            base64_decode(tool.out.data(), tool.out.size(), reinterpret_cast<std::uint8_t*>(back.data())));
        EXPECT_EQ(back, data);
    }
}

TEST(base64, decoding_rejects_characters_outside_the_alphabet) {
    std::uint8_t out[8] = {};
    // Padding, the '-' of the URL-safe alphabet, a byte above 127 and a blank are all refused.
    // "Zm9v=" fails although its last character would carry no byte: a lone character is ignored
    // only if it belongs to the alphabet.
    for (const char* bad : {"Zg==", "Zm9v=", "Zm-v", "Zm9v\x80", "Zm 9"})
        EXPECT_FALSE(base64_decode(bad, std::string(bad).size(), out)) << bad;
    // A lone character after whole groups carries no byte and is ignored.
    std::uint8_t three[3] = {};
    EXPECT_TRUE(base64_decode("Zm9vZ", 5, three));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(three), 3), "foo");
}

TEST(hex, encodes_lower_case_and_decodes_either_case) {
    const std::uint8_t bytes[] = {0x00, 0x01, 0xab, 0xCD, 0xff};
    // Five bytes give ten digits, and hex_encode adds a terminating zero, hence 11.
    char text[11];
    hex_encode(bytes, 5, text);
    EXPECT_STREQ(text, "0001abcdff");

    std::uint8_t back[5] = {};
    ASSERT_TRUE(hex_decode("0001ABcdFF", 10, back));
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 5), std::vector<std::uint8_t>(bytes, bytes + 5));

    EXPECT_FALSE(hex_decode("abc", 3, back)); // odd length
    EXPECT_FALSE(hex_decode("0g", 2, back));  // not a digit
    EXPECT_FALSE(hex_decode("0 ", 2, back));
    EXPECT_TRUE(hex_decode("", 0, back));
}

} // namespace
