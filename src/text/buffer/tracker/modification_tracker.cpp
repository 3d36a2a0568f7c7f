/*
 * Keeps the current text as a row of segments, each a span of the reference or inserted
 * characters, and updates it edit by edit. on_insert and on_erase locate the place with
 * find_segment, split, grow or join segments there, put reference characters into store_ and then
 * normalise an inserted run near the edit. Only the first valid_ segments have a correct start: an
 * edit lowers valid_, and find_segment fills the starts in again as far as it needs.
 */
#include "text/buffer/tracker/modification_tracker.h"

#include <algorithm>

namespace {

const std::u32string line_feed = U"\n";

} // namespace

void modification_tracker::reset(int64_t reference_size) {
    segments_.clear();
    if (reference_size > 0)
        segments_.push_back(tracker_segment::of_reference(0, reference_size));
    valid_ = 0;
    reference_size_ = reference_size;
    store_.clear();
}

void modification_tracker::lower_valid(size_t index) {
    valid_ = std::min(valid_, index);
}

size_t modification_tracker::find_segment(int64_t p) {
    if (valid_ > 0) {
        const tracker_segment& last = segments_[valid_ - 1];
        if (last.start + last.length() >= p) {
            auto it =
                std::partition_point(segments_.begin(), segments_.begin() + static_cast<ptrdiff_t>(valid_),
                                     [&](const tracker_segment& s) { return s.start + s.length() < p; });
            return static_cast<size_t>(it - segments_.begin());
        }
    }
    // Carries on from the end of the valid prefix and stops at the first segment reaching p. With
    // lengths 5, 3 and 4, p = 5 gives segment 0 and p = 6 gives segment 1, whose start becomes 5.
    int64_t running = valid_ > 0 ? segments_[valid_ - 1].start + segments_[valid_ - 1].length() : 0;
    for (size_t i = valid_; i < segments_.size(); ++i) {
        segments_[i].start = running;
        valid_ = i + 1;
        running += segments_[i].length();
        if (running >= p)
            return i;
    }
    return segments_.size();
}

// The size test catches a reference segment cut at an end: erasing the last 3 of 10 characters
// leaves one reference segment, but 7 is not 10.
bool modification_tracker::has_modifications(int64_t buffer_size) const {
    return segments_.size() > 1 || (segments_.size() == 1 && segments_[0].is_inserted()) ||
           reference_size_ != buffer_size;
}

size_t modification_tracker::bytes() const {
    size_t total = sizeof(*this) + store_.bytes();
    for (const tracker_segment& s : segments_)
        total += sizeof(s) + (s.chars.capacity() > 3 ? s.chars.capacity() * sizeof(char32_t) : 0);
    return total;
}

bool modification_tracker::mergeable(size_t i) const {
    const tracker_segment& x = segments_[i];
    const tracker_segment& y = segments_[i + 1];
    if (x.is_inserted() != y.is_inserted())
        return false;
    // Reference spans [0, 5) and [5, 9) join; [0, 5) and [7, 9) don't, because the erased
    // characters 5 and 6 belong between them.
    return x.is_inserted() || x.ref_end() == y.ref_start;
}

void modification_tracker::merge_with_next(size_t i) {
    tracker_segment& x = segments_[i];
    tracker_segment& y = segments_[i + 1];
    if (x.is_inserted())
        x.chars += y.chars;
    else
        x.ref_length += y.ref_length;
    segments_.erase(segments_.begin() + static_cast<ptrdiff_t>(i) + 1);
}

