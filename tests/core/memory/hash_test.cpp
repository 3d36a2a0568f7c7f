// Hash values against reference values computed independently from the published algorithms.
#include "core/memory/hash.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Pins the hash functions to fixed results and then checks the properties that fixed results alone
// would not show. The table of cases runs the same inputs through the seeded functions and the
// wrappers that take only a string. Later tests cover the whole-word form, case folding and the
// mixing of two hashes. The helper here builds inputs whose bytes all differ up to 256, starting
// with a zero byte.
std::string bytes_0_to(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(static_cast<char>(i));
    return s;
}

struct hash_case {
    // Held as std::string because the generated inputs begin with a zero byte, which would end a C
    // string at length 0.
    std::string input;
    uint64_t mx3_seed7, mx3_seed0;
    uint32_t murmur_seed7, murmur_seed0;
};

TEST(hash, reference_values) {
    const hash_case cases[] = {
        {"", 0x3be9e0e7a3524989, 0x16b09002fa7bd97a, 0x82bc6669, 0x0},
        {"a", 0x21945ff8854c943b, 0x4e15f58070cba04, 0xfbeb9e30, 0x92685f5e},
        {"abc", 0xacce61773af0a4bf, 0xf5c3e3dd1a0ee9d1, 0x390bf647, 0x13577c9b},
        {"abcdefg", 0xc50524f1d31037da, 0xdd01755f7051e9fb, 0xffc85c5c, 0xf9a1cef3},
        {"abcdefgh", 0x51865d18c15be35e, 0xd121003c5ab6a5a3, 0xac1b20cf, 0x42287e6},
        {"hello, world", 0x39ac92f03202e1ce, 0xa5740c9e8e7eb52f, 0xac1b5697, 0x4b4c9d80},
        {bytes_0_to(64), 0xe2a771ed4bdab562, 0x461d690d19cc00fc, 0x8f42df52, 0x9adf9a03},
        {bytes_0_to(100), 0xd1bef1f1f1aa6be, 0x831a7a2e1bb9d40e, 0x76445710, 0x560056f8},
    };
    for (const hash_case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.input.size()));
        EXPECT_EQ(mx3_hash(c.input.data(), c.input.size(), 7), c.mx3_seed7);
        EXPECT_EQ(mx3_hash(c.input.data(), c.input.size(), 0), c.mx3_seed0);
        // Both wrappers must agree with seed 7, so a different default seed fails here.
        EXPECT_EQ(substring_hash(c.input), c.mx3_seed7);
        EXPECT_EQ(string_hash(c.input), c.mx3_seed7);
        EXPECT_EQ(murmur_hash2(c.input.data(), c.input.size(), 7), c.murmur_seed7);
        EXPECT_EQ(murmur_hash2(c.input.data(), c.input.size(), 0), c.murmur_seed0);
    }
}

TEST(hash, words_form_equals_mx3_on_whole_words_and_chains) {
    const std::string data = bytes_0_to(72);
    for (size_t n : {0, 8, 64, 72})
        EXPECT_EQ(mx3_hash_words(data.data(), n, 7), mx3_hash(data.data(), n, 7)) << n;
    std::string changed_tail = data.substr(0, 13);
    // 13 bytes are one whole word of 8 and a remainder of 5; index 12 lies in that remainder.
    changed_tail[12] = 'x';
    EXPECT_EQ(mx3_hash_words(data.data(), 13, 7), mx3_hash_words(changed_tail.data(), 13, 7))
        << "remainder bytes are ignored";
    // Chaining passes the hash of the first 16 bytes as the seed for the next 16.
    const uint64_t first = mx3_hash_words(data.data(), 16, 0x10efabd7);
    EXPECT_NE(mx3_hash_words(data.data() + 16, 16, first), mx3_hash_words(data.data() + 16, 16, 0x10efabd7));
}

TEST(hash, nocase_hash_folds_ascii_letters_only) {
    EXPECT_EQ(substring_hash_nocase("Refs/Heads/MAIN"), substring_hash_nocase("refs/heads/main"));
    // 17 letters run past two eight-byte words, so the last odd byte must be folded too.
    EXPECT_EQ(substring_hash_nocase("ABCDEFGHIJKLMNOPQ"), substring_hash_nocase("abcdefghijklmnopq"));
    // These two differ only in bit 0x20, just as 'A' and 'a' do, so setting that bit on every byte
    // would wrongly merge them.
    EXPECT_NE(substring_hash_nocase("["), substring_hash_nocase("{"));
    EXPECT_NE(substring_hash_nocase("a"), substring_hash_nocase("b"));
    EXPECT_NE(substring_hash_nocase(""), substring_hash_nocase(std::string(1, '\0')));
}

TEST(hash, combine_formula) {
    EXPECT_EQ(hash_combine(0, 0), 0x9e3779b9u);
    // 2 + 0x9e3779b9 + (1 << 6) + (1 >> 2) is 0x9e3779fb, and xor with 1 gives 0x9e3779fa.
    EXPECT_EQ(hash_combine(1, 2), 0x9e3779fau);
    // The first argument has only bit 32 set, so arithmetic cut to 32 bits would lose it.
    EXPECT_EQ(hash_combine(0x100000000ull, 0),
              0x100000000ull ^ (0x9e3779b9ull + 0x4000000000ull + 0x40000000ull));
    EXPECT_NE(hash_combine(1, 2), hash_combine(2, 1));
}

} // namespace
