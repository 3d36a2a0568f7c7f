// Conversions between UTF-8, UTF-16 and code points: encoders, the cursor-based loops with their
// statuses and stopping points, the whole-text forms, sizes and code-point range helpers.
#include "core/support/byte_strings.h"
#include "core/text/inline_buffer.h"
#include "core/text/u32_text.h"
#include "core/text/unicode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using test_support::bytes;

// Formats each byte as two upper-case hex digits and a blank. The blank after the last byte stays,
// so an expected string has to end with one too, as in "61 F0 9F 98 80 ".
std::string spaced_hex_of(substring text) {
    std::string out;
    char digits[4];
    for (const char* p = text.begin; p < text.end; ++p) {
        // The cast keeps a byte such as 0xF0 from reaching %X as a negative int where char is
        // signed. It would then print as FFFFFFF0 and be cut to fit. Two digits, the blank and the
        // terminator fill the four chars of digits exactly.
        snprintf(digits, sizeof digits, "%02X ", static_cast<uint8_t>(*p));
        out += digits;
    }
    return out;
}

// The rows sit on both sides of the length limits (0x7F/0x80, 0x7FF/0x800, 0xFFFF/0x10000) and at
// the last code point. The two kinds of invalid value differ in what is written: a surrogate still
// gets its own three bytes (0xD800 gives ED A0 80), while a value above 0x10FFFF is replaced by
// the bytes of U+FFFD. Both raise the flag.
TEST(utf8_encode, writes_each_length_and_flags_what_is_not_a_code_point) {
    struct case_ {
        uint32_t code_point;
        std::string expected;
        bool invalid;
    };
    const case_ cases[] = {
        {0x41, "A", false},
        {0x7F, bytes({0x7F}), false},
        {0x80, bytes({0xC2, 0x80}), false},
        {0x7FF, bytes({0xDF, 0xBF}), false},
        {0x800, bytes({0xE0, 0xA0, 0x80}), false},
        {0xFFFF, bytes({0xEF, 0xBF, 0xBF}), false},
        {0x10000, bytes({0xF0, 0x90, 0x80, 0x80}), false},
        {0x10FFFF, bytes({0xF4, 0x8F, 0xBF, 0xBF}), false},
        {0xD800, bytes({0xED, 0xA0, 0x80}), true},
        {0xDFFF, bytes({0xED, 0xBF, 0xBF}), true},
        {0x110000, bytes({0xEF, 0xBF, 0xBD}), true},
        {0x80000000u, bytes({0xEF, 0xBF, 0xBD}), true},
    };
    for (const case_& c : cases) {
        char out[4];
        // Set anew for each row, because the encoder leaves a flag that is already true as it is.
        bool invalid = false;
        const size_t n = utf8_encode(c.code_point, out, invalid);
        EXPECT_EQ(std::string(out, n), c.expected) << std::hex << c.code_point;
        EXPECT_EQ(invalid, c.invalid) << std::hex << c.code_point;

        // Filled with ones so that the terminator compared below must come from the call itself.
        // Five chars hold the longest form, four bytes, plus the terminator. For an invalid value
        // the call returns false and leaves an empty string, not the replacement bytes.
        char terminated[5] = {1, 1, 1, 1, 1};
        EXPECT_EQ(utf8_encode_terminated(c.code_point, terminated), !c.invalid);
        EXPECT_EQ(std::string(terminated), c.invalid ? "" : c.expected);
        // The checked form reports an invalid value through a length of 0, where utf8_encode
        // returns the length of the substitute. Reusing out is fine here because its earlier
        // content has already been compared.
        EXPECT_EQ(utf8_encode_checked(c.code_point, out), c.invalid ? 0 : c.expected.size());
    }
}

TEST(utf8_encode, never_clears_the_invalid_flag) {
    char out[4];
    // Starting from true shows that a valid code point leaves the flag alone, so one flag can
    // gather the outcome of a whole run of calls.
    bool invalid = true;
    utf8_encode('A', out, invalid);
    EXPECT_TRUE(invalid);
}

