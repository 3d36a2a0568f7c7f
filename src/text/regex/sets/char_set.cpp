// Set algebra, hashing and the stored form of char_set.
#include "text/regex/sets/char_set.h"

#include "core/codec/byte_stream.h"
#include "core/text/unicode_properties.h"
#include "core/text/unicode_property_tables.h"

#include <algorithm>

namespace {

// Builds, combines, compares, hashes and stores sets of code points. ASCII membership lives in a
// four-word bitmap; from 128 up a set is a category mask while its range list is empty, and sorted
// ranges otherwise. Adding a non-ASCII range switches from mask to ranges, and operations on two
// sets stay with masks when both have them, expanding through to_ranges if either does not.
// Changes must therefore keep the bitmap and the active form in step.
constexpr uint64_t hash_multiplier = 0xff51afd7ed558ccdull;

// Calls f(first, end) for each non-ASCII run of the category table whose category is in mask.
template <class F>
void for_each_category_run(uint32_t mask, F&& f) {
    for (size_t i = 0; i < unicode_category_run_count; ++i) {
        const uint32_t category = unicode_category_runs[i] & 0x7FF;
        // Categories from 32 up have no bit in the mask, and shifting by them would be undefined.
        if (category >= 32 || !(mask & (1u << category))) {
            continue;
        }
        // A run stores its first code point above bit 11 and ends where the next run starts, or at
        // code_point_end for the last one.
        const uint32_t first = unicode_category_runs[i] >> 11;
        const uint32_t end =
            i + 1 < unicode_category_run_count ? unicode_category_runs[i + 1] >> 11 : code_point_end;
        // A run lying wholly in ASCII becomes the empty [128, 128), which append_char_range drops.
        f(std::max(first, 128u), std::max(end, 128u));
    }
}

// Adds [first, end) behind ranges that all start no later than first.
void append_char_range(std::vector<char_range>& ranges, uint32_t first, uint32_t end) {
    if (first >= end) {
        return;
    }
    // Touching ranges merge as well: [200, 210) followed by [210, 220) becomes [200, 220).
    if (!ranges.empty() && ranges.back().end >= first) {
        ranges.back().end = std::max(ranges.back().end, end);
        return;
    }
    ranges.push_back({first, end});
}

// Ranges this wide add their case variants from the list of code points that have any.
constexpr uint32_t wide_nocase_range = 4096;

const std::vector<uint32_t>& code_points_with_case_variants() {
    // The scan over every code point runs once, on the first call; later calls share the list.
    static const std::vector<uint32_t> list = [] {
        std::vector<uint32_t> out;
        for (uint32_t c = 0; c < code_point_end; ++c) {
            if (next_case_variant(c) != c) {
                out.push_back(c);
            }
        }
        return out;
    }();
    return list;
}

} // namespace

// Keeps the list sorted, with a gap between neighbours. Inserting [20, 30) into [10, 20) and [30,
// 40) first extends the left range to 30, then absorbs the right one, leaving [10, 40).
void insert_char_range(std::vector<char_range>& ranges, uint32_t first, uint32_t end) {
    if (first >= end) {
        return;
    }
    auto at = std::lower_bound(ranges.begin(), ranges.end(), first,
                               [](const char_range& r, uint32_t value) { return r.first < value; });
    size_t index = static_cast<size_t>(at - ranges.begin());
    // The range before the insertion point starts below first, so it is the one that may already
    // reach it.
    if (index > 0 && ranges[index - 1].end >= first) {
        --index;
        ranges[index].end = std::max(ranges[index].end, end);
    } else {
        ranges.insert(at, char_range{first, end});
    }
    size_t next = index + 1;
    while (next < ranges.size() && ranges[next].first <= ranges[index].end) {
        ranges[index].end = std::max(ranges[index].end, ranges[next].end);
        ++next;
    }
    // When nothing was absorbed, next is index + 1 and this erases nothing.
    ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(index + 1),
                 ranges.begin() + static_cast<std::ptrdiff_t>(next));
}

