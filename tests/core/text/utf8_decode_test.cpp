// The UTF-8 decoding automaton: each class of byte sequence, checked against a plain reference decoder.
#include "core/text/unicode.h"
#include "core/text/utf8_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs byte sequences through the decoding automaton one byte at a time and compares where and how
// each ends with values worked out independently. feed() drives the automaton and reduces a run to
// a result, a byte count and a code point; reference() computes the same three from explicit byte
// ranges. The table test checks feed() against literal values, so it holds even if reference()
// were wrong; the two sweeps compare feed() with reference(), and the last test goes through
// utf8_encode() instead. The caller keeps the state and the partial code point, and starts each
// sequence from utf8_accept and 0.
enum class outcome { complete, rejected, unfinished };

struct fed {
    outcome result;
    size_t bytes_used; // bytes fed until the automaton accepted or rejected (all of them when unfinished)
    uint32_t code_point;
};

// Stops at the first accept or reject, so bytes after a complete sequence are ignored: {0x41,
// 0xFF} gives complete with one byte used. Empty input never enters the loop and comes back
// unfinished with 0 bytes.
fed feed(const std::vector<uint8_t>& bytes) {
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        utf8_decode_step(state, code_point, bytes[i]);
        // The test comes after the step because utf8_accept is also the starting state; tested
        // before it, every sequence would look complete at once.
        if (state == utf8_accept) {
            return {outcome::complete, i + 1, code_point};
        }
        if (state == utf8_reject) {
            // The offending byte counts as used: C3 28 is rejected with 2, although 28 alone would
            // be valid ASCII.
            return {outcome::rejected, i + 1, 0};
        }
    }
    return {outcome::unfinished, bytes.size(), 0};
}

// Decodes by the rules of well-formed UTF-8 (the Unicode standard's table 3-7), rejecting at the
// first byte that cannot continue a well-formed sequence.
fed reference(const std::vector<uint8_t>& bytes) {
    // Needs at least one byte; unlike feed(), it has no answer for empty input.
    const uint8_t lead = bytes[0];
    if (lead < 0x80) {
        return {outcome::complete, 1, lead};
    }
    size_t length;
    // The usual continuation range. Some three- and four-byte leads narrow it, and then for the
    // second byte alone.
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    uint32_t value;
    // C0 and C1 are left out because their five payload bits could only give values below 0x80,
    // which fit in one byte. They fall to the last branch and are rejected after one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        // After E0 a second byte of 9F would give at most 0x7FF, which fits in two bytes. A0 is
        // the first that needs three: 0x20 << 6 = 0x800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        // ED 9F BF is U+D7FF; a second byte of A0 would start the surrogates at U+D800.
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        // F0 8F BF BF would be 0xFFFF, which fits in three bytes; F0 90 80 80 is 0x10 << 12 =
        // 0x10000.
        low = lead == 0xF0 ? 0x90 : 0x80;
        // F4 8F BF BF is 0x10FFFF, the last code point; F4 90 would begin at 0x110000.
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {outcome::rejected, 1, 0};
    }
    for (size_t i = 1; i < length; ++i) {
        // Checked only when the next byte is needed, so a bad byte wins over a missing one: F0 80
        // is rejected at 2, not unfinished.
        if (i >= bytes.size()) {
            return {outcome::unfinished, bytes.size(), 0};
        }
        const uint8_t b = bytes[i];
        const uint8_t lo = i == 1 ? low : 0x80;
        const uint8_t hi = i == 1 ? high : 0xBF;
        if (b < lo || b > hi) {
            return {outcome::rejected, i + 1, 0};
        }
        // Appends six payload bits. For DF BF, (0x1F << 6) | 0x3F = 0x7FF.
        value = (value << 6) | (b & 0x3F);
    }
    return {outcome::complete, length, value};
}

