// Building the scroll mapping of a merge from its hunks.
#include "corvane/diff/scroll/scroll_mapping.h"

#include <algorithm>

scroll_mapping build_scroll_mapping(const std::vector<scroll_hunk>& hunks,
                                    const std::array<int64_t, 4>& line_counts) {
    scroll_mapping mapping;
    mapping.reserve(hunks.size() * 2 + 1);
    // The line after the previous hunk, per text.
    std::array<int64_t, 4> end{};
    for (const scroll_hunk& hunk : hunks) {
        scroll_segment before;
        scroll_segment inside;
        for (size_t t = 0; t < 4; ++t) {
            before.counts[t] = hunk.start[t] - end[t];
            inside.counts[t] = hunk.count[t];
            end[t] = hunk.start[t] + hunk.count[t];
        }
        mapping.push_back(before);
        mapping.push_back(inside);
    }
    // Without hunks this is the only segment and spans each whole text.
    scroll_segment rest;
    for (size_t t = 0; t < 4; ++t)
        rest.counts[t] = line_counts[t] - end[t];
    mapping.push_back(rest);
    return mapping;
}

std::vector<fluid_chunk> to_fluid_chunks(const scroll_mapping& mapping) {
    std::vector<fluid_chunk> chunks(mapping.size());
    // Clamped before the cast, as -1 would turn into a huge unsigned count.
    for (size_t i = 0; i < mapping.size(); ++i)
        for (size_t t = 0; t < 4; ++t)
            chunks[i].lines[t] = uint64_t(std::max<int64_t>(0, mapping[i].counts[t]));
    return chunks;
}
