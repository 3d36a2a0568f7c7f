// Object ids and their hexadecimal forms.
#include "ostrel/objects/object_id.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

using namespace ostrel;

namespace {

// Text that is not exactly 40 hexadecimal digits yields the zero id, so the tests check for
// refusal with object_id_is_zero.
object_id from(const std::string& text) {
    return object_id_from_hex(text.data(), text.data() + text.size());
}
object_id prefix(const std::string& text) {
    return object_id_from_hex_prefix(text.data(), text.data() + text.size());
}

} // namespace

TEST(object_id, parses_and_prints_full_ids) {
    const std::string lower = "0a00ff10e69de29bb2d1d6434b8b29ae775ad8c2";
    const object_id id = from(lower);
    EXPECT_EQ(to_hex(id), lower);
    EXPECT_EQ(from("0A00FF10E69DE29BB2D1D6434B8B29AE775AD8C2"), id);
    // The short form is the first 8 digits, the first four bytes of the id.
    EXPECT_EQ(to_short_hex(id), "0a00ff10");
    std::ostringstream out;
    write_hex(out, id);
    EXPECT_EQ(out.str(), lower);
    EXPECT_FALSE(object_id_is_zero(id));
    EXPECT_TRUE(object_id_is_zero(object_id{}));

    for (const std::string& bad :
         {lower.substr(0, 39), lower + "0", lower.substr(0, 39) + "g", std::string()})
        EXPECT_TRUE(object_id_is_zero(from(bad))) << bad;
    // Bytes beside the digit ranges, and one with the high bit, anywhere in the text.
    for (const char c : {'/', ':', '@', 'G', '`', 'g', ' ', '\xff'})
        for (const size_t at : {size_t(0), size_t(1), size_t(20), size_t(39)}) {
            std::string bad = lower;
            bad[at] = c;
            EXPECT_TRUE(object_id_is_zero(from(bad))) << bad;
        }
}

TEST(object_id, parses_prefixes_and_tests_them) {
    // Three digits fill one and a half bytes: "ab" becomes 0xab, and the lone "c" goes to the high
    // half of the next byte, 0xc0.
    const object_id abc = prefix("abc");
    EXPECT_EQ(abc.bytes[0], 0xab);
    EXPECT_EQ(abc.bytes[1], 0xc0);
    for (size_t i = 2; i < 20; ++i)
        EXPECT_EQ(abc.bytes[i], 0);
    // The last argument counts digits, not bytes. With 3, second bytes 0xcd and 0xcf both match
    // 0xc0 because their low halves are ignored, while "abd" differs in its third digit.
    EXPECT_TRUE(object_id_has_prefix(from("abcd000000000000000000000000000000000000"), abc, 3));
    EXPECT_TRUE(object_id_has_prefix(from("abcf000000000000000000000000000000000000"), abc, 3));
    EXPECT_FALSE(object_id_has_prefix(from("abd0000000000000000000000000000000000000"), abc, 3));
    EXPECT_TRUE(object_id_has_prefix(from("1234000000000000000000000000000000000000"), abc, 0));
    EXPECT_TRUE(object_id_is_zero(prefix(std::string(41, 'a'))));
    EXPECT_TRUE(object_id_is_zero(prefix("abx")));
    EXPECT_TRUE(object_id_is_zero(prefix("")));
    // An id has 40 digits, so a length of 41 is refused even when an id is compared with itself.
    EXPECT_FALSE(object_id_has_prefix(abc, abc, 41));
}

TEST(object_id, orders_as_unsigned_bytes) {
    // As signed chars 0x80 would be -128 and sort before 0x7f, so this pair fails if the
    // comparison is ever made on signed bytes.
    const object_id low = from("7f00000000000000000000000000000000000000");
    const object_id high = from("8000000000000000000000000000000000000000");
    EXPECT_LT(low, high);
}
