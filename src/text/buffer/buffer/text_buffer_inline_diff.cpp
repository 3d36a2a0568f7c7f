// Modified lines grouped into hunks, and the inline diff: the current lines of chosen hunks
// coloured as inserted, their old text shown, highlighted, in a phantom after them.
#include "text/buffer/buffer/inline_diff_state.h"
#include "text/buffer/buffer/inline_diff_tokens.h"
#include "text/buffer/regions/region_ops.h"

#include <algorithm>

namespace {

// Turns the tracker's line kinds into hunks and shows chosen ones inline. modified_hunks widens a
// region over the changed lines around it and cuts the result into hunks with a record each;
// hunks_touching collects these for several regions. toggle_inline_diff decides which hunks to
// show, and refresh_inline_diff finds the shown ones again after an edit; both clear the old
// phantoms, colours and texts before rebuild_inline_diff makes new ones. The shown regions are
// stored in the buffer under the address of the inline_diff_ object, which therefore has to
// outlast them.
bool touches_any(const region_set& set, const text_region& r) {
    for (const text_region& s : set.regions)
        if (region_touches(s, r))
            return true;
    return false;
}

// The hunks touching any of the regions, in order and each once. Only the lines around each region
// are read, so shown hunks far apart cost no more than near ones.
void hunks_touching(TextBuffer& buffer, const region_set& regions, region_set& out,
                    std::vector<hunk_record>& records) {
    for (const text_region& r : regions.regions) {
        region_set found;
        std::vector<hunk_record> found_records;
        buffer.modified_hunks(r, found, &found_records);
        for (size_t i = 0; i < found.size(); ++i) {
            if (!region_touches(found[i], r))
                continue;
            // A hunk touching two neighbouring regions is found for both, one after the other.
            if (!out.empty() && out.regions.back().a == found[i].a && out.regions.back().b == found[i].b)
                continue;
            region_set_push_back(out, found[i]);
            records.push_back(found_records[i]);
        }
    }
    // Regions come sorted, but a long region's hunks may reach past the next region's.
    std::vector<size_t> order(out.size());
    // Sorting indices instead of regions keeps each hunk and its record together.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return region_less(out.regions[x], out.regions[y]); });
    region_set sorted;
    std::vector<hunk_record> sorted_records;
    for (size_t i : order) {
        region_set_push_back(sorted, out.regions[i]);
        sorted_records.push_back(records[i]);
    }
    out = std::move(sorted);
    records = std::move(sorted_records);
}

} // namespace

// Extends r back to the start of its line, then outward over adjoining modified lines in both
// directions. Without tracking just the first step is done.
text_region TextBuffer::modified_region(text_region r) {
    const int64_t n = size();
    const int64_t lo = std::clamp<int64_t>(region_begin(r), 0, n);
    const int64_t hi = std::clamp<int64_t>(region_end(r), 0, n);
    if (!tracking_active())
        return make_region(line_start(lo), hi);
    auto modified = [&](int64_t start) {
        return tracker_.line_kinds({make_region(start, line_end(start))})[0] != modification_none;
    };
    int64_t forward = line_start(hi);
    // Past the last line forward becomes n + 1, which ends the loop. For two modified lines a and
    // b, a text of size 3, it goes 0, 2, 4 and is cut back to 3 below.
    while (forward <= n && modified(forward))
        forward = line_end(forward) + 1;
    int64_t backward = line_start(lo);
    while (backward > 0 && modified(line_start(backward - 1)))
        backward = line_start(backward - 1);
    return make_region(backward, std::min(std::max(forward, hi), n));
}

