// Regular-expression matches inside buffer ranges, over the program's own engine.
#include "text/buffer/commands/pattern_find.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/regions/region_ops.h"
#include "text/regex/api/fast_regex_set.h"
#include "text/regex/match/match_scratch.h"

#include "core/text/unicode.h"

// Copies each range's text out of the buffer, runs the compiled expression over that copy and
// turns the hits back into buffer offsets. Hits wait in a local list and reach out only after
// every range is done, so a failure in a later range adds nothing. TextBuffer::find comes here
// with one range, unless the buffer has its own find_ function.
bool find_pattern_in_ranges(TextBuffer& buffer, const std::string& pattern, const region_set& ranges,
                            region_set& out) {
    fast_regex_set regex;
    regex.compile(nullptr, {pattern_spec{substring(pattern)}});
    if (regex.slot_counts.empty() || regex.slot_counts[0] < 0)
        return false;
    match_scratch scratch;
    std::vector<text_region> found;
    for (const text_region& range : ranges.regions) {
        const int64_t begin = region_begin(range);
        const std::u32string text = buffer.substr(range);
        const char32_t* start = text.data();
        const char32_t* end = text.data() + text.size();
        // The end position is searched too, so an empty match can be found there.
        for (const char32_t* p = start; p <= end;) {
            regex_span32 match{nullptr, nullptr};
            if (regex.search(p, end, start, end, 0, &match, nullptr, scratch, {}) < 0) {
                // A negative result means no match or a search that gave up; only the scratch
                // tells which.
                if (scratch.failure())
                    return false;
                break;
            }
            found.push_back(make_region(begin + (match.first - start), begin + (match.second - start)));
            // An empty match moves on by one, or the loop would find it forever; in a 3-character
            // range one at 3 sets p to 4 and ends the loop.
            p = match.second > match.first ? match.second : match.first + 1;
        }
    }
    region_set_add_all(out, found);
    return true;
}

void TextBuffer::find(const std::u32string& pattern, text_region within, region_set& out) {
    if (find_) {
        find_(*this, pattern, within, out);
        return;
    }
    find_pattern_in_ranges(*this, utf32_to_utf8(u32_range(pattern)), region_set_from_region(within), out);
}
