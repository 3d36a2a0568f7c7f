// MD5 and SHA-256 against published vectors and against md5sum/sha256sum on random data.
#include "core/codec/md5.h"
#include "core/codec/sha256.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// 32 digits and the terminating zero that lets the array be returned as a string. md5_hex takes a
// signed 32-bit length, hence the cast.
std::string md5_of(const std::string& s) {
    char hex[33];
    md5_hex(s.data(), static_cast<std::int32_t>(s.size()), hex);
    return hex;
}

std::string sha256_of(const std::string& s) {
    char hex[65];
    sha256_hex(s.data(), s.size(), hex);
    return hex;
}

TEST(md5, matches_the_rfc_1321_test_suite) {
    struct row {
        const char* text;
        const char* digest;
    };
    const row rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const row& r : rows)
        EXPECT_EQ(md5_of(r.text), r.digest) << '"' << r.text << '"';
}

// The raw bytes come in the same order as the hexadecimal text: the digest of "abc" starts with 90
// and ends with 72. A length of -5 counts as 0, which gives the digest of the empty string.
TEST(md5, raw_digest_is_the_state_little_endian_and_negative_length_is_empty) {
    std::uint8_t digest[16];
    md5_digest("abc", 3, digest);
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);
    char hex[33];
    md5_hex("abc", -5, hex);
    EXPECT_STREQ(hex, "d41d8cd98f00b204e9800998ecf8427e");
}

// Padding adds one byte and an eight-byte length to the message. The row of 56 letters therefore
// needs 65 bytes and runs into a second 64-byte block, and the million letters check that state is
// carried over many blocks. The long row is a single message, as adjacent literals are joined.
TEST(sha256, matches_the_published_vectors) {
    struct row {
        std::string text;
        const char* digest;
    };
    const row rows[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const row& r : rows)
        EXPECT_EQ(sha256_of(r.text), r.digest) << "length " << r.text.size();
}

// Lengths around the block and padding boundaries (55/56 decide whether a second final block is
// needed) and a few larger ones.
TEST(digests, agree_with_md5sum_and_sha256sum_on_random_data) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    test_support::temp_dir dir;
    // 55 + 1 + 8 fills one 64-byte block exactly, and 56 spills into a second. 119 and 120 are the
    // same pair one block later, and 63 to 65 and 127 to 129 surround the block size itself.
    const std::size_t lengths[] = {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4097, 100003};
    for (const std::size_t length : lengths) {
        std::string data(length, '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        const std::string path = dir / "data";
        // The same path is used for each length, so the new data must replace the old rather than
        // be appended to it.
        test_support::write_file(path, data);
        const auto md5 = test_support::run_command({"md5sum", path});
        const auto sha = test_support::run_command({"sha256sum", path});
        ASSERT_EQ(md5.exit_code, 0);
        ASSERT_EQ(sha.exit_code, 0);
        // The tools print the digest first and the file name after it, so only the first 32 or 64
        // characters are compared.
        EXPECT_EQ(md5_of(data), md5.out.substr(0, 32)) << "length " << length;
        EXPECT_EQ(sha256_of(data), sha.out.substr(0, 64)) << "length " << length;
    }
}

} // namespace
