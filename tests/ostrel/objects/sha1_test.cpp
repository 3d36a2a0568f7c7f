// SHA-1 against the standard's test vectors, fed whole and in pieces that cut the 64-byte blocks
// anywhere; the processor's SHA instructions against the portable rounds on the same blocks.
#include "ostrel/objects/sha1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace ostrel;

namespace {

std::string hex_of(const uint8_t digest[20]) {
    std::string out;
    char pair[3];
    for (int i = 0; i < 20; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        out += pair;
    }
    return out;
}

// The digest of `text` fed in pieces of `piece` bytes (all at once when 0).
std::string digest_of(const std::string& text, size_t piece = 0) {
    sha1_hasher hasher;
    if (piece == 0) {
        hasher.update(text.data(), text.size());
    } else {
        for (size_t at = 0; at < text.size(); at += piece)
            hasher.update(text.data() + at, std::min(piece, text.size() - at));
    }
    uint8_t digest[20];
    hasher.finish(digest);
    return hex_of(digest);
}

} // namespace

TEST(sha1, standard_vectors_whole_and_in_pieces) {
    const struct {
        std::string text;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the block its padding starts in.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pq"
         "rstnopqrstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& c : cases) {
        for (size_t piece :
             {size_t(0), size_t(1), size_t(7), size_t(63), size_t(64), size_t(65), size_t(1000)})
            EXPECT_EQ(digest_of(c.text, piece), c.digest) << c.text.size() << " bytes in pieces of " << piece;
    }
}

TEST(sha1, processor_instructions_agree_with_the_portable_rounds) {
    uint32_t probe[5] = {};
    const uint8_t block[64] = {};
    if (!sha1_detail::compress_with_instructions(probe, block, 1))
        GTEST_SKIP() << "this processor has no SHA instructions";
    std::mt19937 random(42);
    std::vector<uint8_t> bytes(64 * 300);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    for (size_t blocks : {1u, 2u, 3u, 17u, 300u}) {
        uint32_t portable[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
        uint32_t instructions[5];
        std::copy(portable, portable + 5, instructions);
        sha1_detail::compress_portable(portable, bytes.data(), blocks);
        ASSERT_TRUE(sha1_detail::compress_with_instructions(instructions, bytes.data(), blocks));
        EXPECT_EQ(std::vector<uint32_t>(portable, portable + 5),
                  std::vector<uint32_t>(instructions, instructions + 5))
            << blocks << " blocks";
    }
}
