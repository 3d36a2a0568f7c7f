// Three-way merge text: two line diffs against the base, combined into regions; conflicts narrowed
// to the lines on which the sides disagree, close conflicts joined, then the text written.
#include "ostrel/diff/merge_text.h"

#include "core/diff/diff_lines.h"

#include <algorithm>

namespace ostrel {

namespace {

// Merges two edited texts with their common base, line by line, and reports the changed or
// conflicting regions along with the text. Hunks of both diffs are fed in base order to
// region_builder, which joins those that touch; conflicts are then split, regrouped and numbered,
// and the output is written in one walk over the regions. Text outside the regions is taken from
// ours, so the regions must stay sorted and apart in ours. The line indexes point into the input
// texts, which must live until the merge is done.
constexpr uint64_t join_distance = 3;

// The start of every line of a text and, last, its end. A last piece without a line feed is a line.
class line_index {
public:
    explicit line_index(substring text) {
        for (const char* p = text.begin; p < text.end;) {
            starts_.push_back(p);
            const char* lf = substring(p, text.end).find_char('\n');
            p = lf ? lf + 1 : text.end;
        }
        // The end acts as a sentinel, so line i always spans starts_[i] to starts_[i + 1]. "a\nb"
        // stores three pointers and counts two lines; an empty text stores one and counts none.
        starts_.push_back(text.end);
    }

    uint64_t count() const { return starts_.size() - 1; }
    // Lines [first, first + n), clamped to the text.
    substring lines(uint64_t first, uint64_t n) const {
        const uint64_t a = std::min(first, count());
        const uint64_t b = std::min(first + n, count());
        return substring(starts_[a], starts_[b]);
    }

private:
    std::vector<const char*> starts_;
};

// The values index delta_, so they must stay 0 and 1.
enum side { ours_side = 0, theirs_side = 1 };

// This and the next two accessors return references, so take can update either side with the same
// code.
uint64_t& start_of(merge_region& r, side s) {
    return s == ours_side ? r.ours_start : r.theirs_start;
}
uint64_t& count_of(merge_region& r, side s) {
    return s == ours_side ? r.ours_count : r.theirs_count;
}
bool& flag_of(merge_region& r, side s) {
    return s == ours_side ? r.from_ours : r.from_theirs;
}

// Grows the region list one hunk at a time. Hunks of both sides must arrive in ascending base
// order, because a new hunk is compared with the last region alone.
class region_builder {
public:
    region_builder(const line_index& ours, const line_index& theirs) : ours_(ours), theirs_(theirs) {}

    void take(const diff_hunk& h, side s) {
        const side t = s == ours_side ? theirs_side : ours_side;
        if (regions_.empty() || h.old_start > regions_.back().base_start + regions_.back().base_count) {
            merge_region r;
            r.base_start = h.old_start;
            r.base_count = h.old_count;
            start_of(r, s) = h.new_start;
            count_of(r, s) = h.new_count;
            start_of(r, t) = uint64_t(int64_t(h.old_start) + delta_[t]);
            count_of(r, t) = h.old_count;
            const uint64_t last_base_end =
                regions_.empty() ? 0 : regions_.back().base_start + regions_.back().base_count;
            r.result_start = result_position_ + (h.old_start - last_base_end);
            r.result_count = h.new_count;
            flag_of(r, s) = true;
            result_position_ = r.result_start + h.new_count;
            regions_.push_back(r);
        } else {
            // Touching or overlapping changes join the last region.
            merge_region& r = regions_.back();
            flag_of(r, s) = true;
            const uint64_t region_end = r.base_start + r.base_count;
            const uint64_t hunk_end = h.old_start + h.old_count;
            if (hunk_end > region_end) {
                const uint64_t n = hunk_end - region_end;
                r.base_count += n;
                count_of(r, t) += n;
                count_of(r, s) += n;
            }
            count_of(r, s) = uint64_t(int64_t(count_of(r, s)) + int64_t(h.new_count) - int64_t(h.old_count));
            // If both sides made the same change, the region stays a plain one with both flags
            // set. Once set, conflict is not cleared by later hunks.
            if (!r.conflict &&
                ours_.lines(r.ours_start, r.ours_count) != theirs_.lines(r.theirs_start, r.theirs_count)) {
                r.conflict = true;
                r.result_count = 1;
                result_position_ = r.result_start + 1;
            }
        }
        // Updated last, for the hunks that follow. It is signed because a side may have lost
        // lines.
        delta_[s] += int64_t(h.new_count) - int64_t(h.old_count);
    }