TEST(utf16, encode_and_decode_step_cover_pairs_and_misplaced_surrogates) {
    char16_t units[2];
    EXPECT_EQ(utf16_encode(0x41, units) - units, 1);
    EXPECT_EQ(units[0], 0x41);
    // 0x1F600 - 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D, and its lower ten bits,
    // 0x200, give 0xDE00. The returned pointer is one past the last unit written, so the
    // difference is the unit count.
    EXPECT_EQ(utf16_encode(0x1F600, units) - units, 2);
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);

    // Carries a high surrogate from one step to the next, with 0 meaning that none is waiting. The
    // steps below share it, so their order matters. They return 0 for a finished code point, 1
    // when a low surrogate is still needed and 12 for a unit that doesn't fit.
    uint32_t pending = 0;
    uint32_t code_point = 0;
    EXPECT_EQ(utf16_decode_step(pending, 0xDE00, code_point), 12u) << "a lone low surrogate";
    EXPECT_EQ(utf16_decode_step(pending, 0xD83D, code_point), 1u);
    EXPECT_EQ(utf16_decode_step(pending, 0x41, code_point), 12u);
    EXPECT_EQ(pending, 0xD83Du) << "the high surrogate stays after a misplaced unit";
    // The high surrogate from two steps earlier is still pending, so this low one completes
    // U+1F600 although 0x41 was rejected in between. Finishing the pair clears pending.
    EXPECT_EQ(utf16_decode_step(pending, 0xDE00, code_point), 0u);
    EXPECT_EQ(code_point, 0x1F600u);
    EXPECT_EQ(pending, 0u);
}

// One row for the UTF-8 loop. output_slots limits the room in code points, not bytes, and written
// is what must stand before the output cursor when the loop returns, also after a failure.
struct utf8_loop_case {
    const char* what;
    std::string input;
    size_t output_slots;
    conversion_status status;
    size_t stopped_at; // input offset where the cursor stops
    std::u32string written;
};

TEST(convert_utf8_to_utf32, stops_with_the_status_and_cursor_of_each_case) {
    // After illegal input the cursor isn't at a uniform place. For C3 41 and ED A0 80 it rests on
    // the rejected second byte, for a stray 80 or a C0 on that byte itself, and for C3 28 and E2
    // 82 28 one byte before the 28. Truncated input differs: the cursor returns to the lead byte
    // (offset 1 for 41 E2 82), so a caller can join the tail to its next block. With full output
    // it stays before the sequence that didn't fit.
    const utf8_loop_case cases[] = {
        {"empty input", "", 4, conversion_status::ok, 0, U""},
        {"ASCII and two-byte", bytes({0x41, 0xC3, 0xA9}), 4, conversion_status::ok, 3, U"A\u00E9"},
        {"ASCII byte where a continuation belongs", bytes({0xC3, 0x28}), 4, conversion_status::illegal, 0,
         U""},
        {"letter where a continuation belongs", bytes({0xC3, 0x41}), 4, conversion_status::illegal, 1, U""},
        {"low byte rejected after continuation bytes", bytes({0x41, 0xE2, 0x82, 0x28}), 4,
         conversion_status::illegal, 2, U"A"},
        {"stray continuation byte", bytes({0x41, 0x80}), 4, conversion_status::illegal, 1, U"A"},
        {"overlong form", bytes({0x41, 0xC0, 0x80}), 4, conversion_status::illegal, 1, U"A"},
        {"encoded surrogate", bytes({0xED, 0xA0, 0x80}), 4, conversion_status::illegal, 1, U""},
        {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), 4, conversion_status::illegal, 1, U""},
        {"truncated at the end", bytes({0x41, 0xE2, 0x82}), 4, conversion_status::incomplete, 1, U"A"},
        {"output full before a two-byte sequence", bytes({0x41, 0xC3, 0xA9}), 1,
         conversion_status::output_full, 1, U"A"},
        {"output full before ASCII", bytes({0xC3, 0xA9, 0x78}), 1, conversion_status::output_full, 2,
         U"\u00E9"},
        {"no output room at all", "x", 0, conversion_status::output_full, 0, U""},
    };
    for (const auto& c : cases) {
        // Both modes must give the same result for each row. Lenient therefore doesn't admit ED A0
        // 80 in this direction, unlike the conversions to UTF-8, where it lets surrogates through.
        for (bool lenient : {false, true}) {
            // The string's size is the room offered to the loop. With 0 slots the begin and end
            // pointers are equal, and even a single ASCII byte must then yield output_full.
            std::u32string out(c.output_slots, U'\0');
            const char* in = c.input.data();
            char32_t* o = out.data();
            const auto status = convert_utf8_to_utf32(in, c.input.data() + c.input.size(), o,
                                                      out.data() + out.size(), lenient);
            EXPECT_EQ(status, c.status) << c.what;
            EXPECT_EQ(static_cast<size_t>(in - c.input.data()), c.stopped_at) << c.what;
            // The output cursor marks the end of what was written. The zeros after it are left out
            // of the comparison.
            EXPECT_EQ(std::u32string(out.data(), o), c.written) << c.what;
        }
    }
}