// records, when given, gains one entry for each region added to out, in the same order, so that
// one index can serve both.
void TextBuffer::modified_hunks(text_region r, region_set& out, std::vector<hunk_record>* records) {
    if (!tracking_active() || !tracker_.has_modifications(size()))
        return;
    const int64_t n = size();
    // Widening first means that a hunk crossing an edge of r is found whole.
    const text_region widened = modified_region(r);
    region_set lines;
    split_lines(widened, lines);
    std::vector<text_region> list = lines.regions;
    // The empty line after a final line feed stands for lines deleted at the very end.
    if (region_end(widened) == n && (n == 0 || char_at(n - 1) == U'\n') &&
        (list.empty() || region_begin(list.back()) != n))
        list.push_back(make_region(n, n));
    const std::vector<int32_t> kinds = tracker_.line_kinds(list);

    std::vector<text_region> hunks;
    for (size_t i = 0; i < list.size();) {
        if (kinds[i] == modification_none) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < list.size() && kinds[j + 1] != modification_none)
            ++j;
        hunk_record record;
        record.line_count = int32_t(j - i + 1);
        int64_t begin = region_begin(list[i]);
        if (kinds[i] == modification_deleted_after) {
            begin = region_end(list[i]);
            record.deleted_only_start = true;
        }
        int64_t end = region_end(list[j]);
        // The line feed belongs to the hunk here; the last line of the text may have none, hence
        // the limit n.
        if (kinds[j] == modification_inserted_end || kinds[j] == modification_inserted_both)
            end = std::min(end + 1, n);
        else if (kinds[j] == modification_deleted_before) {
            end = region_begin(list[j]);
            record.deleted_only_end = true;
        }
        hunks.push_back(make_region(begin, std::max(begin, end)));
        if (records)
            records->push_back(record);
        i = j + 1;
    }
    // Hunks come in text order; pushing keeps each one even where an empty hunk meets the next.
    for (const text_region& h : hunks)
        region_set_push_back(out, h);
}

// Walks text and reference together: t is the place in the text, q the reference offset expected
// next, and a segment starting elsewhere than q marks deleted text. For kept 0 to 4, 3 inserted,
// then kept 6 to 10, f gets {4, 7} and then {7, 7}.
void TextBuffer::for_each_modification(const std::function<void(text_region)>& f) {
    if (!tracking_active())
        return;
    int64_t t = 0, q = 0;
    for (size_t i = 0; i < tracker_.segment_count(); ++i) {
        const tracker_segment& seg = tracker_.segment_at(i);
        if (seg.is_inserted()) {
            f(make_region(t, t + seg.length()));
            t += seg.length();
            continue;
        }
        if (seg.ref_start != q)
            f(make_region(t, t));
        t += seg.ref_length;
        q = seg.ref_end();
    }
    if (q < tracker_.reference_size())
        f(make_region(t, t));
}

region_set TextBuffer::shown_inline_diff() const {
    return inline_diff_ ? get_regions(inline_diff_.get()) : region_set{};
}

const inline_diff_colors& TextBuffer::inline_diff_color_list() const {
    static const inline_diff_colors none;
    return inline_diff_ ? inline_diff_->colors : none;
}

void TextBuffer::remove_inline_diff() {
    if (!inline_diff_)
        return;
    erase_phantoms(inline_diff_.get());
    inline_diff_->colors.clear();
    inline_diff_->texts.clear();
    erase_regions(inline_diff_.get());
}

// Empty regions hide everything. Otherwise prefer_hide shows just the touched hunks, or hides all
// if those are what is shown already; without it touched hunks flip and the others stay as they
// are.
void TextBuffer::toggle_inline_diff(const region_set& regions, bool prefer_hide) {
    if (regions.empty()) {
        remove_inline_diff();
        return;
    }
    if (!inline_diff_)
        inline_diff_ = std::make_unique<inline_diff_state>();
    const region_set shown = shown_inline_diff();
    region_set around = region_set_copy(regions);
    // Shown hunks outside the given regions are looked up too, or they would vanish from the
    // rebuilt diff.
    for (const text_region& r : shown.regions)
        region_set_add(around, r);
    region_set hunks;
    std::vector<hunk_record> records;
    hunks_touching(*this, around, hunks, records);

    region_set chosen;
    std::vector<hunk_record> chosen_records;
    for (size_t i = 0; i < hunks.size(); ++i) {
        const bool touched = touches_any(regions, hunks[i]);
        // With A shown and both A and B touched, the flip drops A (true against true) and keeps B
        // (true against false).
        const bool keep = prefer_hide ? touched : touched != touches_any(shown, hunks[i]);
        if (keep) {
            region_set_push_back(chosen, hunks[i]);
            chosen_records.push_back(records[i]);
        }
    }
    erase_phantoms(inline_diff_.get());
    inline_diff_->colors.clear();
    inline_diff_->texts.clear();
    if (prefer_hide && !shown.empty() && region_set_equal(chosen, shown)) {
        erase_regions(inline_diff_.get());
        return;
    }
    rebuild_inline_diff(chosen, chosen_records);
}