bool char_set::contains(uint32_t c) const {
    if (c < 128) {
        return (ascii[c / 32] >> (c % 32)) & 1u;
    }
    // An empty list means the category mask describes the non-ASCII part.
    if (ranges.empty()) {
        const uint32_t category = unicode_category(c);
        return (categories >> category) & 1u;
    }
    // Ranges are sorted and disjoint, so the last one starting at or before c is the only one that
    // can hold it.
    auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
                                  [](uint32_t value, const char_range& r) { return value < r.first; });
    return after != ranges.begin() && c < (after - 1)->end;
}

void char_set::set_ascii(uint32_t first, uint32_t end) {
    for (uint32_t c = first; c < std::min(end, 128u); ++c) {
        ascii[c / 32] |= 1u << (c % 32);
    }
}

void char_set::set_ascii_categories(uint32_t mask) {
    for (uint32_t c = 0; c < 128; ++c) {
        if (mask & (1u << unicode_ascii_categories[c])) {
            ascii[c / 32] |= 1u << (c % 32);
        }
    }
}

void char_set::ensure_ranges() {
    if (ranges.empty()) {
        ranges = to_ranges();
        // The ranges now carry what the mask said. A mask of 0 leaves the list empty, and
        // add_range then inserts into it.
        categories = 0;
    }
}

std::vector<char_range> char_set::to_ranges() const {
    if (!ranges.empty()) {
        return ranges;
    }
    std::vector<char_range> out;
    // The runs are sorted, so they append in order.
    for_each_category_run(categories,
                          [&](uint32_t first, uint32_t end) { append_char_range(out, first, end); });
    return out;
}

void char_set::add_range(uint32_t first, uint32_t end) {
    set_ascii(first, end);
    // A purely ASCII range touches the bitmap alone, so the set can keep its compact mask.
    if (end > 128 && first < end) {
        ensure_ranges();
        insert_char_range(ranges, std::max(first, 128u), end);
    }
}

void char_set::add_range_nocase(uint32_t first, uint32_t end) {
    add_range(first, end);
    const auto add_variants = [this](uint32_t c) {
        // Variants form a cycle, so the walk stops on returning to c; a code point without
        // variants is its own successor and adds nothing.
        for (uint32_t v = next_case_variant(c); v != c; v = next_case_variant(v)) {
            add_range(v, v + 1);
        }
    };
    // The order test comes first because end - first would wrap for a reversed range; the loop
    // then runs zero times.
    if (end <= first || end - first < wide_nocase_range) {
        for (uint32_t c = first; c < end; ++c) {
            add_variants(c);
        }
        return;
    }
    // A wide range visits only the few code points that have variants, so a pattern of many
    // wide classes parses as fast as a short one.
    const std::vector<uint32_t>& cased = code_points_with_case_variants();
    for (auto at = std::lower_bound(cased.begin(), cased.end(), first); at != cased.end() && *at < end;
         ++at) {
        add_variants(*at);
    }
}

void char_set::add_category(uint32_t category) {
    add_categories(1u << category);
}

void char_set::add_categories(uint32_t mask) {
    if (ranges.empty()) {
        categories |= mask;
    } else {
        // The temporary set has no ASCII bits because just the ranges of the union are taken; the
        // bitmap is updated below for both forms.
        char_set added;
        added.categories = mask;
        ranges = unite(*this, added).ranges;
    }
    set_ascii_categories(mask);
}

void char_set::negate() {
    for (uint32_t& word : ascii) {
        word = ~word;
    }
    if (ranges.empty()) {
        // A code point has one category, so flipping the mask flips membership. An empty mask
        // becomes the full one.
        categories = ~categories;
        return;
    }
    std::vector<char_range> gaps;
    // From tracks the end of the previous range, so [200, 300) alone turns into [0, 200) and [300,
    // code_point_end).
    uint32_t from = 0;
    for (const char_range& r : ranges) {
        if (r.first > from) {
            gaps.push_back({from, r.first});
        }
        from = r.end;
    }
    if (from < code_point_end) {
        gaps.push_back({from, code_point_end});
    }
    ranges = std::move(gaps);
}

