// The index checksum's SHA-1 against the engine's blob hashing (libtomcrypt's code, checked
// against git elsewhere): every length of the last block's tail, and one large buffer.
#include "ostrel/index/index_checksum.h"

#include "ostrel/objects/object_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

using namespace ostrel;

namespace {

std::string hex(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

std::string digest_hex(const std::string& bytes) {
    uint8_t out[object_id_size];
    sha1_of_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
    return hex(out, sizeof out);
}

std::string pseudo_random_bytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

} // namespace

TEST(index_checksum, known_digests) {
    EXPECT_EQ(digest_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(digest_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(digest_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
}

TEST(index_checksum, agrees_with_the_blob_hash_at_every_tail_length) {
    // With its "blob N" header the hashed length runs through every remainder modulo the block
    // size, on both sides of the 56 bytes that leave room for the length; then a large buffer.
    const size_t large = (size_t(1) << 20) + 13;
    for (size_t size = 0; size < large + 3; size = size == 150 ? large : size + 1) {
        const std::string data = pseudo_random_bytes(size, static_cast<uint32_t>(size));
        const std::string whole = "blob " + std::to_string(size) + std::string(1, '\0') + data;
        const object_id expected = hash_blob(data.data(), data.size());
        ASSERT_EQ(digest_hex(whole), hex(expected.bytes.data(), object_id_size)) << "size " << size;
    }
}
