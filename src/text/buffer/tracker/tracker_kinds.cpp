/*
 * Classifies line regions by how their text differs from the reference. region_kind walks the
 * segments from the region's start, tracking the width still to cover and the reference position
 * reached; a jump in that position between reference segments is a deletion. The flags gathered on
 * the way are reduced to one kind at the end. line_kinds runs this per line and then adjusts
 * neighbouring results, so its answer for a line can differ from region_kind's.
 */
#include "text/buffer/tracker/modification_tracker.h"

#include <algorithm>

int32_t modification_tracker::region_kind(const text_region& r) {
    int64_t s = std::min(r.a, r.b), n = std::max(r.a, r.b) - s;
    // c: changed; d, f: deletion after / before; e: inserted text holds the ending line feed;
    // g: reference text inside; v: inserted text inside.
    bool c = false, d = false, e = false, f = false, g = false, v = false;
    size_t first = find_segment(s);
    int64_t off = first < segments_.size() ? s - segments_[first].start : 0;

    bool starts_inside = false;
    // Starting strictly within inserted text sets starts_inside; starting at its very end does so
    // only when the reference character before the insertion is not a stored line feed.
    if (first < segments_.size() && off > 0 && segments_[first].is_inserted()) {
        starts_inside = off != segments_[first].length();
        if (first > 0 && store_.char_at(segments_[first - 1].ref_end() - 1) != U'\n')
            starts_inside = true;
    }

    // q: the reference position reached, when known.
    bool known = s == 0;
    int64_t q = 0;
    if (first < segments_.size() && segments_[first].is_inserted() && first > 0) {
        known = true;
        q = segments_[first - 1].ref_end();
    }

    int64_t w = n;
    for (size_t i = first; i < segments_.size(); ++i, off = 0) {
        const tracker_segment& seg = segments_[i];
        int64_t length = seg.length();
        if (off == length) {
            if (!seg.is_inserted() && i + 1 < segments_.size() && !segments_[i + 1].is_inserted()) {
                if (store_.char_at(segments_[i + 1].ref_start - 1) == U'\n') {
                    f = true;
                    // Leaving before q is set keeps the next segment from judging this same gap
                    // again.
                    continue;
                }
                c = true;
            }
            if (!seg.is_inserted()) {
                known = true;
                q = seg.ref_end();
            }
            continue;
        }
        if (!seg.is_inserted()) {
            int64_t ref = seg.ref_start;
            if (known && q != ref) {
                if (s == 0 && i == 0 && store_.char_at(ref - 1) == U'\n')
                    f = true;
                else if (w > 0 || store_.char_at(q) != U'\n')
                    c = true;
                else
                    d = true;
            }
            // A width equal to the rest goes on with w at 0, so a deletion right at the region's
            // end is still seen. Stopping short clears known, or the reference after this point
            // would count as deleted below.
            if (w < length - off) {
                known = false;
                break;
            }
            known = true;
            q = ref + length;
            w -= length - off;
            g = true;
        } else if ((store_.char_at(q) != U'\n' && q != reference_size_) || n == 0 || w > 0) {
            // With a reference segment of 3, then inserted "xy\n", the region 3 to 5 has off 0 and
            // w 2 here: chars[2], just past the region, is the line feed, so the result is
            // modification_inserted_end.
            if (off + w < length && seg.chars[static_cast<size_t>(off + w)] == U'\n')
                e = true;
            w = w < length - off ? 0 : w - (length - off);
            v = true;
        }
    }
    if (known && q != reference_size_) {
        if (store_.char_at(q) == U'\n')
            d = true;
        else
            c = true;
    }

    if (c || (v && g) || (v && (d || f)))
        return modification_changed;
    if (e && starts_inside)
        return modification_inserted_both;
    if (starts_inside)
        return modification_inserted_start;
    if (e)
        return modification_inserted_end;
    if (v)
        return modification_changed;
    if (f)
        return modification_deleted_before;
    if (d)
        return modification_deleted_after;
    return modification_none;
}

namespace {

bool is_inserted_kind(int32_t kind) {
    return kind >= modification_inserted_start && kind <= modification_inserted_both;
}

} // namespace

std::vector<int32_t> modification_tracker::line_kinds(const std::vector<text_region>& lines) {
    std::vector<int32_t> kinds;
    kinds.reserve(lines.size());
    for (const text_region& line : lines)
        kinds.push_back(region_kind(line));
    if (kinds.size() < 2)
        return kinds;
    for (size_t i = 1; i < kinds.size(); ++i) {
        bool pair = (kinds[i - 1] == modification_inserted_both && kinds[i] == modification_inserted_end) ||
                    (kinds[i - 1] == modification_inserted_end && kinds[i] == modification_inserted_start);
        if (!pair)
            continue;
        kinds[i] = modification_changed;
        if (lines[i - 1].a == lines[i - 1].b) {
            kinds[i - 1] = modification_none;
            kinds[i] = modification_inserted_start;
        }
    }
    // Changed spreads through runs of inserted kinds, first downwards, then upwards. A pair end,
    // start on non-empty lines is end, changed by now, and the upward pass makes it changed,
    // changed.
    for (size_t i = 1; i < kinds.size(); ++i)
        if (is_inserted_kind(kinds[i]) && kinds[i - 1] == modification_changed)
            kinds[i] = modification_changed;
    for (size_t i = kinds.size() - 1; i-- > 0;)
        if (is_inserted_kind(kinds[i]) && kinds[i + 1] == modification_changed)
            kinds[i] = modification_changed;
    return kinds;
}