void TextBuffer::refresh_inline_diff() {
    if (!inline_diff_)
        return;
    // The stored regions serve as places to look: hunks that touch them now are shown again, and
    // if none is left the diff is cleared.
    const region_set shown = shown_inline_diff();
    erase_phantoms(inline_diff_.get());
    inline_diff_->colors.clear();
    inline_diff_->texts.clear();
    if (shown.empty())
        return;
    region_set kept;
    std::vector<hunk_record> kept_records;
    hunks_touching(*this, shown, kept, kept_records);
    rebuild_inline_diff(kept, kept_records);
}

// Hunks and records are read by one index. Colours and texts must be empty on entry, since this
// appends to both.
void TextBuffer::rebuild_inline_diff(const region_set& hunks, const std::vector<hunk_record>& records) {
    set_regions(inline_diff_.get(), hunks);
    if (hunks.empty()) {
        erase_regions(inline_diff_.get());
        return;
    }
    inline_diff_colors& colors = inline_diff_->colors;
    const int64_t n = size();
    const inline_diff_scopes scopes = resolve_inline_diff_scopes(*this);
    for (size_t i = 0; i < hunks.size(); ++i) {
        const text_region h = make_region(region_begin(hunks[i]), region_end(hunks[i]));
        const hunk_record& record = records[i];
        const hunk_old_text old = collect_hunk_old_text(*this, h);

        // Each entry gives the end of a stretch and its scope; the stretch starts where the entry
        // before ends. For a hunk {10, 20} with a run {12, 15} in a text of 50 the list is 10
        // none, 12 inserted, 15 inserted_char, 20 inserted, 50 none.
        colors.emplace_back(h.a, nullptr);
        for (const text_region& run : old.inserted) {
            if (run.a != h.a)
                colors.emplace_back(run.a, scopes.inserted);
            colors.emplace_back(run.b, scopes.inserted_char);
        }
        if (colors.back().first < h.b)
            colors.emplace_back(h.b, scopes.inserted);

        std::vector<token_run> tokens;
        if (!old.text.empty()) {
            std::u32string text = old.text;
            std::vector<text_region> deleted = old.deleted;
            if (record.deleted_only_end && text.back() == U'\n')
                text.pop_back();
            if (record.deleted_only_start && !text.empty() && text.front() == U'\n') {
                text.erase(text.begin());
                // Dropping the first line feed moves the text by one, so a deleted run {3, 6}
                // becomes {2, 5}, while a start of 0 stays 0.
                for (text_region& d : deleted) {
                    d.a = std::max<int64_t>(d.a - 1, 0);
                    d.b = std::max<int64_t>(d.b - 1, 0);
                }
            }
            // Stored before lexing, so the tokens are made from the copy inline_diff_ owns; the
            // local text has been moved from.
            inline_diff_->texts.push_back(std::move(text));
            tokens = lex_hunk_old_text(*this, h, inline_diff_->texts.back(), deleted);
        }

        // The phantom sits at the end of the line holding h.b, or at its start when the hunk ends
        // with a deletion before that line.
        int64_t p = line_start(h.b);
        if (!record.deleted_only_end)
            p = line_end(p);
        if (inline_diff_phantom_factory)
            if (std::unique_ptr<PhantomObject> phantom = inline_diff_phantom_factory(p, tokens))
                add_phantom(inline_diff_.get(), make_region(p, p), std::move(phantom),
                            record.deleted_only_end ? 3 : 2);
    }
    // Carries the list on to the end of the text, unless a hunk already ends there.
    if (!colors.empty() && colors.back().first != n)
        colors.emplace_back(n, nullptr);
}