std::string byte_list_hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    // Exactly two hex digits, a space and the terminating zero.
    char digits[4];
    for (uint8_t b : bytes) {
        snprintf(digits, sizeof digits, "%02X ", b);
        text += digits;
    }
    return text;
}

// A failed ASSERT here returns from this helper only; the sweeps that call it carry on with their
// next sequence. The bytes must not be empty, because reference() reads the first one.
void expect_same_as_reference(const std::vector<uint8_t>& bytes) {
    const fed got = feed(bytes);
    const fed want = reference(bytes);
    ASSERT_EQ(static_cast<int>(got.result), static_cast<int>(want.result)) << byte_list_hex(bytes);
    ASSERT_EQ(got.bytes_used, want.bytes_used) << byte_list_hex(bytes);
    if (want.result == outcome::complete) {
        ASSERT_EQ(got.code_point, want.code_point) << byte_list_hex(bytes);
    }
}

TEST(utf8_decode_step, each_class_of_sequence_ends_in_the_expected_state) {
    struct case_ {
        const char* what;
        std::vector<uint8_t> bytes;
        outcome result;
        size_t bytes_used;
        uint32_t code_point;
    };
    const case_ cases[] = {
        {"ASCII", {0x41}, outcome::complete, 1, 0x41},
        {"largest one-byte", {0x7F}, outcome::complete, 1, 0x7F},
        {"smallest two-byte", {0xC2, 0x80}, outcome::complete, 2, 0x80},
        {"largest two-byte", {0xDF, 0xBF}, outcome::complete, 2, 0x7FF},
        {"smallest three-byte", {0xE0, 0xA0, 0x80}, outcome::complete, 3, 0x800},
        {"last before the surrogates", {0xED, 0x9F, 0xBF}, outcome::complete, 3, 0xD7FF},
        {"first after the surrogates", {0xEE, 0x80, 0x80}, outcome::complete, 3, 0xE000},
        {"largest three-byte", {0xEF, 0xBF, 0xBF}, outcome::complete, 3, 0xFFFF},
        {"smallest four-byte", {0xF0, 0x90, 0x80, 0x80}, outcome::complete, 4, 0x10000},
        {"largest code point", {0xF4, 0x8F, 0xBF, 0xBF}, outcome::complete, 4, 0x10FFFF},
        {"overlong two-byte C0", {0xC0, 0x80}, outcome::rejected, 1, 0},
        {"overlong two-byte C1", {0xC1, 0xBF}, outcome::rejected, 1, 0},
        {"overlong three-byte", {0xE0, 0x80, 0x80}, outcome::rejected, 2, 0},
        {"overlong three-byte, largest", {0xE0, 0x9F, 0xBF}, outcome::rejected, 2, 0},
        {"overlong four-byte", {0xF0, 0x80, 0x80, 0x80}, outcome::rejected, 2, 0},
        {"overlong four-byte, largest", {0xF0, 0x8F, 0xBF, 0xBF}, outcome::rejected, 2, 0},
        {"high surrogate", {0xED, 0xA0, 0x80}, outcome::rejected, 2, 0},
        {"low surrogate", {0xED, 0xBF, 0xBF}, outcome::rejected, 2, 0},
        {"U+110000", {0xF4, 0x90, 0x80, 0x80}, outcome::rejected, 2, 0},
        {"lead F5", {0xF5, 0x80, 0x80, 0x80}, outcome::rejected, 1, 0},
        {"lead F8 (five-byte form)", {0xF8, 0x88, 0x80, 0x80, 0x80}, outcome::rejected, 1, 0},
        {"lead FF", {0xFF}, outcome::rejected, 1, 0},
        {"stray continuation 80", {0x80}, outcome::rejected, 1, 0},
        {"stray continuation BF", {0xBF}, outcome::rejected, 1, 0},
        {"ASCII where a continuation belongs", {0xC3, 0x28}, outcome::rejected, 2, 0},
        {"new lead where a continuation belongs", {0xE2, 0x82, 0xE2}, outcome::rejected, 3, 0},
        {"truncated two-byte", {0xC3}, outcome::unfinished, 1, 0},
        {"truncated three-byte", {0xE2, 0x82}, outcome::unfinished, 2, 0},
        {"truncated four-byte", {0xF0, 0x9F, 0x98}, outcome::unfinished, 3, 0},
    };
    for (const case_& c : cases) {
        const fed got = feed(c.bytes);
        EXPECT_EQ(static_cast<int>(got.result), static_cast<int>(c.result)) << c.what;
        EXPECT_EQ(got.bytes_used, c.bytes_used) << c.what;
        if (c.result == outcome::complete) {
            EXPECT_EQ(got.code_point, c.code_point) << c.what;
        }
    }
}