char_set char_set::intersect(const char_set& a, const char_set& b) {
    char_set out;
    for (int i = 0; i < 4; ++i) {
        out.ascii[i] = a.ascii[i] & b.ascii[i];
    }
    if (a.ranges.empty() && b.ranges.empty()) {
        out.categories = a.categories & b.categories;
        return out;
    }
    // One sweep over both sorted lists gives the same ranges as intersecting every pair; category
    // sets expand to thousands of ranges, where pairs would cost millions of steps.
    const std::vector<char_range> ra = a.to_ranges();
    const std::vector<char_range> rb = b.to_ranges();
    size_t i = 0;
    size_t j = 0;
    while (i < ra.size() && j < rb.size()) {
        // The overlap may be empty, and append_char_range then drops it. [130, 150) and [140, 200)
        // give [140, 150).
        append_char_range(out.ranges, std::max(ra[i].first, rb[j].first), std::min(ra[i].end, rb[j].end));
        // The range that ends first cannot meet anything further along the other list, so it is
        // the one to leave behind.
        if (ra[i].end < rb[j].end) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

char_set char_set::unite(const char_set& a, const char_set& b) {
    char_set out;
    for (int i = 0; i < 4; ++i) {
        out.ascii[i] = a.ascii[i] | b.ascii[i];
    }
    if (a.ranges.empty() && b.ranges.empty()) {
        out.categories = a.categories | b.categories;
        return out;
    }
    const std::vector<char_range> ra = a.to_ranges();
    const std::vector<char_range> rb = b.to_ranges();
    size_t i = 0;
    size_t j = 0;
    while (i < ra.size() || j < rb.size()) {
        // Taking the smaller start first gives append_char_range the order it needs to merge
        // overlaps.
        const bool take_a = j == rb.size() || (i < ra.size() && ra[i].first <= rb[j].first);
        const char_range& r = take_a ? ra[i++] : rb[j++];
        append_char_range(out.ranges, r.first, r.end);
    }
    return out;
}

bool char_set::equals(const char_set& a, const char_set& b) {
    if (!std::equal(a.ascii, a.ascii + 4, b.ascii)) {
        return false;
    }
    if (a.ranges.empty() && b.ranges.empty()) {
        return a.categories == b.categories;
    }
    // Expanding both sides lets a set held as a mask equal one held as ranges.
    return a.to_ranges() == b.to_ranges();
}

uint64_t char_set::hash() const {
    const uint64_t k = hash_multiplier;
    uint64_t a = uint64_t{categories} * k;
    uint64_t b = uint64_t{ascii[0]} * k;
    for (int i = 1; i < 4; ++i) {
        // Multiplication carries differences upwards, so the shift folds the high half back down
        // before the next round.
        b = (b ^ ascii[i] ^ (b >> 32)) * k;
    }
    a = (a ^ (a >> 32) ^ b ^ (b >> 32)) * k;
    // Starting from the count and chaining through h makes the result depend on the number and
    // order of ranges.
    uint64_t h = ranges.size();
    for (const char_range& r : ranges) {
        uint64_t t = (h ^ r.first) * k;
        t = (t ^ (t >> 32) ^ r.end) * k;
        h = t ^ (t >> 32);
    }
    a = (a ^ (a >> 32) ^ h) * k;
    return a ^ (a >> 32);
}

void char_set::write(binary_output_stream& out) const {
    for (uint32_t word : ascii) {
        out.write_u32(word);
    }
    out.write_u32(categories);
    // The count ends a head of six words, or 24 bytes; each range after it takes 8 bytes. The read
    // method relies on this layout.
    out.write_u32(static_cast<uint32_t>(ranges.size()));
    for (const char_range& r : ranges) {
        out.write_u32(r.first);
        out.write_u32(r.end);
    }
}

bool char_set::read(binary_input_stream& in) {
    // Measured before any read, since reading uses up the input.
    const bool whole_head = in.remaining() >= 24;
    for (uint32_t& word : ascii) {
        in.read_u32(word);
    }
    in.read_u32(categories);
    uint32_t count = 0;
    in.read_u32(count);
    ranges.clear();
    // Dividing the remaining bytes avoids the overflow that count * 8 could cause in 32 bits.
    const bool whole = whole_head && count <= in.remaining() / 8;
    // A count larger than the words left is a cut stream: the missing pairs read as zeros, which
    // are empty ranges, so reading stops where the input does instead of trusting the count.
    for (uint32_t i = 0; i < count && in.remaining() > 0; ++i) {
        char_range r{0, 0};
        in.read_u32(r.first);
        in.read_u32(r.end);
        ranges.push_back(r);
    }
    // On false the set still holds what was read, so callers must check the result.
    return whole;
}