TEST(convert_utf8_to_utf16, writes_pairs_and_needs_room_for_both_units) {
    const std::string smile = bytes({0x41, 0xF0, 0x9F, 0x98, 0x80});
    // Two units leave one free after 'A', while U+1F600 needs two. The loop must stop without
    // writing half a pair.
    std::u16string out(2, u'\0');
    const char* in = smile.data();
    char16_t* o = out.data();
    EXPECT_EQ(convert_utf8_to_utf16(in, smile.data() + smile.size(), o, out.data() + 2, false),
              conversion_status::output_full);
    EXPECT_EQ(in, smile.data() + 1) << "stopped before the four-byte sequence";
    EXPECT_EQ(o, out.data() + 1);

    // Growing the string may move its storage, so o has to be taken again before the second call.
    // The input cursor goes back to the start as well, since the first call moved it.
    out.assign(3, u'\0');
    in = smile.data();
    o = out.data();
    EXPECT_EQ(convert_utf8_to_utf16(in, smile.data() + smile.size(), o, out.data() + 3, false),
              conversion_status::ok);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(out, (std::u16string{u'A', 0xD83D, 0xDE00}));
}

// Strict mode stops at a lone surrogate, while lenient mode writes it as three bytes: 0xDC00
// becomes ED B0 80. A high surrogate at the very end is incomplete in both modes, with the cursor
// left on it, because its low half may come with the next block. Offsets count UTF-16 units.
TEST(convert_utf16_to_utf8, strict_and_lenient_surrogate_handling) {
    struct case_ {
        const char* what;
        std::u16string input;
        bool lenient;
        conversion_status status;
        size_t stopped_at;
        std::string written;
    };
    const case_ cases[] = {
        {"pair", {0xD83D, 0xDE00}, false, conversion_status::ok, 2, bytes({0xF0, 0x9F, 0x98, 0x80})},
        {"lone low, strict", {0x41, 0xDC00}, false, conversion_status::illegal, 1, "A"},
        {"lone low, lenient", {0xDC00}, true, conversion_status::ok, 1, bytes({0xED, 0xB0, 0x80})},
        {"high then letter, strict", {0xD800, 0x41}, false, conversion_status::illegal, 0, ""},
        {"high then letter, lenient",
         {0xD800, 0x41},
         true,
         conversion_status::ok,
         2,
         bytes({0xED, 0xA0, 0x80, 0x41})},
        {"final high surrogate", {0x41, 0xD800}, false, conversion_status::incomplete, 1, "A"},
        {"final high surrogate, lenient", {0xD800}, true, conversion_status::incomplete, 0, ""},
    };
    for (const case_& c : cases) {
        std::string out(16, '\0');
        const char16_t* in = c.input.data();
        char* o = out.data();
        EXPECT_EQ(
            convert_utf16_to_utf8(in, c.input.data() + c.input.size(), o, out.data() + out.size(), c.lenient),
            c.status)
            << c.what;
        EXPECT_EQ(static_cast<size_t>(in - c.input.data()), c.stopped_at) << c.what;
        EXPECT_EQ(std::string(out.data(), o), c.written) << c.what;
    }
}

TEST(convert_utf16_to_utf8, output_full_leaves_both_cursors_before_the_code_point) {
    // 'A' takes one of the three bytes and U+20AC needs three, so two free bytes aren't enough.
    // Neither cursor may move past the code point that didn't fit.
    const std::u16string input = {0x41, 0x20AC};
    char out[3];
    const char16_t* in = input.data();
    char* o = out;
    EXPECT_EQ(convert_utf16_to_utf8(in, input.data() + 2, o, out + 3, false), conversion_status::output_full);
    EXPECT_EQ(in, input.data() + 1);
    EXPECT_EQ(o, out + 1);
}

