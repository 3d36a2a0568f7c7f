// How a buffer's text differs from its reference text (the text as loaded or as last taken as
// reference): segments that are spans of the reference or inserted text, plus the reference
// characters edits removed. It never copies the whole reference.
#pragma once

#include "text/buffer/tracker/reference_store.h"
#include "text/storage/records/text_region.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Larger references are not tracked: edits stop being fed to the tracker.
constexpr int64_t tracking_size_limit = 1048576;

// The tracking-active test: a buffer with a source or a reference taken, whose reference is small
// enough.
inline bool modification_tracking_active(bool has_source, bool reference_set, int64_t reference_size) {
    return (has_source || reference_set) && reference_size <= tracking_size_limit;
}

// Kinds of a line or region against the reference.
enum modification_kind : int32_t {
    modification_none = 0,
    modification_changed = 1,
    // Inserted text: the region starts inside it, it holds the line feed ending the region, or both.
    modification_inserted_start = 2,
    modification_inserted_end = 3,
    modification_inserted_both = 4,
    // Reference text was deleted just before / just after the region.
    modification_deleted_before = 5,
    modification_deleted_after = 6,
};

struct tracker_segment {
    enum : int32_t { reference = 0, inserted = 1 };
    int32_t kind = reference;
    // Start in the current text; valid only within the tracker's valid prefix.
    int64_t start = 0;
    // Reference segments: the span [ref_start, ref_start + ref_length) of the reference.
    int64_t ref_start = 0;
    int64_t ref_length = 0;
    // Inserted segments: the characters.
    std::u32string chars;

    static tracker_segment of_reference(int64_t start, int64_t length) {
        tracker_segment s;
        s.ref_start = start;
        s.ref_length = length;
        return s;
    }
    static tracker_segment of_inserted(std::u32string chars) {
        tracker_segment s;
        s.kind = inserted;
        s.chars = std::move(chars);
        return s;
    }

    bool is_inserted() const { return kind == inserted; }
    int64_t length() const { return kind == inserted ? static_cast<int64_t>(chars.size()) : ref_length; }
    int64_t ref_end() const { return ref_start + ref_length; }
};

// A region of the current text (a = begin, b = end) and the reference text that replaces it.
struct revert_record {
    text_region region;
    std::u32string text;
};

class modification_tracker {
public:
    // A reference of n characters, equal to the current text. Called when a storage is installed,
    // when a reference is taken and when the buffer is cleared.
    void reset(int64_t reference_size);

    // Recording edits. on_insert comes after the buffer inserted chars at p; before and after are
    // the code points around p read before the insertion (0 outside the text). on_erase comes
    // before the n characters erased leave the buffer. A replacement is an erasure, then an insertion.
    void on_insert(int64_t p, const std::u32string& chars, char32_t before, char32_t after);
    void on_erase(int64_t p, int64_t n, const std::u32string& erased);

    // A modification_kind for the region, and for each line of a list of line regions (in text
    // order, each without its line feed).
    int32_t region_kind(const text_region& r);
    std::vector<int32_t> line_kinds(const std::vector<text_region>& lines);
    // The nearest inserted run from p onwards (or backwards); (0, 0) when there is none.
    text_region changed_region_near(int64_t p, bool forward);
    // In text order; replaced from the last to the first they give back the reference text.
    std::vector<revert_record> revert_records(const std::vector<text_region>& regions);

    // The first segment ending at or after p (a boundary belongs to the segment before it), or
    // segment_count().
    size_t find_segment(int64_t p);
    const tracker_segment& segment_at(size_t index) const { return segments_[index]; }
    size_t segment_count() const { return segments_.size(); }
    // Segments whose cached start is up to date.
    size_t valid_starts() const { return valid_; }

    // More than one segment, one inserted segment, or a size change.
    bool has_modifications(int64_t buffer_size) const;
    int64_t reference_size() const { return reference_size_; }
    const reference_store& store() const { return store_; }
    // Memory held, for measuring.
    size_t bytes() const;

private:
    void lower_valid(size_t index);
    // Moves an inserted run's ends back into reference text where the store shows the characters
    // are the reference's own, so typing back what was erased leaves no modification.
    void normalise(size_t index);
    // Segments i and i + 1: both inserted, or reference spans that continue each other.
    bool mergeable(size_t i) const;
    void merge_with_next(size_t i);

    std::deque<tracker_segment> segments_;
    size_t valid_ = 0;
    int64_t reference_size_ = 0;
    reference_store store_;
};
