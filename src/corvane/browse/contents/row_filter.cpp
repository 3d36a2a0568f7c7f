// Matching a list's paths against the filter text.
#include "corvane/browse/contents/row_filter.h"

#include "ui/controls/match/fuzzy_match.h"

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

} // namespace

index_set filtered_rows(filter_source& source, const visible_rows& previous, const row_filter& filter) {
    const int32_t count = source.count();
    if (!filter.visible || filter.text.empty())
        return every_entry(count);

    std::vector<uint8_t> marks(static_cast<size_t>(count > 0 ? count : 0), 0);
    auto try_entry = [&](int32_t entry) {
        if (source.is_folder(entry))
            return;
        if (!fuzzy_subsequence_match(filter.text, source.match_path(entry).view()))
            return;
        // Stops at the first ancestor already shown: its own ancestors are shown too.
        for (int32_t at = entry; at >= 0 && at < count && !marks[static_cast<size_t>(at)];
             at = source.parent(at))
            marks[static_cast<size_t>(at)] = 1;
    };

    const bool narrow = filter.refining && filter.text.starts_with(previous.filter);
    if (narrow) {
        for (const index_set::range& range : previous.rows.ranges())
            for (int32_t entry = range.begin; entry < range.end && entry < count; ++entry)
                try_entry(entry);
    } else {
        for (int32_t entry = 0; entry < count; ++entry)
            try_entry(entry);
    }
    return marked_entries(marks);
}