TEST(convert_utf32_to_utf8, surrogates_values_above_the_maximum_and_full_output) {
    // Run twice. Strict mode stops on the surrogate, at offset 1, and lenient mode writes it as ED
    // A0 80 and reaches the 0x42 behind it.
    const std::u32string surrogate = {0x41, 0xD800, 0x42};
    std::string out(16, '\0');
    const char32_t* in = surrogate.data();
    char* o = out.data();
    EXPECT_EQ(convert_utf32_to_utf8(in, surrogate.data() + 3, o, out.data() + out.size(), false),
              conversion_status::illegal);
    EXPECT_EQ(in, surrogate.data() + 1);

    in = surrogate.data();
    o = out.data();
    EXPECT_EQ(convert_utf32_to_utf8(in, surrogate.data() + 3, o, out.data() + out.size(), true),
              conversion_status::ok);
    EXPECT_EQ(std::string(out.data(), o), bytes({0x41, 0xED, 0xA0, 0x80, 0x42}));

    // Lenient mode doesn't accept a value above 0x10FFFF, but it doesn't stop there either. U+FFFD
    // is written, the loop runs to the end and the status is still illegal, so an illegal status
    // alone doesn't say where the cursor is.
    const std::u32string too_large = {0x110000, 0x43};
    in = too_large.data();
    o = out.data();
    EXPECT_EQ(convert_utf32_to_utf8(in, too_large.data() + 2, o, out.data() + out.size(), true),
              conversion_status::illegal);
    EXPECT_EQ(in, too_large.data() + 2) << "the loop goes on after writing U+FFFD";
    EXPECT_EQ(std::string(out.data(), o), bytes({0xEF, 0xBF, 0xBD, 0x43}));

    // The limit of four bytes is passed in the call, although out is larger. After 'A' three are
    // left, one fewer than U+1F600 needs.
    const std::u32string two = {0x41, 0x1F600};
    in = two.data();
    o = out.data();
    EXPECT_EQ(convert_utf32_to_utf8(in, two.data() + 2, o, out.data() + 4, false),
              conversion_status::output_full);
    EXPECT_EQ(in, two.data() + 1);
    EXPECT_EQ(o, out.data() + 1);
}

