// Word, gram and bucket-count fingerprints and their distance.
#include "ostrel/diff/moved_lines_fingerprint.h"

#include "core/memory/hash.h"
#include "core/text/blank_separated_words.h"

#include <algorithm>
#include <bit>

namespace ostrel {

namespace {} // namespace

bool content_fingerprint::empty() const {
    for (uint32_t w : words)
        if (w)
            return false;
    return true;
}

unsigned fingerprint_bucket(const char* bytes, uint64_t length) {
    return unsigned(mx3_hash(bytes, size_t(length), text_hash_seed) & (fingerprint_buckets - 1));
}

content_fingerprint select_fingerprint_bits(const uint32_t (&counts)[fingerprint_buckets]) {
    struct pair {
        uint32_t count;
        uint32_t bucket;
    };
    pair pairs[fingerprint_buckets];
    for (uint32_t b = 0; b < fingerprint_buckets; ++b)
        pairs[b] = {counts[b], b};
    // The order is total (no two pairs share a bucket), so the upper half is the same set that a
    // full sort would leave there: only that half needs placing.
    std::nth_element(pairs, pairs + fingerprint_buckets / 2, pairs + fingerprint_buckets,
                     [](const pair& x, const pair& y) {
                         return x.count != y.count ? x.count < y.count : x.bucket < y.bucket;
                     });
    content_fingerprint fingerprint;
    for (unsigned i = fingerprint_buckets / 2; i < fingerprint_buckets; ++i)
        if (pairs[i].count)
            fingerprint.words[pairs[i].bucket / 32] |= 1u << (pairs[i].bucket % 32);
    return fingerprint;
}

content_fingerprint word_fingerprint(substring text) {
    uint32_t counts[fingerprint_buckets] = {};
    for_each_blank_separated_word(
        text, [&](substring word) { ++counts[fingerprint_bucket(word.begin, word.length())]; });
    return select_fingerprint_bits(counts);
}

content_fingerprint gram_fingerprint(substring line) {
    uint32_t counts[fingerprint_buckets] = {};
    const uint64_t n = line.length();
    for (uint64_t k = 1; k <= std::min<uint64_t>(n, 4); ++k)
        ++counts[fingerprint_bucket(line.begin, k)];
    // The window at 0 is counted twice (also as the 4-byte start) and the last one not at all.
    for (uint64_t s = 0; n >= 5 && s <= n - 5; ++s)
        ++counts[fingerprint_bucket(line.begin + s, 4)];
    return select_fingerprint_bits(counts);
}

float fingerprint_distance(const content_fingerprint& a, const content_fingerprint& b) {
    int a_bits = 0, b_bits = 0, differing = 0;
    for (int i = 0; i < 16; ++i) {
        a_bits += std::popcount(a.words[i]);
        b_bits += std::popcount(b.words[i]);
        differing += std::popcount(a.words[i] ^ b.words[i]);
    }
    const int larger = std::max(a_bits, b_bits);
    if (larger == 0)
        return 0.0f;
    return float(std::min(differing, larger)) / float(larger);
}

} // namespace ostrel
