/*
 * Answers two questions about the tracked segments: where the nearest inserted text lies from a
 * position, and what has to be put back to undo the changes touching given regions. A revert
 * record pairs a region of the current text with the reference text to stand there, so an empty
 * region is a pure deletion and an empty text a pure insertion. revert_records walks the segments
 * for each region and passes its findings to record_list, which joins those that touch; regions
 * should therefore come in text order.
 */
#include "text/buffer/tracker/modification_tracker.h"

text_region modification_tracker::changed_region_near(int64_t p, bool forward) {
    if (segments_.empty())
        return text_region{0, 0, -1.0};
    size_t s = find_segment(p);
    int64_t start;
    if (forward) {
        if (s == segments_.size())
            return text_region{0, 0, -1.0};
        start = segments_[s].start;
        for (size_t i = s; i < segments_.size(); ++i) {
            int64_t length = segments_[i].length();
            if (segments_[i].is_inserted())
                return text_region{start, start + length, -1.0};
            // Positions are summed from lengths, as find_segment need not have brought the starts
            // beyond s up to date.
            start += length;
        }
        return text_region{0, 0, -1.0};
    }
    if (s == segments_.size()) {
        s = segments_.size() - 1;
        start = segments_[s].start;
    } else if (p == segments_[s].start + segments_[s].length() && s + 1 < segments_.size()) {
        // On the seam between two segments the search begins with the one starting at p, so an
        // insertion directly after p is found before an earlier one.
        ++s;
        start = p;
    } else {
        start = segments_[s].start;
    }
    for (size_t i = s + 1; i-- > 0;) {
        if (i < s)
            start -= segments_[i].length();
        if (segments_[i].is_inserted())
            return text_region{start, start + segments_[i].length(), -1.0};
    }
    return text_region{0, 0, -1.0};
}

namespace {

// Records grow in text order: a region touching the last record joins it.
class record_list {
public:
    explicit record_list(std::vector<revert_record>& out) : out_(out) {}

    void inserted(int64_t t, int64_t length) {
        if (!out_.empty()) {
            text_region& last = out_.back().region;
            if (last.a == t && last.b == t + length)
                return;
            if (last.b == t) {
                last.b = t + length;
                return;
            }
        }
        out_.push_back(revert_record{text_region{t, t + length, -1.0}, {}});
    }

    void deleted(int64_t t, const std::u32string& run) {
        if (!out_.empty()) {
            revert_record& last = out_.back();
            // A run already recorded at this place by an earlier region's walk.
            if (last.region.b == t && last.text == run)
                return;
            // An insertion at 5 to 8 followed by a deletion at 8 ends up as one record, region 5
            // to 8 with the removed run as its text: a replacement.
            if (last.region.b == t) {
                last.text += run;
                return;
            }
        }
        out_.push_back(revert_record{text_region{t, t, -1.0}, run});
    }

private:
    std::vector<revert_record>& out_;
};

} // namespace

std::vector<revert_record> modification_tracker::revert_records(const std::vector<text_region>& regions) {
    std::vector<revert_record> out;
    record_list records(out);
    std::u32string run;
    for (const text_region& region : regions) {
        int64_t s = std::min(region.a, region.b), n = std::max(region.a, region.b) - s;
        size_t first = find_segment(s);
        if (first == segments_.size())
            find_segment(INT64_MAX); // every start valid for the end position below
        int64_t off = first < segments_.size() ? s - segments_[first].start : 0;
        bool known = s == 0;
        int64_t q = 0;
        // Starting in inserted text, the reference position is known from the segment before, so a
        // deletion hidden behind the insertion shows up at the next reference segment. Starting in
        // reference text after position 0 it stays unknown, and a deletion before that segment is
        // not taken.
        if (first < segments_.size() && segments_[first].is_inserted()) {
            known = true;
            q = first > 0 ? segments_[first - 1].ref_end() : 0;
        }
        bool reached_end = true;
        int64_t t = first < segments_.size() ? segments_[first].start : 0;
        for (size_t i = first; i < segments_.size(); ++i, off = 0) {
            const tracker_segment& seg = segments_[i];
            int64_t length = seg.length();
            if (seg.is_inserted()) {
                // The whole segment is recorded even when the region covers only part of it or
                // merely starts at its end.
                records.inserted(t, length);
            } else {
                if (known && q != seg.ref_start) {
                    run.clear();
                    store_.range(q, seg.ref_start - q, run);
                    records.deleted(t, run);
                }
                known = true;
                q = seg.ref_end();
            }
            t += length;
            if (off == length)
                continue;
            if (length - off < n) {
                n -= length - off;
                continue;
            }
            if (!seg.is_inserted()) {
                // A region reaching the end of the text also takes a deletion at the very end.
                reached_end = i + 1 == segments_.size() && length - off == n;
                break;
            }
            // Going on with nothing left lets the next reference segment report a deletion beside
            // the insertion. With reference 0 to 5, inserted "xyz" and reference from 7, the
            // region 6 to 7 gives the record 5 to 8 with reference characters 5 and 6.
            n = 0;
        }
        // Also covers an empty text: with no segments and a region at 0, q is still 0 and the
        // whole reference is asked for at position 0.
        if (reached_end && known && q != reference_size_) {
            int64_t text_end = t;
            if (first == segments_.size())
                text_end = segments_.empty() ? 0 : segments_.back().start + segments_.back().length();
            run.clear();
            store_.range(q, reference_size_ - q, run);
            records.deleted(text_end, run);
        }
    }
    return out;
}