// The forms treat bad input differently, and these cases pin that down. Malformed text gives an
// empty or null result without the good part before it. An unfinished sequence at the end is
// merely dropped by utf8_to_utf32, utf8_to_utf32_buffer and utf8_to_utf16_range, but makes
// utf8_length, utf8_to_utf16 and utf8_to_utf16_buffer fail.
TEST(whole_text, malformed_and_unfinished_input_per_form) {
    // Shared by many of the calls below. Each result is compared before the buffer goes to another
    // call, an order to keep when adding cases.
    inline_buffer buffer;
    // Counts code points, not bytes: C3 A9 41 is two. Since 0 is the answer for malformed,
    // unfinished and empty text alike, it can't tell them apart.
    EXPECT_EQ(utf8_length(bytes({0xC3, 0xA9, 0x41})), 2u);
    EXPECT_EQ(utf8_length(bytes({0xC3})), 0u);
    EXPECT_EQ(utf8_length(bytes({0xC0, 0x80})), 0u);
    EXPECT_EQ(utf8_length(""), 0u);

    EXPECT_EQ(utf8_to_utf32(bytes({0x41, 0xC3, 0xA9})), U"A\u00E9");
    EXPECT_EQ(utf8_to_utf32(bytes({0x41, 0xC3})), U"A") << "an unfinished sequence at the end is dropped";
    EXPECT_EQ(utf8_to_utf32(bytes({0x41, 0xC3, 0x28})), U"");
    EXPECT_EQ(utf8_to_utf32(bytes({0xC3})), U"");

    // Unlike the string form, this one separates the two outcomes: a non-null range holding "A"
    // for the unfinished tail, and a null range for 0xFF, which no UTF-8 sequence contains.
    const u32_range decoded = utf8_to_utf32_buffer(bytes({0x41, 0xC3}), buffer);
    ASSERT_FALSE(decoded.is_null());
    EXPECT_EQ(std::u32string(decoded.begin, decoded.end), U"A");
    EXPECT_TRUE(utf8_to_utf32_buffer(bytes({0x41, 0xFF}), buffer).is_null());

    char32_t slots[8];
    const u32_range into = utf8_decode_into(bytes({0xE2, 0x82, 0xAC, 0x21}), slots);
    EXPECT_EQ(std::u32string(into.begin, into.end), U"\u20AC!");
    EXPECT_TRUE(utf8_decode_into(bytes({0xED, 0xA0, 0x80}), slots).is_null());

    EXPECT_EQ(utf8_to_utf16(bytes({0xC3})), u"") << "the strict loop fails on an unfinished sequence";
    EXPECT_EQ(utf8_to_utf16(bytes({0x41, 0xF0, 0x9F, 0x98, 0x80})), (std::u16string{0x41, 0xD83D, 0xDE00}));

    // The result is a count of UTF-16 units, while the buffer hands out its storage as bytes,
    // hence the cast before comparing.
    EXPECT_EQ(utf8_to_utf16_buffer("abc", 3, buffer), 3u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), 3), u"abc");
    const std::string bad = bytes({0x61, 0xC3});
    EXPECT_EQ(utf8_to_utf16_buffer(bad.data(), bad.size(), buffer), 0u);

    // The same bytes that made utf8_to_utf16_buffer return 0 keep their "a" here. Malformed bytes
    // give a null range and leave the buffer empty.
    const u16_range range = utf8_to_utf16_range(bytes({0x61, 0xC3}), buffer);
    EXPECT_EQ(std::u16string(range.begin, range.end), u"a");
    EXPECT_TRUE(utf8_to_utf16_range(bytes({0x61, 0xC0, 0x80}), buffer).is_null());
    EXPECT_EQ(buffer.size(), 0u);

    // Four units fit an array of four, so no slot is set aside for a terminator. The failing call
    // after that must overwrite the first slot, which then holds 'a', with 0.
    char16_t fixed[4] = {1, 1, 1, 1};
    EXPECT_EQ(utf8_to_utf16_fixed("abcd", 4, fixed, 4), 4u);
    EXPECT_EQ(utf8_to_utf16_fixed("abcde", 5, fixed, 4), 0u) << "the array is too small";
    EXPECT_EQ(fixed[0], 0);

    const char16_t lone[] = {0x61, 0xDC00};
    EXPECT_EQ(utf16_to_utf8(lone, 2), "");
    EXPECT_TRUE(utf16_to_utf8_buffer(lone, 2, buffer).empty());
    const char16_t pair[] = {0x61, 0xD83D, 0xDE00};
    EXPECT_EQ(spaced_hex_of(utf16_to_utf8(pair, 3)), "61 F0 9F 98 80 ");

    EXPECT_EQ(utf32_to_utf8(std::u32string(U"a\u00E9")), bytes({0x61, 0xC3, 0xA9}));
    EXPECT_EQ(utf32_to_utf8(std::u32string({0x61, 0xD800})), "");
    // The whole-text form gives up on 0x110000, whereas the loop beneath a lenient call writes
    // U+FFFD and goes on.
    EXPECT_TRUE(utf32_to_utf8_buffer(std::u32string({0x61, 0x110000}), buffer).empty());
    EXPECT_EQ(utf32_to_utf8_buffer(std::u32string(U"\u20AC"), buffer).to_string(), bytes({0xE2, 0x82, 0xAC}));

    const u16_range units = utf32_to_utf16_buffer(std::u32string({0x41, 0x1F600}), buffer);
    EXPECT_EQ(std::u16string(units.begin, units.end), (std::u16string{0x41, 0xD83D, 0xDE00}));
}

TEST(whole_text, long_texts_leave_the_inline_storage) {
    std::string text;
    for (int i = 0; i < 400; ++i) {
        // One, two, three and four UTF-8 bytes, ten per round. 400 rounds make 4000 bytes, 1600
        // code points and 2000 UTF-16 units.
        text += "a\u00E9\u20AC\U0001F600";
    }
    inline_buffer buffer;
    const u32_range decoded = utf8_to_utf32_buffer(text, buffer);
    ASSERT_EQ(decoded.size(), 1600u);
    // A second buffer, because decoded is still being read while this one is filled.
    inline_buffer back;
    EXPECT_EQ(utf32_to_utf8_buffer(decoded, back).to_string(), text);
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
}

