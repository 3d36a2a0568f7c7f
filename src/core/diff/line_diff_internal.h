// The line-diff engine's own records and stages, shared by its source files only.
#pragma once

#include "core/diff/line_diff.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace line_diff_detail {

// White space in the POSIX locale: space, tab, line feed, vertical tab, form feed, carriage return.
inline bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Counts are 64-bit throughout, so texts of 2^31 bytes and more are diffed like any other.
struct line_record {
    const char* text = nullptr;
    int64_t size = 0; // includes the line feed when there is one
    uint64_t key = 0; // the line's hash, replaced by its class id after classification
};

struct diff_side {
    std::vector<line_record> records;
    // One byte per record with a zero sentinel before the first and after the last record.
    std::vector<char> changed_storage;
    int64_t first_live = 0;
    int64_t last_live = -1;
    // Records that take part in the comparison: their index and class id.
    std::vector<int64_t> kept_index;
    std::vector<uint64_t> kept_class;

    int64_t count() const { return int64_t(records.size()); }
    char* changed() { return changed_storage.data() + 1; }
    const char* changed() const { return changed_storage.data() + 1; }
};

struct prepared_diff {
    uint32_t flags = 0;
    diff_side old_side;
    diff_side new_side;
};

struct line_change {
    int64_t old_start = 0;
    int64_t new_start = 0;
    int64_t old_count = 0;
    int64_t new_count = 0;
    bool ignorable = false;
};

uint32_t hash_line(const char*& cursor, const char* end, uint32_t flags);
bool lines_match(const char* a, int64_t a_size, const char* b, int64_t b_size, uint32_t flags);
int64_t count_lines(text_span text);
int64_t sqrt_estimate(int64_t n);
unsigned hash_bits(uint64_t n);

// Splits, hashes and classifies both texts, trims common ends and discards lines that cannot match.
void prepare_sides(text_span old_text, text_span new_text, uint32_t flags, prepared_diff& diff);
// The rest of the preparation for sides whose record keys already hold class ids: trims common
// ends and discards lines that cannot match. class_counts holds, for each class id k, its count on
// the old side at 2k and on the new side at 2k + 1.
void prepare_classified_sides(prepared_diff& diff, const int64_t* class_counts);
// Myers' comparison of the kept lines; marks the changed records of both sides.
void diff_prepared_sides(prepared_diff& diff);
// Moves each group of changes of side x to its canonical position against side y.
void compact_change_groups(diff_side& x, diff_side& y, uint32_t flags);
std::vector<line_change> build_change_list(const prepared_diff& diff);
void mark_ignorable_changes(const prepared_diff& diff, std::vector<line_change>& changes);
// Index of the last change of the hunk that starts at or after `first` (updated past leading
// ignorable changes); -1 when no hunk is left.
int64_t next_hunk_end(const std::vector<line_change>& changes, int64_t& first,
                      const line_diff_emit_config& config);
int emit_hunks(const prepared_diff& diff, const std::vector<line_change>& changes,
               const line_diff_emit_config& config, const line_diff_sink& sink);

} // namespace line_diff_detail
