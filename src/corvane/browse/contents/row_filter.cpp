// Matching a list's paths against the filter text.
#include "corvane/browse/contents/row_filter.h"

#include <algorithm>
#include <vector>

namespace {

index_set every_entry(int32_t count) {
    if (count <= 0)
        return index_set();
    return index_set({{0, count}});
}

// Contiguous marks become ranges, which are then sorted and apart as the set requires.
index_set marked_entries(const std::vector<uint8_t>& marks) {
    std::vector<index_set::range> ranges;
    const int32_t count = static_cast<int32_t>(marks.size());
    for (int32_t at = 0; at < count;) {
        if (!marks[static_cast<size_t>(at)]) {
            ++at;
            continue;
        }
        const int32_t begin = at;
        while (at < count && marks[static_cast<size_t>(at)])
            ++at;
        ranges.push_back({begin, at});
    }
    return index_set(std::move(ranges));
}

// The entries to look at, in ascending order, below `count`.
class candidate_cursor {
public:
    candidate_cursor(const index_set& set, int32_t count) : ranges_(set.ranges()), count_(count) { settle(); }

    bool done() const { return range_ >= ranges_.size() || at_ >= count_; }
    int32_t current() const { return at_; }
    // To the first candidate at or after `entry`.
    void skip_to(int32_t entry) {
        if (entry > at_)
            at_ = entry;
        settle();
    }

private:
    void settle() {
        while (range_ < ranges_.size() && at_ >= ranges_[range_].end)
            ++range_;
        if (range_ < ranges_.size() && at_ < ranges_[range_].begin)
            at_ = ranges_[range_].begin;
    }

    const std::vector<index_set::range>& ranges_;
    int32_t count_;
    size_t range_ = 0;
    int32_t at_ = 0;
};

} // namespace

index_set filtered_rows(contents_filter_source& source, const visible_rows& previous,
                        const row_filter& filter) {
    const int32_t count = source.count();
    if (!filter.visible || filter.text.empty())
        return every_entry(count);

    std::vector<uint8_t> marks(static_cast<size_t>(count > 0 ? count : 0), 0);
    // Stops at the first ancestor already shown: its own ancestors are shown too.
    auto show = [&](int32_t entry) {
        for (int32_t at = entry; at >= 0 && at < count && !marks[static_cast<size_t>(at)];
             at = source.parent(at))
            marks[static_cast<size_t>(at)] = 1;
    };

    const bool narrow = filter.refining && filter.text.starts_with(previous.filter);
    const index_set all = every_entry(count);
    candidate_cursor candidate(narrow ? previous.rows : all, count);
    while (!candidate.done()) {
        const int32_t entry = candidate.current();
        const int32_t descendants = source.descendant_count(entry);
        const bool matches = source.matches(entry);
        if (descendants == 0) {
            if (matches)
                show(entry);
            candidate.skip_to(entry + 1);
            continue;
        }
        if (!matches) {
            candidate.skip_to(entry + 1);
            continue;
        }
        // A folder is never shown for its own name, but when its path matches, so does the path of
        // every file below it, which therefore needs no matching of its own.
        const int64_t end = std::min<int64_t>(count, int64_t(entry) + 1 + descendants);
        for (candidate.skip_to(entry + 1); !candidate.done() && candidate.current() < end;
             candidate.skip_to(candidate.current() + 1))
            if (source.descendant_count(candidate.current()) == 0)
                show(candidate.current());
    }
    return marked_entries(marks);
}
