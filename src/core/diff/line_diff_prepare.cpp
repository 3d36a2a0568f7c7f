// Line-diff preparation: splitting and hashing lines, classing equal lines, trimming common ends and
// discarding lines that cannot take part in a match.
#include "core/diff/line_diff_internal.h"

#include <algorithm>
#include <cstring>

namespace line_diff_detail {

namespace {

// Gives equal lines the same class id and works out which lines the comparison has to look at.
// prepare_sides splits each text into records whose key first holds a hash; the id from a
// class_table shared by both sides then replaces it, while the table counts each class per side.
// prepare_classified_sides needs those ids and the complete counts: it trims the equal ends, then
// lists the lines worth comparing in kept_index and kept_class and marks the others as changed.
// Hashing and matching take the same flags and must agree on which lines are equal.
inline uint32_t hash_step(uint32_t hash, char byte) {
    // Bytes enter as signed values, so 0x80-0xFF are sign-extended.
    return (hash * 33) ^ uint32_t(int32_t(static_cast<signed char>(byte)));
}

constexpr int64_t discard_window = 100;
// Caps the match count from which a class is frequent, however long the text is.
constexpr int64_t max_equal_limit = 1024;

// The first line seen of a class represents it. The text pointer refers to the input, which must
// outlive the table.
struct line_class {
    uint32_t hash = 0;
    const char* text = nullptr;
    int64_t size = 0;
    int64_t next_in_bucket = -1;
};

class class_table {
public:
    class_table(int64_t capacity, uint32_t flags) : flags_(flags) {
        bits_ = hash_bits(uint64_t(capacity));
        // -1 marks an empty bucket and also the end of a chain.
        buckets_.assign(size_t(1) << bits_, -1);
        // Every line may start a class of its own: growing by doubling would copy them again and again.
        classes_.reserve(size_t(capacity));
        counts_.reserve(2 * size_t(capacity));
    }

    // Returns the class id of the line and counts it for its side.
    uint64_t classify(const line_record& record, bool old_side) {
        // The key still holds the line's hash here; the caller overwrites it with the returned id.
        const uint32_t hash = uint32_t(record.key);
        const uint32_t mask = uint32_t((uint64_t(1) << bits_) - 1);
        // Adding the upper bits lets them influence the bucket too; shifting a 32-bit value by 32
        // would be undefined, hence the test. head is a reference so that a new class can become
        // the front of the chain below.
        int64_t& head = buckets_[(hash + (bits_ >= 32 ? 0 : hash >> bits_)) & mask];
        int64_t id = head;
        while (id >= 0) {
            const line_class& c = classes_[size_t(id)];
            if (c.hash == hash && lines_match(c.text, c.size, record.text, record.size, flags_))
                break;
            id = c.next_in_bucket;
        }
        if (id < 0) {
            id = int64_t(classes_.size());
            // Ids follow the order of first appearance, and the two zeros keep counts_ in step
            // with them: class 3 has its old count at 6 and its new count at 7.
            classes_.push_back({hash, record.text, record.size, head});
            counts_.push_back(0);
            counts_.push_back(0);
            head = id;
        }
        ++counts_[2 * size_t(id) + (old_side ? 0 : 1)];
        return uint64_t(id);
    }