TEST(whole_text, random_valid_text_round_trips_through_every_form) {
    // A new seed for each run widens the coverage over time. The trace prints it with a failure,
    // and putting that number in its place repeats the run.
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> any(0, 0x10FFFF);
    std::uniform_int_distribution<uint32_t> plane(0, 3);
    for (int round = 0; round < 200; ++round) {
        std::u32string code_points;
        for (int i = 0; i < 50; ++i) {
            uint32_t c = any(random);
            // Favour the shorter forms so every length occurs often.
            const uint32_t limits[] = {0x80, 0x800, 0x10000, 0x110000};
            // A limit picked at random folds c into one of the four length ranges. With 0x110000
            // the value stays as drawn, and 0 is a possible result, which the strings carry like
            // any other code point.
            c %= limits[plane(random)];
            // Strict conversion would return an empty string for a surrogate, so these are moved
            // down into valid code points: 0xD800 becomes 0xD000 and 0xDFFF becomes 0xD7FF.
            if (c >= 0xD800 && c <= 0xDFFF) {
                c -= 0x800;
            }
            code_points.push_back(c);
        }
        const std::string utf8 = utf32_to_utf8(code_points);
        // Fifty code points can't encode to nothing, so an empty string here means the conversion
        // failed.
        ASSERT_FALSE(utf8.empty());
        ASSERT_EQ(utf8_to_utf32(utf8), code_points);
        ASSERT_EQ(utf8_length(utf8), code_points.size());
        ASSERT_EQ(utf16_to_utf8(utf8_to_utf16(utf8)), utf8);
        const utf_sizes sizes = utf_sizes_of_utf32(code_points);
        EXPECT_EQ(sizes.utf8_bytes, utf8.size());
        EXPECT_EQ(sizes.utf16_units, utf8_to_utf16(utf8).size());
        EXPECT_EQ(utf8_size_of_utf32(code_points), utf8.size());
    }
}

TEST(u32_text, searches_comparisons_and_trims) {
    const std::u32string text = U"abcabc";
    // A view into text: the searches return pointers that are compared with text.data(), so text
    // has to outlive them.
    const u32_range range(text);
    EXPECT_EQ(u32_find(range, U'c'), text.data() + 2);
    EXPECT_EQ(u32_find(range, U'z'), nullptr);
    EXPECT_EQ(u32_find_sequence(range, std::u32string(U"ca")), text.data() + 2);
    // An empty sequence is found at the very start instead of giving nullptr.
    EXPECT_EQ(u32_find_sequence(range, std::u32string(U"")), text.data());
    EXPECT_EQ(u32_find_sequence(range, std::u32string(U"abcabca")), nullptr);
    // 'c' occurs at offsets 2 and 5 but is never followed by another. The second one is the last
    // element, so the search mustn't read past it.
    EXPECT_EQ(u32_find_sequence(range, std::u32string(U"cc")), nullptr);
    EXPECT_TRUE(u32_starts_with(range, std::u32string(U"abc")));
    EXPECT_FALSE(u32_starts_with(std::u32string(U"ab"), std::u32string(U"abc")));
    EXPECT_TRUE(u32_ends_with(range, std::u32string(U"cabc")));
    EXPECT_FALSE(u32_ends_with(range, std::u32string(U"b")));
    EXPECT_TRUE(u32_range_equal(range, std::u32string(U"abcabc")));
    EXPECT_FALSE(u32_range_equal(range, std::u32string(U"abcab")));

    // Behaves as a strict "less than": true when the left text orders first, false for equal
    // texts, as the self-comparison below shows.
    EXPECT_TRUE(u32_compare(std::u32string(U"ab"), std::u32string(U"abc"))) << "a proper prefix orders first";
    EXPECT_FALSE(u32_compare(std::u32string(U"abc"), std::u32string(U"ab")));
    EXPECT_FALSE(u32_compare(range, range));
    EXPECT_TRUE(u32_compare(std::u32string({0x7FFFFFFF}), std::u32string({0x80000000})))
        << "elements compare unsigned";

    // Kept in a named variable because the trimmed range points into it. The final 0 goes although
    // the set names just the space, while 0x120 would be lost if elements were compared by their
    // low byte 0x20.
    const std::u32string spaced = {U' ', 0x120, U' ', 0};
    const u32_range trimmed = u32_trim(spaced, " ");
    EXPECT_EQ(std::u32string(trimmed.begin, trimmed.end), std::u32string({0x120}))
        << "U+0120 shares its low byte with the space but is kept; code point 0 always trims";
    const std::u32string left = U"  x ";
    // Trimming on the left moves begin and copies nothing, so begin can be paired with the end of
    // left itself.
    EXPECT_EQ(std::u32string(u32_trim_left(left, " ").begin, left.data() + 4), U"x ");
    const u32_range right = u32_trim_right(left, " ");
    EXPECT_EQ(std::u32string(right.begin, right.end), U"  x");
}

} // namespace