    std::vector<merge_region> take_regions() { return std::move(regions_); }

private:
    const line_index& ours_;
    const line_index& theirs_;
    std::vector<merge_region> regions_;
    int64_t delta_[2] = {0, 0};
    uint64_t result_position_ = 0;
};

std::vector<merge_region> combine(const std::vector<diff_hunk>& ours_hunks,
                                  const std::vector<diff_hunk>& theirs_hunks, const line_index& ours,
                                  const line_index& theirs) {
    region_builder builder(ours, theirs);
    size_t i = 0, j = 0;
    // The end of theirs is tested before its next hunk is read, and the second test does the same
    // for ours.
    while (i < ours_hunks.size() || j < theirs_hunks.size()) {
        // On equal base starts ours goes first.
        if (j == theirs_hunks.size() ||
            (i < ours_hunks.size() && ours_hunks[i].old_start <= theirs_hunks[j].old_start))
            builder.take(ours_hunks[i++], ours_side);
        else
            builder.take(theirs_hunks[j++], theirs_side);
    }
    return builder.take_regions();
}

// Splits each conflict into the stretches on which ours and theirs really differ.
std::vector<merge_region> narrow_conflicts(const std::vector<merge_region>& regions, const line_index& ours,
                                           const line_index& theirs) {
    std::vector<merge_region> narrowed;
    for (const merge_region& r : regions) {
        // With no lines on one side there is nothing the two could share, so the conflict stays
        // whole.
        if (!r.conflict || r.ours_count == 0 || r.theirs_count == 0) {
            narrowed.push_back(r);
            continue;
        }
        // Ours plays the old text and theirs the new one, so old_start counts from the region's
        // start in ours and new_start from its start in theirs.
        const std::vector<diff_hunk> hunks = diff_lines(ours.lines(r.ours_start, r.ours_count),
                                                        theirs.lines(r.theirs_start, r.theirs_count), false);
        if (hunks.empty()) {
            narrowed.push_back(r);
            continue;
        }
        uint64_t shared_before = 0, previous_end = 0;
        for (size_t k = 0; k < hunks.size(); ++k) {
            const diff_hunk& h = hunks[k];
            shared_before += h.old_start - previous_end;
            previous_end = h.old_start + h.old_count;
            merge_region piece;
            piece.ours_start = r.ours_start + h.old_start;
            piece.ours_count = h.old_count;
            piece.theirs_start = r.theirs_start + h.new_start;
            piece.theirs_count = h.new_count;
            piece.result_start = r.result_start + shared_before + k;
            piece.result_count = 1;
            piece.from_ours = piece.from_theirs = piece.conflict = true;
            // The first piece carries the whole base range and later ones an empty range at its
            // end, so base lines are not shown twice and joining the pieces gives the full range
            // again.
            piece.base_start = k == 0 ? r.base_start : r.base_start + r.base_count;
            piece.base_count = k == 0 ? r.base_count : 0;
            narrowed.push_back(piece);
        }
    }
    return narrowed;
}

merge_region join_two(const merge_region& a, const merge_region& b) {
    merge_region j;
    auto span = [](uint64_t s1, uint64_t c1, uint64_t s2, uint64_t c2, uint64_t& start, uint64_t& count) {
        start = std::min(s1, s2);
        count = std::max(s1 + c1, s2 + c2) - start;
    };
    span(a.base_start, a.base_count, b.base_start, b.base_count, j.base_start, j.base_count);
    span(a.ours_start, a.ours_count, b.ours_start, b.ours_count, j.ours_start, j.ours_count);
    span(a.theirs_start, a.theirs_count, b.theirs_start, b.theirs_count, j.theirs_start, j.theirs_count);
    j.result_start = std::min(a.result_start, b.result_start);
    j.result_count = 1;
    j.from_ours = a.from_ours || b.from_ours;
    j.from_theirs = a.from_theirs || b.from_theirs;
    j.conflict = true;
    return j;
}

// Conflicts at most 3 lines of ours apart become one, together with whatever lies between them.
std::vector<merge_region> join_close_conflicts(const std::vector<merge_region>& regions) {
    std::vector<merge_region> joined;
    long last_conflict = -1; // index into joined
    for (const merge_region& r : regions) {
        if (r.conflict && last_conflict >= 0) {
            const merge_region& c = joined[size_t(last_conflict)];
            if (r.ours_start - (c.ours_start + c.ours_count) <= join_distance) {
                // Built before the resize, which destroys the element c refers to.
                const merge_region merged = join_two(c, r);
                // Drops the earlier conflict and the plain regions after it, which the merged
                // range covers. The merged region takes the same index, so last_conflict stays
                // right and the next conflict is measured from the new end.
                joined.resize(size_t(last_conflict));
                joined.push_back(merged);
                continue;
            }
        }
        joined.push_back(r);
        if (r.conflict)
            last_conflict = long(joined.size()) - 1;
    }
    return joined;
}

void number_result(std::vector<merge_region>& regions) {
    uint64_t position = 0, previous_ours_end = 0;
    for (merge_region& r : regions) {
        position += r.ours_start - previous_ours_end;
        r.result_start = position;
        if (!r.conflict)
            r.result_count = r.from_ours ? r.ours_count : r.theirs_count;
        position += r.conflict ? 1 : r.result_count;
        previous_ours_end = r.ours_start + r.ours_count;
    }
}

void append_lines(std::string& text, substring lines) {
    text.append(lines.begin, lines.length());
}

// A marker must start its own line even when the lines before it lack a final line feed.
void append_marker(std::string& text, const char* marker) {
    if (!text.empty() && text.back() != '\n')
        text.push_back('\n');
    text.append(marker);
}

void write_conflict(std::string& text, const merge_region& r, const line_index& base, const line_index& ours,
                    const line_index& theirs, int32_t style) {
    switch (style) {
    case merge_marker_empty_line:
        text.push_back('\n');
        return;
    case merge_marker_single_line:
        text.append("<<< conflict >>>\n");
        return;
    // The base section may be empty for a later piece of a split conflict, while the first piece
    // shows the whole base range.
    case merge_marker_full:
        append_marker(text, "<<<<<<< ours\n");
        append_lines(text, ours.lines(r.ours_start, r.ours_count));
        append_marker(text, "||||||| base\n");
        append_lines(text, base.lines(r.base_start, r.base_count));
        append_marker(text, "=======\n");
        append_lines(text, theirs.lines(r.theirs_start, r.theirs_count));
        append_marker(text, ">>>>>>> theirs\n");
        return;
    default:
        return;
    }
}

} // namespace

// Replaces text but appends to regions, so entries already there are kept.
void build_merge_text(substring base, substring ours, substring theirs, std::string& text,
                      std::vector<merge_region>& regions, int32_t style) {
    const line_index base_lines(base), ours_lines(ours), theirs_lines(theirs);
    // A side whose diff fails yields no hunks and counts as unchanged.
    const std::vector<diff_hunk> ours_hunks = diff_lines(base, ours, false);
    const std::vector<diff_hunk> theirs_hunks = diff_lines(base, theirs, false);

    std::vector<merge_region> merged = combine(ours_hunks, theirs_hunks, ours_lines, theirs_lines);
    // Splitting comes first because it can leave pieces close together, which joining then
    // regroups; numbering must follow both.
    merged = narrow_conflicts(merged, ours_lines, theirs_lines);
    merged = join_close_conflicts(merged);
    number_result(merged);

    std::string out;
    uint64_t ours_position = 0;
    for (const merge_region& r : merged) {
        // Lines before the region are the same on both sides, so ours can stand for either.
        append_lines(out, ours_lines.lines(ours_position, r.ours_start - ours_position));
        if (r.conflict)
            write_conflict(out, r, base_lines, ours_lines, theirs_lines, style);
        else if (r.from_ours)
            append_lines(out, ours_lines.lines(r.ours_start, r.ours_count));
        else
            append_lines(out, theirs_lines.lines(r.theirs_start, r.theirs_count));
        ours_position = r.ours_start + r.ours_count;
    }
    // Copies what follows the last region, or all of ours when nothing changed.
    append_lines(out, ours_lines.lines(ours_position, ours_lines.count() - ours_position));
    text = std::move(out);
    regions.insert(regions.end(), merged.begin(), merged.end());
}

} // namespace ostrel
