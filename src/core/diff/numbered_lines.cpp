// Line numbering and the line-diff engine run over numbered texts: the lines' numbers serve as
// their classes, so a comparison neither hashes nor compares line bytes.
#include "core/diff/numbered_lines.h"

#include "core/diff/line_diff_internal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// A line's key in the numbering's table. Any function of its bytes serves, as lines with equal
// keys are still compared byte by byte: this one takes eight bytes at a step, where a byte at a
// time made hashing most of the cost of numbering a long file.
uint32_t line_key(const char* text, size_t size) {
    constexpr uint64_t multiplier = 0xbf58476d1ce4e5b9ull;
    uint64_t hash = 0x9e3779b97f4a7c15ull ^ size;
    uint64_t word = 0;
    if (size >= 8) {
        for (size_t at = 0; at + 8 <= size; at += 8) {
            std::memcpy(&word, text + at, 8);
            hash = (hash ^ word) * multiplier;
            hash ^= hash >> 31;
        }
        // The last eight bytes again, overlapping the steps before: no byte-sized tail.
        std::memcpy(&word, text + size - 8, 8);
    } else {
        for (size_t at = 0; at < size; ++at)
            word = (word << 8) | static_cast<unsigned char>(text[at]);
    }
    hash = (hash ^ word) * multiplier;
    hash ^= hash >> 29;
    hash *= 0x94d049bb133111ebull;
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

} // namespace

numbered_text line_numbering::number(substring text) {
    numbered_text out;
    if (!text.begin || text.empty())
        return out;
    const char* cursor = text.begin;
    const char* end = text.end;
    while (cursor < end) {
        const char* feed = static_cast<const char*>(std::memchr(cursor, '\n', size_t(end - cursor)));
        const char* next = feed ? feed + 1 : end;
        const int64_t size = next - cursor;
        const uint64_t id = number_of(cursor, size, line_key(cursor, size_t(size)));
        out.lines.push_back({distinct_[id].text, size, id});
        cursor = next;
    }
    return out;
}

uint64_t line_numbering::number_of(const char* text, int64_t size, uint32_t hash) {
    if (2 * (distinct_.size() + 1) > slots_.size())
        grow();
    const size_t mask = slots_.size() - 1;
    for (size_t slot = hash & mask, step = 1;; slot = (slot + step++) & mask) {
        const uint32_t held = slots_[slot];
        if (held == 0) {
            const substring copy = bytes_.copy(substring(text, size_t(size)));
            held_bytes_ += uint64_t(size);
            distinct_.push_back({copy.begin, size, hash});
            slots_[slot] = uint32_t(distinct_.size());
            return distinct_.size() - 1;
        }
        const distinct_line& line = distinct_[held - 1];
        if (line.hash == hash && line.size == size && std::memcmp(line.text, text, size_t(size)) == 0)
            return held - 1;
    }
}

void line_numbering::renumber(const std::vector<numbered_text*>& kept) {
    // The new copies are made before the old bytes go: the texts' lines point into them.
    memory_arena old_bytes = std::move(bytes_);
    bytes_ = memory_arena(64 * 1024, 1024 * 1024);
    distinct_.clear();
    slots_.clear();
    counts_.clear();
    held_bytes_ = 0;
    for (numbered_text* text : kept)
        for (numbered_line& line : text->lines) {
            line.number = number_of(line.text, line.size, line_key(line.text, size_t(line.size)));
            line.text = distinct_[line.number].text;
        }
}

void line_numbering::grow() {
    slots_.assign(slots_.empty() ? 1024 : 2 * slots_.size(), 0);
    const size_t mask = slots_.size() - 1;
    for (size_t i = 0; i < distinct_.size(); ++i) {
        size_t slot = distinct_[i].hash & mask;
        for (size_t step = 1; slots_[slot] != 0; ++step)
            slot = (slot + step) & mask;
        slots_[slot] = uint32_t(i + 1);
    }
}

