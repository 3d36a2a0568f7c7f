// Similar commit search: subject signatures, the distance of two commits and the search.
#include "corvane/operations/graph/similar_commit.h"

#include "core/memory/hash.h"
#include "core/text/blank_separated_words.h"
#include "corvane/operations/graph/commit_summary.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Scores list entries by adding up penalties and picks the lowest. The search returns at once on
// meeting the target itself; otherwise it keeps the entry with the smallest distance, which adds
// the row offset to terms for parents, subject and author. The subject term compares bit sets
// built from hashed words.
constexpr uint32_t bucket_count = 128;
constexpr uint32_t kept_buckets = 64;
constexpr size_t scored_rows = 1000;
constexpr double similar_enough = 80;

// Parents are matched by position and only the first two count, at 40 for each mismatch. One
// parent against two with the same first gives (2 - 1) * 40 + 1 = 41.
double parent_term(const commit_summary* a, const commit_summary* b) {
    if (a->parent_count == 0 && b->parent_count == 0)
        return 1;
    const uint32_t compared = std::min<uint32_t>(std::max(a->parent_count, b->parent_count), 2);
    const uint32_t shared = std::min<uint32_t>(std::min(a->parent_count, b->parent_count), 2);
    uint32_t same = 0;
    for (uint32_t i = 0; i < shared; ++i)
        same += a->parent(i) == b->parent(i);
    return (compared - same) * 40.0 + 1;
}

double subject_term(const commit_summary* a, const commit_summary* b) {
    if (!a->subject || !b->subject)
        return 60;
    const subject_signature_bits sa = subject_signature(a->subject);
    const subject_signature_bits sb = subject_signature(b->subject);
    const int fa = std::popcount(sa[0]) + std::popcount(sa[1]);
    const int fb = std::popcount(sb[0]) + std::popcount(sb[1]);
    const int f = std::max(fa, fb);
    if (f == 0)
        return 0;
    const int differing = std::popcount(sa[0] ^ sb[0]) + std::popcount(sa[1] ^ sb[1]);
    // A replaced word can flip a bit in both signatures, so the cap keeps the share within 1. Five
    // buckets each with one word replaced give 2 / 5 * 60 = 24.
    const float share = static_cast<float>(std::min(differing, f)) / static_cast<float>(f);
    return static_cast<double>(share) * 60;
}

} // namespace

subject_signature_bits subject_signature(substring text) {
    uint32_t counts[bucket_count] = {};
    // The mask picks a valid bucket only while bucket_count is a power of two.
    for_each_blank_separated_word(
        text, [&](substring word) { ++counts[mx3_hash(word.begin, word.length(), 7) & (bucket_count - 1)]; });
    std::pair<uint32_t, uint32_t> order[bucket_count];
    for (uint32_t b = 0; b < bucket_count; ++b)
        order[b] = {counts[b], b};
    std::sort(order, order + bucket_count);
    subject_signature_bits bits{};
    // The ascending sort puts the highest counts last; unused buckets among them must set no bit.
    for (uint32_t i = bucket_count - kept_buckets; i < bucket_count; ++i)
        if (order[i].first != 0)
            bits[order[i].second >> 6] |= uint64_t(1) << (order[i].second & 63);
    return bits;
}

double commit_distance(const commit_summary* a, const commit_summary* b, uint64_t row_distance) {
    if (a == b)
        return 0;
    if (a->is_stash != b->is_stash || !a->is_loaded() || !b->is_loaded())
        return std::numeric_limits<double>::infinity();
    // An author not read yet counts as a different one: no match on a guess.
    const bool same_author = a->has_details() && b->has_details() && a->author == b->author;
    // Another author plus one differing parent costs 40 + 41 = 81, over the limit even with equal
    // subjects in the same row.
    const double author_term = same_author ? 0 : 40;
    return static_cast<double>(row_distance) + (parent_term(a, b) + subject_term(a, b) + author_term);
}

const commit_summary* find_similar_commit(const commit_summary* target, int32_t expected_row,
                                          const std::vector<commit_summary*>& list) {
    if (!target || list.empty())
        return nullptr;
    const commit_summary* best = nullptr;
    double best_distance = std::numeric_limits<double>::infinity();
    for (size_t position = 0; position < list.size(); ++position) {
        const commit_summary* entry = list[position];
        if (entry == target)
            return target;
        // The loop goes on unscored because the target itself may still come further down.
        if (position >= scored_rows)
            continue;
        const int64_t offset = static_cast<int64_t>(position) - expected_row;
        const double distance = commit_distance(target, entry, static_cast<uint64_t>(std::abs(offset)));
        // An infinite distance never passes this test, so best stays null when nothing is
        // comparable.
        if (distance < best_distance) {
            best = entry;
            best_distance = distance;
        }
    }
    return best_distance <= similar_enough ? best : nullptr;
}