    const int64_t* counts() const { return counts_.data(); }

private:
    uint32_t flags_;
    unsigned bits_;
    std::vector<int64_t> buckets_;
    std::vector<line_class> classes_;
    std::vector<int64_t> counts_; // old and new side count of each class, interleaved
};

// Records point into the text without copying it. A null or empty text gives no records, and a
// last line without a feed still gets one.
void split_lines(text_span text, uint32_t flags, int64_t line_count, diff_side& side) {
    side.records.reserve(size_t(line_count));
    if (!text.data || text.size <= 0)
        return;
    const char* cursor = text.data;
    const char* end = text.data + text.size;
    while (cursor < end) {
        const char* start = cursor;
        const uint32_t hash = hash_line(cursor, end, flags);
        side.records.push_back({start, int64_t(cursor - start), hash});
    }
}

// Decides whether a line of a class that is frequent on the other side is dropped: it is, when the
// lines around it are mostly unmatched or frequent ones too.
bool discard_multimatch(const std::vector<char>& state, int64_t i, int64_t start, int64_t end) {
    start = std::max(start, i - discard_window);
    end = std::min(end, i + discard_window);
    // The line itself is counted as frequent in both directions, hence the 1 here and below. Each
    // scan ends at the window's edge or at the first line of state 1.
    int64_t unmatched_before = 0, frequent_before = 1;
    for (int64_t r = i - 1; r >= start; --r) {
        if (state[size_t(r)] == 0)
            ++unmatched_before;
        else if (state[size_t(r)] == 2)
            ++frequent_before;
        else
            break;
    }
    if (unmatched_before == 0)
        return false;
    int64_t unmatched_after = 0, frequent_after = 1;
    for (int64_t r = i + 1; r <= end; ++r) {
        if (state[size_t(r)] == 0)
            ++unmatched_after;
        else if (state[size_t(r)] == 2)
            ++frequent_after;
        else
            break;
    }
    if (unmatched_after == 0)
        return false;
    const int64_t unmatched = unmatched_before + unmatched_after;
    const int64_t frequent = frequent_before + frequent_after;
    // True when unmatched lines number more than three times the frequent ones. Without frequent
    // neighbours, frequent is 2: 6 unmatched lines keep the line (8 < 8 fails) and 7 drop it (8 <
    // 9).
    return 4 * frequent < frequent + unmatched;
}

void trim_common_ends(diff_side& a, diff_side& b) {
    const int64_t limit = std::min(a.count(), b.count());
    int64_t i = 0;
    while (i < limit && a.records[size_t(i)].key == b.records[size_t(i)].key)
        ++i;
    a.first_live = b.first_live = i;
    // The common tail may use only what the common head left of the shorter side, so no line is
    // trimmed twice. Two against three equal lines gives i = 2 and rest = 0: the old live range
    // becomes 2 to 1, which is empty, and the new one 2 to 2.
    const int64_t rest = limit - i;
    int64_t j = 0;
    while (j < rest && a.records[size_t(a.count() - 1 - j)].key == b.records[size_t(b.count() - 1 - j)].key)
        ++j;
    a.last_live = a.count() - j - 1;
    b.last_live = b.count() - j - 1;
}

void keep_matchable_lines(diff_side& side, bool old_side, const int64_t* counts) {
    const int64_t limit = std::min(sqrt_estimate(side.count()), max_equal_limit);
    std::vector<char> state(size_t(side.count()), 0);
    for (int64_t i = side.first_live; i <= side.last_live; ++i) {
        // The count comes from the opposite side: an old line reads the odd entry, a new line the
        // even one.
        const int64_t matches = counts[2 * side.records[size_t(i)].key + (old_side ? 1 : 0)];
        // State 0 has no match, 1 is an ordinary line and 2 a frequent one. A side of 100 lines
        // has limit 16, so 16 matches on the other side make a line frequent.
        state[size_t(i)] = matches == 0 ? 0 : matches >= limit ? 2 : 1;
    }
    char* changed = side.changed();
    for (int64_t i = side.first_live; i <= side.last_live; ++i) {
        const char s = state[size_t(i)];
        if (s == 1 || (s == 2 && !discard_multimatch(state, i, side.first_live, side.last_live))) {
            side.kept_index.push_back(i);
            side.kept_class.push_back(side.records[size_t(i)].key);
        } else {
            // A dropped line never reaches the comparison, so it is marked as changed here.
            // Trimmed lines are neither kept nor marked.
            changed[i] = 1;
        }
    }
}

} // namespace

// Moves cursor past the line and its feed but leaves the feed out of the hash. Lines that
// lines_match accepts under the same flags must hash alike, since classify compares text only when
// the hashes agree.
uint32_t hash_line(const char*& cursor, const char* end, uint32_t flags) {
    uint32_t hash = 5381;
    const char* p = cursor;
    if (!(flags & line_diff_flags::whitespace_mask)) {
        for (; p < end && *p != '\n'; ++p)
            hash = hash_step(hash, *p);
        cursor = p < end ? p + 1 : p;
        return hash;
    }
    for (; p < end && *p != '\n'; ++p) {
        if (!is_space(*p)) {
            hash = hash_step(hash, *p);
            continue;
        }
        // p stops on the last character of the run, so the outer loop's step moves past it. The
        // line feed is left for that loop to end on.
        const char* run = p;
        while (p + 1 < end && is_space(p[1]) && p[1] != '\n')
            ++p;
        const bool at_eol = p + 1 >= end || p[1] == '\n';
        if (flags & line_diff_flags::ignore_whitespace)
            continue;
        if (flags & line_diff_flags::ignore_whitespace_change) {
            // A run counts as one space and a trailing run as nothing, so "a", two spaces, "b"
            // hashes like "a b".
            if (!at_eol)
                hash = hash_step(hash, ' ');
            continue;
        }
        // With neither flag above set, inner runs are hashed byte by byte and only trailing ones
        // are skipped.
        if (!at_eol)
            for (; run <= p; ++run)
                hash = hash_step(hash, *run);
    }
    cursor = p < end ? p + 1 : p;
    return hash;
}

bool lines_match(const char* a, int64_t a_size, const char* b, int64_t b_size, uint32_t flags) {
    if (a_size == b_size && (a_size == 0 || std::memcmp(a, b, size_t(a_size)) == 0))
        return true;
    if (!(flags & line_diff_flags::whitespace_mask))
        return false;
    int64_t i = 0, j = 0;
    if (flags & line_diff_flags::ignore_whitespace) {
        for (;;) {
            while (i < a_size && is_space(a[i]))
                ++i;
            while (j < b_size && is_space(b[j]))
                ++j;
            if (i >= a_size || j >= b_size)
                break;
            if (a[i++] != b[j++])
                return false;
        }
    } else if (flags & line_diff_flags::ignore_whitespace_change) {
        while (i < a_size && j < b_size) {
            // Runs of different length are equal, but white space against another character fails
            // the comparison below.
            if (is_space(a[i]) && is_space(b[j])) {
                while (i < a_size && is_space(a[i]))
                    ++i;
                while (j < b_size && is_space(b[j]))
                    ++j;
                continue;
            }
            if (a[i++] != b[j++])
                return false;
        }
    } else {
        // Only the ends may differ here: the scan stops at the first difference and the rest must
        // pass the check below.
        while (i < a_size && j < b_size && a[i] == b[j]) {
            ++i;
            ++j;
        }
    }
    // What is left on either side must be white space (the line feed counts as white space).
    while (i < a_size && is_space(a[i]))
        ++i;
    while (j < b_size && is_space(b[j]))
        ++j;
    return i == a_size && j == b_size;
}

int64_t count_lines(text_span text) {
    if (!text.data || text.size <= 0)
        return 0;
    const int64_t feeds = std::count(text.data, text.data + text.size, '\n');
    // A last line without a feed counts too: "a\nb" has one feed and two lines.
    return feeds + (text.data[text.size - 1] != '\n');
}

// Doubles once for every two bits of n, giving a power of two: 100 shrinks through 25, 6 and 1 to
// 0, so the result is 16. Zero gives 1.
int64_t sqrt_estimate(int64_t n) {
    int64_t result = 1;
    for (; n > 0; n >>= 2)
        result <<= 1;
    return result;
}

// Smallest number of bits whose power of two reaches n, held between 1 and 32: 1000 gives 10.
unsigned hash_bits(uint64_t n) {
    unsigned bits = 0;
    for (uint64_t value = 1; value < n && bits < 32; value <<= 1)
        ++bits;
    return bits ? bits : 1;
}

void prepare_sides(text_span old_text, text_span new_text, uint32_t flags, prepared_diff& diff) {
    diff.flags = flags;
    // Exact counts size the arrays: a guess from the first lines can be far too large when they
    // are shorter than the rest, and a one-pass count of line feeds is cheap.
    const int64_t old_lines = count_lines(old_text);
    const int64_t new_lines = count_lines(new_text);
    class_table classes(old_lines + new_lines + 3, flags);

    split_lines(old_text, flags, old_lines, diff.old_side);
    for (line_record& record : diff.old_side.records)
        record.key = classes.classify(record, true);
    split_lines(new_text, flags, new_lines, diff.new_side);
    for (line_record& record : diff.new_side.records)
        record.key = classes.classify(record, false);

    prepare_classified_sides(diff, classes.counts());
}

void prepare_classified_sides(prepared_diff& diff, const int64_t* class_counts) {
    for (diff_side* side : {&diff.old_side, &diff.new_side}) {
        // Two extra bytes hold the sentinels, so changed() may be read at -1 and at count().
        side->changed_storage.assign(size_t(side->count() + 2), 0);
        side->kept_index.reserve(size_t(side->count() + 1));
        side->kept_class.reserve(size_t(side->count() + 1));
        side->first_live = 0;
        side->last_live = side->count() - 1;
    }
    // Trimming sets the live ranges that the next two calls work on, so it has to come first.
    trim_common_ends(diff.old_side, diff.new_side);
    keep_matchable_lines(diff.old_side, true, class_counts);
    keep_matchable_lines(diff.new_side, false, class_counts);
}

} // namespace line_diff_detail
