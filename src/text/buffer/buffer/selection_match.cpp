// The match-selection cache: occurrences of the match pattern around the visible text.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"

#include <algorithm>

void TextBufferSelection::set_match_pattern(const std::u32string& pattern) {
    // An unchanged pattern keeps the cached matches; a new one forces match_regions to search
    // afresh.
    if (pattern == match_pattern_)
        return;
    match_pattern_ = pattern;
    match_stale_ = true;
}

const region_set& TextBufferSelection::match_regions(text_region visible) {
    bool may_extend = false;
    // The cache can grow only when the visible text touches the stretch already searched. Joining
    // two separate stretches would mark the unsearched gap between them as done.
    if (region_intersects(visible, match_searched_))
        may_extend = !match_stale_;
    else
        match_stale_ = true;
    const int64_t w = int64_t(match_pattern_.size());
    // Widened by the pattern's length on both sides, so matches cut by the visible edge are found
    // whole: for [100, 200) and a pattern of 3, the search covers [97, 203), kept within the
    // buffer.
    const text_region search{std::max<int64_t>(region_begin(visible) - w, 0),
                             std::min(region_end(visible) + w, buffer_->size()), -1.0};
    if (may_extend) {
        if (w == 0 || region_contains(match_searched_, visible))
            return match_regions_;
        region_set found;
        buffer_->find(match_pattern_, search, found);
        for (const text_region& r : found.regions)
            region_set_add(match_regions_, r);
        const double xpos = visible.xpos;
        match_searched_ = region_cover(visible, match_searched_);
        match_searched_.xpos = xpos;
        return match_regions_;
    }
    ++match_regions_.counter;
    match_regions_.regions.clear();
    if (w > 0)
        buffer_->find(match_pattern_, search, match_regions_);
    match_searched_ = visible;
    match_stale_ = false;
    return match_regions_;
}
