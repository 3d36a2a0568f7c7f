// After the comparison: slide each group of changed lines to a canonical position, then turn the
// changed marks into the list of changes.
#include "core/diff/line_diff_internal.h"

#include <cstddef>

namespace line_diff_detail {

namespace {

bool records_match(const line_record& a, const line_record& b, uint32_t flags) {
    return a.key == b.key && lines_match(a.text, a.size, b.text, b.size, flags);
}

bool is_blank(const line_record& record, uint32_t flags) {
    if (!(flags & line_diff_flags::whitespace_mask))
        return record.size <= 1;
    for (int64_t i = 0; i < record.size; ++i)
        if (!is_space(record.text[i]))
            return false;
    return true;
}

} // namespace

void compact_change_groups(diff_side& x, diff_side& y, uint32_t flags) {
    char* changed = x.changed();
    const char* other = y.changed();
    const std::vector<line_record>& records = x.records;
    const int64_t count = x.count();
    auto match = [&](int64_t i, int64_t j) {
        return records_match(records[std::size_t(i)], records[std::size_t(j)], flags);
    };

    // ix walks x; ixo walks y in step, so that the unchanged lines before ix and ixo pair up. The
    // zero sentinels before and after each changed array stop every scan at the ends.
    int64_t ix = 0, ixo = 0;
    for (;;) {
        for (; ix < count && !changed[ix]; ++ix)
            while (other[ixo++]) {
            }
        if (ix == count)
            break;
        int64_t start = ix++;
        while (changed[ix])
            ++ix;
        while (other[ixo])
            ++ixo;

        int64_t reference_end = 0;
        int64_t group_size = 0;
        do {
            group_size = ix - start;
            // Slide up as far as the group's last line equals the line above it.
            while (start > 0 && match(start - 1, ix - 1)) {
                changed[--start] = 1;
                changed[--ix] = 0;
                while (changed[start - 1])
                    --start;
                while (other[--ixo]) {
                }
            }
            // The lowest end at which the group lines up with a change on the other side.
            reference_end = other[ixo - 1] ? ix : count;
            // Slide down as far as the group's first line equals the line below it.
            while (ix < count && match(start, ix)) {
                changed[start++] = 0;
                changed[ix++] = 1;
                while (changed[ix])
                    ++ix;
                while (other[++ixo])
                    reference_end = ix;
            }
        } while (group_size != ix - start);

        // Prefer ending level with a change on the other side; otherwise stay as low as possible.
        while (reference_end < ix) {
            changed[--start] = 1;
            changed[--ix] = 0;
            while (other[--ixo]) {
            }
        }
    }
}

std::vector<line_change> build_change_list(const prepared_diff& diff) {
    const char* old_changed = diff.old_side.changed();
    const char* new_changed = diff.new_side.changed();
    std::vector<line_change> reversed;
    int64_t i1 = diff.old_side.count();
    int64_t i2 = diff.new_side.count();
    // Unchanged lines pair up one for one, so both indexes reach 0 together; the bounds guard the
    // sentinels all the same.
    for (; i1 >= 0 || i2 >= 0; --i1, --i2) {
        const bool old_mark = i1 > 0 && old_changed[i1 - 1];
        const bool new_mark = i2 > 0 && new_changed[i2 - 1];
        if (!old_mark && !new_mark)
            continue;
        const int64_t old_end = i1, new_end = i2;
        while (i1 > 0 && old_changed[i1 - 1])
            --i1;
        while (i2 > 0 && new_changed[i2 - 1])
            --i2;
        reversed.push_back({i1, i2, old_end - i1, new_end - i2, false});
    }
    return {reversed.rbegin(), reversed.rend()};
}

void mark_ignorable_changes(const prepared_diff& diff, std::vector<line_change>& changes) {
    for (line_change& change : changes) {
        bool blank = true;
        for (int64_t i = 0; blank && i < change.old_count; ++i)
            blank = is_blank(diff.old_side.records[std::size_t(change.old_start + i)], diff.flags);
        for (int64_t i = 0; blank && i < change.new_count; ++i)
            blank = is_blank(diff.new_side.records[std::size_t(change.new_start + i)], diff.flags);
        change.ignorable = blank;
    }
}

} // namespace line_diff_detail
