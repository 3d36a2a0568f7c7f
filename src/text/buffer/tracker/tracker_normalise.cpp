/*
 * Moves the borders of one inserted segment so that characters at its ends which repeat adjoining
 * deleted reference text go back to the neighbouring reference segments. Absorbing a short
 * reference run comes first, as it lengthens the inserted text and gives the trims more to match.
 * The end is trimmed before the start, whose limit depends on the border just moved. Text can be
 * compared only where store_ holds it, and c is kept on the inserted segment while others come and
 * go.
 */
#include "text/buffer/tracker/modification_tracker.h"

#include <algorithm>

namespace {

bool ends_with(const std::u32string& text, const std::u32string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool starts_with(const std::u32string& text, const std::u32string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

void modification_tracker::normalise(size_t c) {
    auto at = [&](size_t i) { return segments_.begin() + static_cast<ptrdiff_t>(i); };
    // Must reach back to c - 2: once c - 1 is absorbed, the start trim can lengthen that segment,
    // which shifts everything after it.
    lower_valid(c >= 2 ? c - 2 : 0);
    std::u32string q, gap;

    // Slide back over a reference run B between two reference segments when the inserted text ends
    // with what B would repeat.
    if (c >= 2 && !segments_[c - 2].is_inserted() && !segments_[c - 1].is_inserted()) {
        const tracker_segment& a = segments_[c - 2];
        const tracker_segment& b = segments_[c - 1];
        if (store_.range(b.ref_start, b.ref_length, q)) {
            // range leaves its output untouched on failure, so without this a gap that is not
            // stored would be read as old text instead of as empty.
            gap.clear();
            store_.range(a.ref_end(), b.ref_start - a.ref_end(), gap);
            // Only the part of B longer than the gap has to be repeated. With a gap of 1 and B
            // "abc", the inserted text must end with "bc"; with a gap of 3 or more the suffix is
            // empty and B is absorbed whatever was inserted.
            size_t k = std::min(gap.size(), q.size());
            if (ends_with(segments_[c].chars, q.substr(k))) {
                segments_[c].chars.insert(0, q);
                segments_.erase(at(c - 1));
                --c;
            }
        }
    }

    // Slide forward, the mirror image.
    if (c + 2 < segments_.size() && !segments_[c + 2].is_inserted() && !segments_[c + 1].is_inserted()) {
        const tracker_segment& b = segments_[c + 1];
        const tracker_segment& a = segments_[c + 2];
        if (store_.range(b.ref_start, b.ref_length, q)) {
            gap.clear();
            store_.range(b.ref_end(), a.ref_start - b.ref_end(), gap);
            size_t limit = std::min(q.size(), gap.size()), k = 0;
            while (k < limit && q[q.size() - 1 - k] == gap[k])
                ++k;
            if (starts_with(segments_[c].chars, q.substr(0, q.size() - k))) {
                segments_[c].chars += q;
                segments_.erase(at(c + 1));
            }
        }
    }

    // Trim the end: characters that repeat the reference just before the next segment go to it.
    {
        tracker_segment& seg = segments_[c];
        bool last = c + 1 == segments_.size();
        int64_t a = last ? reference_size_ : segments_[c + 1].ref_start;
        auto piece = a > 0 ? store_.holding(a - 1) : store_.end();
        if (piece != store_.end()) {
            int64_t count = 0, length = static_cast<int64_t>(seg.chars.size());
            while (count < length && a - 1 - count >= piece->first &&
                   seg.chars[static_cast<size_t>(length - 1 - count)] ==
                       piece->second[static_cast<size_t>(a - 1 - count - piece->first)])
                ++count;
            // The next segment may grow back only as far as the previous one's end, or two
            // segments would claim the same reference characters. With ends at 4 and 10, inserted
            // "xyab" and "ab" stored at 8, count is 2 and the next segment then starts at 8.
            if (c > 0)
                count = std::min(count, a - segments_[c - 1].ref_end());
            if (count > 0) {
                seg.chars.erase(static_cast<size_t>(length - count));
                if (last) {
                    segments_.insert(at(c + 1),
                                     tracker_segment::of_reference(reference_size_ - count, count));
                } else {
                    segments_[c + 1].ref_start -= count;
                    segments_[c + 1].ref_length += count;
                }
            }
        }
    }

    // Trim the start: characters that repeat the reference just after the previous segment go to it.
    {
        int64_t b = c > 0 ? segments_[c - 1].ref_end() : 0;
        auto piece = store_.holding(b);
        if (piece != store_.end()) {
            const std::u32string& chars = segments_[c].chars;
            int64_t count = 0, length = static_cast<int64_t>(chars.size());
            int64_t piece_end = piece->first + static_cast<int64_t>(piece->second.size());
            while (count < length && b + count < piece_end &&
                   chars[static_cast<size_t>(count)] ==
                       piece->second[static_cast<size_t>(b + count - piece->first)])
                ++count;
            // Read again because the end trim may have moved it. For inserted "aXa" over a deleted
            // "a", the end trim takes that one reference character, so next_start - b is 0 and the
            // leading "a" stays inserted.
            int64_t next_start = c + 1 < segments_.size() ? segments_[c + 1].ref_start : reference_size_;
            count = std::min(count, next_start - b);
            if (count > 0) {
                segments_[c].chars.erase(0, static_cast<size_t>(count));
                if (c > 0) {
                    segments_[c - 1].ref_length += count;
                } else {
                    segments_.insert(at(0), tracker_segment::of_reference(0, count));
                    // The new front segment pushes the inserted one up by one; the check below
                    // must still look at the inserted segment.
                    ++c;
                }
            }
        }
    }

    // When the trims used up the whole insertion, the segments on either side become neighbours
    // and are joined if mergeable accepts them.
    if (segments_[c].chars.empty()) {
        segments_.erase(at(c));
        if (c > 0 && c < segments_.size() && mergeable(c - 1))
            merge_with_next(c - 1);
    }
}