TEST(utf8_decode_step, the_reject_state_stays_until_reset) {
    uint32_t state = utf8_accept;
    uint32_t code_point = 0;
    utf8_decode_step(state, code_point, 0xC0);
    ASSERT_EQ(state, utf8_reject);
    for (int b = 0; b < 256; ++b) {
        // A fresh copy for each byte, so each of the 256 is tried from the reject state itself and
        // not from what the byte before left.
        uint32_t s = state;
        EXPECT_EQ(utf8_decode_step(s, code_point, static_cast<uint8_t>(b)), utf8_reject) << b;
    }
}

TEST(utf8_decode_step, agrees_with_the_reference_on_every_sequence_of_up_to_three_bytes) {
    std::vector<uint8_t> bytes(1);
    for (int a = 0; a < 256; ++a) {
        bytes = {static_cast<uint8_t>(a)};
        expect_same_as_reference(bytes);
        for (int b = 0; b < 256; ++b) {
            bytes = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            expect_same_as_reference(bytes);
            // Only an open pair such as E2 82 gets the third loop; C2 80 is already complete and
            // E2 28 already rejected.
            if (reference(bytes).result != outcome::unfinished) {
                continue; // a third byte is never looked at
            }
            for (int c = 0; c < 256; ++c) {
                bytes = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)};
                expect_same_as_reference(bytes);
            }
        }
    }
}

TEST(utf8_decode_step, agrees_with_the_reference_on_four_byte_sequences) {
    // Every lead and second byte; the last two bytes from each edge of the continuation range.
    const uint8_t edges[] = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    // Starts at F0 but runs to FF, so the leads F5 to FF, which must fail on their first byte, are
    // covered too. With ten edge values in each of the last two places this makes 16 * 256 * 100 =
    // 409,600 sequences.
    for (int a = 0xF0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            for (uint8_t c : edges) {
                for (uint8_t d : edges) {
                    expect_same_as_reference({static_cast<uint8_t>(a), static_cast<uint8_t>(b), c, d});
                }
            }
        }
    }
}

TEST(utf8_decode_step, every_valid_code_point_survives_encoding_and_decoding) {
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates have no well-formed UTF-8, so there is nothing to bring back.
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue;
        }
        char bytes[4];
        bool invalid = false;
        const size_t n = utf8_encode(c, bytes, invalid);
        ASSERT_FALSE(invalid) << c;
        uint32_t state = utf8_accept;
        uint32_t code_point = 0;
        for (size_t i = 0; i < n; ++i) {
            utf8_decode_step(state, code_point, static_cast<uint8_t>(bytes[i]));
            // Before the last byte the automaton must be in neither end state; an early accept
            // would split one character in two.
            if (i + 1 < n && (state == utf8_accept || state == utf8_reject)) {
                FAIL() << "U+" << std::hex << c << " ended after " << i + 1 << " bytes";
            }
        }
        // Also catches a sequence still unfinished after its last byte, since any state but
        // utf8_accept fails.
        if (state != utf8_accept || code_point != c) {
            FAIL() << "U+" << std::hex << c << " decoded to " << code_point << " in state " << state;
        }
    }
}

} // namespace