void modification_tracker::on_insert(int64_t p, const std::u32string& chars, char32_t before,
                                     char32_t after) {
    if (chars.empty())
        return;
    auto at = [&](size_t i) { return segments_.begin() + static_cast<ptrdiff_t>(i); };
    size_t s = find_segment(p);
    if (segments_.empty()) {
        segments_.push_back(tracker_segment::of_inserted(chars));
        lower_valid(0);
        return;
    }
    if (s == segments_.size())
        s = segments_.size() - 1; // past the end: a caller out of step appends
    tracker_segment& seg = segments_[s];
    int64_t off = std::min(p - seg.start, seg.length());
    size_t received = s;
    if (off <= 0) {
        if (seg.is_inserted()) {
            seg.chars.insert(0, chars);
        } else {
            // This line feed is the reference character at seg.ref_start; it goes into store_
            // although nothing erased it.
            if (after == U'\n')
                store_.add(seg.ref_start, line_feed);
            segments_.insert(at(s), tracker_segment::of_inserted(chars));
        }
    } else if (seg.is_inserted()) {
        bool at_end = off == seg.length();
        seg.chars.insert(static_cast<size_t>(off), chars);
        if (at_end && after == U'\n' && s + 1 < segments_.size())
            store_.add(segments_[s + 1].ref_start, line_feed);
    } else {
        // Copied out because inserting into the deque below invalidates seg. Inserting "xy" at 4
        // in [0, 10) gives [0, 4), "xy", [4, 10).
        int64_t r = seg.ref_start, length = seg.ref_length;
        received = s + 1;
        // At the boundary the inserted segment that follows takes the characters, so that two
        // inserted segments don't end up side by side.
        if (off == length && s + 1 < segments_.size() && segments_[s + 1].is_inserted()) {
            segments_[s + 1].chars.insert(0, chars);
        } else {
            seg.ref_length = off;
            segments_.insert(at(s + 1), tracker_segment::of_inserted(chars));
            if (off < length)
                segments_.insert(at(s + 2), tracker_segment::of_reference(r + off, length - off));
            if (off < length && after == U'\n')
                store_.add(r + off, line_feed);
        }
        if (before == U'\n')
            store_.add(r + off - 1, line_feed);
    }
    lower_valid(received);
    normalise(received);
}

void modification_tracker::on_erase(int64_t p, int64_t n, const std::u32string& erased) {
    if (n <= 0 || segments_.empty())
        return;
    auto at = [&](size_t i) { return segments_.begin() + static_cast<ptrdiff_t>(i); };
    size_t first = find_segment(p);
    size_t i = first;
    int64_t off = i < segments_.size() ? p - segments_[i].start : 0;
    lower_valid(first);
    size_t used = 0; // characters of erased consumed
    while (n > 0 && i < segments_.size()) {
        tracker_segment& seg = segments_[i];
        int64_t length = seg.length();
        // find_segment gives a boundary to the segment before it, so the erasure may begin one
        // segment later.
        if (off >= length) {
            off -= length;
            ++i;
            continue;
        }
        // Inserted characters were never in the reference, so they go without being stored; used
        // still moves on to stay in step with erased.
        if (seg.is_inserted()) {
            int64_t k = std::min(length - off, n);
            seg.chars.erase(static_cast<size_t>(off), static_cast<size_t>(k));
            used += static_cast<size_t>(k);
            n -= k;
            if (seg.chars.empty())
                segments_.erase(at(i));
            else
                ++i;
            off = 0;
            continue;
        }
        int64_t r = seg.ref_start;
        size_t left = used < erased.size() ? erased.size() - used : 0;
        size_t stored = std::min(static_cast<size_t>(length - off), left);
        store_.add(r + off, erased.substr(used, stored));
        // The erasure ends inside this segment: erasing 2 at 4 in [0, 10) leaves [0, 4) and [6,
        // 10).
        if (n < length - off) {
            tracker_segment rest = tracker_segment::of_reference(r + off + n, length - off - n);
            if (off == 0) {
                seg = rest;
            } else {
                seg.ref_length = off;
                segments_.insert(at(i + 1), rest);
            }
            break;
        }
        used += static_cast<size_t>(length - off);
        n -= length - off;
        if (off == 0) {
            segments_.erase(at(i));
        } else {
            seg.ref_length = off;
            ++i;
        }
        off = 0;
    }
    // Join what the erasure brought together.
    size_t low = first > 0 ? first - 1 : 0;
    // Goes from the back so that a merge doesn't shift the indexes still to come. low takes in the
    // segment before the edit: with "x" erased from between [0, 3) and [3, 8), the two become [0,
    // 8).
    for (size_t j = std::min(i + 1, segments_.size()); j-- > low;)
        if (j + 1 < segments_.size() && mergeable(j))
            merge_with_next(j);
    lower_valid(low);
    if (segments_.empty())
        return;
    size_t cur = std::min(find_segment(p), segments_.size() - 1);
    // Erasing can bring reference characters to an end of an inserted run: with "b" replaced by
    // "xby", erasing "x" leaves "by", whose "b" can return to the reference. Only the first
    // inserted segment met in this order is normalised.
    for (ptrdiff_t step : {0, 1, 2, -1, -2}) {
        ptrdiff_t k = static_cast<ptrdiff_t>(cur) + step;
        if (k >= 0 && k < static_cast<ptrdiff_t>(segments_.size()) &&
            segments_[static_cast<size_t>(k)].is_inserted()) {
            normalise(static_cast<size_t>(k));
            break;
        }
    }
}