namespace {

int collect_change(int64_t old_start, int64_t old_count, int64_t new_start, int64_t new_count, void* data) {
    static_cast<std::vector<line_range_change>*>(data)->push_back(
        {uint64_t(old_start), uint64_t(old_count), uint64_t(new_start), uint64_t(new_count)});
    return 0;
}

// The first `count` lines of the text.
void fill_side(const numbered_text& text, size_t count, line_diff_detail::diff_side& side,
               std::vector<int64_t>& counts, size_t which) {
    side.records.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const numbered_line& line = text.lines[i];
        side.records.push_back({line.text, line.size, line.number});
        ++counts[2 * line.number + which];
    }
}

void clear_counts(const numbered_text& text, size_t count, std::vector<int64_t>& counts) {
    for (size_t i = 0; i < count; ++i)
        counts[2 * text.lines[i].number] = counts[2 * text.lines[i].number + 1] = 0;
}

// Bytes that two lines share at their ends.
uint64_t numbered_lines_common_end(const numbered_line& a, const numbered_line& b) {
    uint64_t n = 0;
    while (n < uint64_t(a.size) && n < uint64_t(b.size) &&
           a.text[a.size - 1 - int64_t(n)] == b.text[b.size - 1 - int64_t(n)])
        ++n;
    return n;
}

} // namespace

size_t zero_context_common_tail(const numbered_text& a, const numbered_text& b) {
    // The bytes the two texts share at their ends, up to the first line that differs (its common
    // end included), and the whole lines among them.
    const size_t na = a.lines.size(), nb = b.lines.size();
    uint64_t common = 0;
    size_t equal_lines = 0;
    while (equal_lines < na && equal_lines < nb &&
           a.lines[na - 1 - equal_lines].number == b.lines[nb - 1 - equal_lines].number)
        common += uint64_t(a.lines[na - 1 - equal_lines++].size);
    if (equal_lines < na && equal_lines < nb)
        common += numbered_lines_common_end(a.lines[na - 1 - equal_lines], b.lines[nb - 1 - equal_lines]);
    // Whole blocks of that end (never more than the shorter text), and of those the lines after
    // the first line feed.
    const uint64_t trimmed = common / zero_context_tail_block * zero_context_tail_block;
    if (trimmed == 0)
        return 0;
    // Lines that start at or after the cut: the trimmed bytes begin inside (or at the start of)
    // the line that holds its first byte, and the cut falls after that line's feed.
    size_t dropped = 0;
    uint64_t tail = 0;
    while (dropped < na && tail + uint64_t(a.lines[na - 1 - dropped].size) < trimmed)
        tail += uint64_t(a.lines[na - 1 - dropped++].size);
    return std::min(dropped, equal_lines);
}

std::vector<line_range_change> diff_numbered_texts(line_numbering& numbering, const numbered_text& old_text,
                                                   const numbered_text& new_text) {
    using namespace line_diff_detail;
    std::vector<line_range_change> changes;
    std::vector<int64_t>& counts = numbering.counts_;
    try {
        if (counts.size() < 2 * numbering.count())
            counts.resize(2 * numbering.count(), 0);
        const size_t tail = zero_context_common_tail(old_text, new_text);
        const size_t old_count = old_text.lines.size() - tail, new_count = new_text.lines.size() - tail;
        prepared_diff diff;
        fill_side(old_text, old_count, diff.old_side, counts, 0);
        fill_side(new_text, new_count, diff.new_side, counts, 1);
        prepare_classified_sides(diff, counts.data());
        clear_counts(old_text, old_count, counts);
        clear_counts(new_text, new_count, counts);
        diff_prepared_sides(diff);
        compact_change_groups(diff.old_side, diff.new_side, 0);
        compact_change_groups(diff.new_side, diff.old_side, 0);
        const std::vector<line_change> list = build_change_list(diff);
        if (list.empty())
            return changes;
        line_diff_emit_config config;
        config.hunk_callback = collect_change;
        if (emit_hunks(diff, list, config, {&changes, nullptr}) < 0)
            return {};
    } catch (const std::bad_alloc&) {
        // The counts may be left dirty: start them over on the next comparison.
        counts.clear();
        return {};
    } catch (const std::length_error&) {
        counts.clear();
        return {};
    }
    return changes;
}
