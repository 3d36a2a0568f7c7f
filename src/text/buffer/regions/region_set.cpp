/*
 * Keeps a vector of regions sorted and merged, and moves it along with text edits. region_set_add
 * finds by binary search the run of regions the new one must merge with. Subtracting and the
 * position lookups search the same way, so they need the order that callers of
 * region_set_push_back and region_set_elements must keep themselves. The edit adjustments rewrite
 * the ends in place and keep each region's orientation.
 */
#include "text/buffer/regions/region_set.h"

#include "text/buffer/regions/region_ops.h"

#include <algorithm>

// The counter moves when the reference is handed out, not when it is written through, so a
// reference kept for later writes does not report them.
std::vector<text_region>& region_set_elements(region_set& s) {
    ++s.counter;
    return s.regions;
}

region_set region_set_from_region(const text_region& r) {
    region_set s;
    region_set_add(s, r);
    return s;
}

region_set region_set_from_vector(const std::vector<text_region>& v) {
    region_set s;
    region_set_add_all(s, v);
    return s;
}

namespace {

bool same_ends(const text_region& x, const text_region& y) {
    return x.a == y.a && x.b == y.b;
}

// x lies wholly before y: carets merge with what they touch, other regions only with what they
// share interior with.
bool lies_before(const text_region& x, const text_region& y) {
    if (same_ends(x, y))
        return false;
    // A caret at 5 is not before or after (2, 5), so the two merge; (2, 5) and (5, 8) only share
    // an end and stay apart.
    if (region_empty(x) || region_empty(y))
        return region_end(x) < region_begin(y);
    return region_end(x) <= region_begin(y);
}

// Keeps the orientation of r while giving it the extent [begin, end].
void set_extent(text_region& r, int64_t begin, int64_t end) {
    r = region_reversed(r) ? make_region(end, begin) : make_region(begin, end);
}

} // namespace

// r is taken by value because it grows into the merged region.
void region_set_add(region_set& s, text_region r) {
    ++s.counter;
    auto& v = s.regions;
    // Appending in order skips the searches. The test is strict because a region that starts right
    // at the last end may still have to merge, as a caret does.
    if (v.empty() || region_end(v.back()) < region_begin(r)) {
        v.push_back(r);
        return;
    }
    // first is the first region not wholly before r, and last the first one wholly after it;
    // everything between merges. Adding (7, 11) to (0, 3), (5, 8), (10, 12) selects the last two
    // and leaves (0, 3), (5, 12). A caret at 5 added to (0, 5), (5, 8) touches both and joins them
    // into (0, 8).
    auto first =
        std::partition_point(v.begin(), v.end(), [&](const text_region& m) { return lies_before(m, r); });
    auto last =
        std::partition_point(first, v.end(), [&](const text_region& m) { return !lies_before(r, m); });
    if (first == last) {
        v.insert(first, r);
        return;
    }
    for (auto it = first; it != last; ++it)
        r = region_cover(r, *it);
    *first = r;
    // The merged region has taken the first slot, so only the others of the run go.
    v.erase(first + 1, last);
}

// v may be in any order, but must not be the set's own vector, which changes during the walk.
void region_set_add_all(region_set& s, const std::vector<text_region>& v) {
    for (const text_region& r : v)
        region_set_add(s, r);
}

void region_set_push_back(region_set& s, const text_region& r) {
    ++s.counter;
    s.regions.push_back(r);
}

void region_set_subtract(region_set& s, const text_region& r, bool split, bool add_caret) {
    ++s.counter;
    auto& v = s.regions;
    int64_t rb = region_begin(r), re = region_end(r);
    // Starts at the first region that ends at or after r's begin; the loop runs until one begins
    // after r's end, so regions that only touch r are visited too.
    size_t i =
        std::partition_point(v.begin(), v.end(), [&](const text_region& q) { return region_end(q) < rb; }) -
        v.begin();
    while (i < v.size() && region_begin(v[i]) <= re) {
        text_region& q = v[i];
        int64_t qb = region_begin(q), qe = region_end(q);
        if (region_contains(r, q)) {
            v.erase(v.begin() + static_cast<ptrdiff_t>(i));
            // i now names the region after the erased one. The caret is added only if that one
            // begins beyond re: (2, 5) minus (1, 6) leaves a caret at 6.
            if (add_caret && (i == v.size() || region_begin(v[i]) > re)) {
                region_set_add(s, make_region(re, re));
                return;
            }
            // The erase moved the next region into slot i, so i must not advance.
            continue;
        }
        if (qb < rb && qe > re) {
            if (!split)
                return;
            // (0, 10) minus (3, 6) becomes (0, 3) and (6, 10), both forward. q must shrink before
            // the second part is added, or the two would merge again; the add may also move the
            // vector's storage, so q is not used afterwards.
            q = make_region(qb, rb);
            region_set_add(s, make_region(re, qe));
            return;
        }
        // Here r covers one side of q, or just touches it. Minus (3, 6), (5, 9) keeps its tail (6,
        // 9) and (1, 4) its head (1, 3), while (1, 3) keeps its extent. xpos is reset in each
        // case.
        if (qb == rb || (qb > rb && qe >= re))
            set_extent(q, re, qe);
        else
            set_extent(q, qb, rb);
        ++i;
    }
}

void region_set_adjust_insert(region_set& s, int64_t pos, int64_t len, bool stay, bool clear_xpos) {
    auto& v = s.regions;
    // Returning here also leaves xpos as it was, even with clear_xpos. An end equal to pos goes
    // on, since a caret there may move.
    if (v.empty() || region_end(v.back()) < pos)
        return;
    for (text_region& r : v) {
        if (region_empty(r)) {
            if (pos < r.a || (pos == r.a && !stay))
                r.a = r.b = r.a + len;
        } else {
            int64_t begin = region_begin(r), end = region_end(r);
            // Two characters inserted at 3 turn (3, 6) into (5, 8) and (0, 6) into (0, 8), and
            // leave (0, 3) as it is.
            int64_t new_begin = pos <= begin ? begin + len : begin;
            int64_t new_end = pos < end ? end + len : end;
            if (region_reversed(r)) {
                r.a = new_end;
                r.b = new_begin;
            } else {
                r.a = new_begin;
                r.b = new_end;
            }
        }
        if (clear_xpos)
            r.xpos = -1.0;
    }
}

void region_set_adjust_inserts(region_set& s, const std::vector<int64_t>& positions, int64_t len, bool stay,
                               bool clear_xpos) {
    auto& v = s.regions;
    // One insertion after another, the last first, returns at once while every region ends before
    // it; so nothing changes unless the first position lies at or before the last region's end.
    if (v.empty() || positions.empty() || region_end(v.back()) < positions.front())
        return;
    // Only the insertions at or before that end do anything, each at its position in the text as it
    // was: those after a point do not move it.
    const auto last = std::upper_bound(positions.begin(), positions.end(), region_end(v.back()));
    // Shift for begins and for carets that move: an insertion exactly at p counts. With positions
    // 2 and 5 and len 1, (2, 5) becomes (3, 6) and a caret at 5 goes to 7.
    auto at_or_before = [&](int64_t p) {
        return len * int64_t(std::upper_bound(positions.begin(), last, p) - positions.begin());
    };
    // Shift for ends and for carets that stay: an insertion exactly at p does not count, so with
    // the same positions a staying caret at 5 goes to 6.
    auto before = [&](int64_t p) {
        return len * int64_t(std::lower_bound(positions.begin(), last, p) - positions.begin());
    };
    for (text_region& r : v) {
        if (region_empty(r)) {
            r.a = r.b = r.a + (stay ? before(r.a) : at_or_before(r.a));
        } else {
            const int64_t begin = region_begin(r), end = region_end(r);
            const int64_t new_begin = begin + at_or_before(begin);
            const int64_t new_end = end + before(end);
            if (region_reversed(r)) {
                r.a = new_end;
                r.b = new_begin;
            } else {
                r.a = new_begin;
                r.b = new_end;
            }
        }
        if (clear_xpos)
            r.xpos = -1.0;
    }
}

void region_set_adjust_erase(region_set& s, const text_region& erased, bool clear_xpos) {
    int64_t eb = region_begin(erased), ee = region_end(erased), n = ee - eb;
    // With (4, 7) erased, 3 stays, 6 and 7 become 4, and 9 becomes 6.
    auto shift = [&](int64_t p) { return p < eb ? p : p <= ee ? eb : p - n; };
    auto& v = s.regions;
    size_t kept = 0;
    int64_t last_a = -1, last_b = -1;
    // r is a copy because kept regions are written back to the front of the same vector; kept
    // never passes the region being read.
    for (text_region r : v) {
        r.a = shift(r.a);
        r.b = shift(r.b);
        // With (4, 7) erased, (4, 5) and (6, 7) both collapse to (4, 4), and only the first is
        // kept.
        if (r.a == last_a && r.b == last_b)
            continue;
        last_a = r.a;
        last_b = r.b;
        if (clear_xpos)
            r.xpos = -1.0;
        v[kept++] = r;
    }
    v.resize(kept);
}

void region_set_remove_empty(region_set& s) {
    ++s.counter;
    auto& v = s.regions;
    v.erase(std::remove_if(v.begin(), v.end(), [](const text_region& r) { return region_empty(r); }),
            v.end());
}

void region_set_remove_duplicates(region_set& s) {
    ++s.counter;
    auto& v = s.regions;
    v.erase(std::unique(v.begin(), v.end(), same_ends), v.end());
}

void region_set_clamp(region_set& s, int64_t lo, int64_t hi) {
    ++s.counter;
    // If lo is greater than hi, every position ends up at hi.
    auto clamp = [&](int64_t p) { return p < lo ? std::min(lo, hi) : p > hi ? hi : p; };
    for (text_region& r : s.regions) {
        r.a = clamp(r.a);
        r.b = clamp(r.b);
    }
    // Regions wholly outside the range collapse to carets on its bound: clamped to 5..9, (0, 1)
    // and (2, 3) both become (5, 5), and one remains.
    region_set_remove_duplicates(s);
}

bool region_set_find_containing(const region_set& s, const text_region& r) {
    return std::any_of(s.regions.begin(), s.regions.end(),
                       [&](const text_region& m) { return region_contains(m, r); });
}

bool region_set_any_touching(const region_set& s, const text_region& r) {
    return std::any_of(s.regions.begin(), s.regions.end(),
                       [&](const text_region& m) { return region_touches(m, r); });
}

size_t region_set_count_touching(const region_set& s, const std::vector<text_region>& v,
                                 std::vector<bool>* bits) {
    if (bits)
        bits->assign(v.size(), false);
    size_t count = 0;
    // v is sorted, so each search continues where the previous one stopped.
    auto from = s.regions.begin();
    for (size_t i = 0; i < v.size(); ++i) {
        int64_t begin = region_begin(v[i]);
        // The first region that ends at or after begin is the only candidate: if it starts beyond
        // v[i], so do the later ones. from stays on it after a match, so (0, 10) in s counts for
        // both (1, 2) and (3, 4) in v.
        from = std::partition_point(from, s.regions.end(),
                                    [&](const text_region& m) { return region_end(m) < begin; });
        if (from == s.regions.end() || region_begin(*from) > region_end(v[i]))
            continue;
        ++count;
        if (bits)
            (*bits)[i] = true;
    }
    return count;
}

size_t region_set_lower_bound(const region_set& s, int64_t pos) {
    auto it = std::partition_point(s.regions.begin(), s.regions.end(),
                                   [&](const text_region& m) { return region_begin(m) < pos; });
    return static_cast<size_t>(it - s.regions.begin());
}

text_region* region_set_mutable_lower_bound(region_set& s, int64_t pos) {
    size_t i = region_set_lower_bound(s, pos);
    ++s.counter;
    // The pointer leads into the vector, so adding or erasing regions can invalidate it. The
    // counter has moved even when the result is null.
    return i < s.regions.size() ? &s.regions[i] : nullptr;
}

size_t region_set_first_ending_after(const region_set& s, int64_t pos) {
    // A region ending exactly at pos is passed over. For (2, 5) and pos 4 this gives 0, where
    // region_set_lower_bound gives 1.
    auto it = std::partition_point(s.regions.begin(), s.regions.end(),
                                   [&](const text_region& m) { return region_end(m) <= pos; });
    return static_cast<size_t>(it - s.regions.begin());
}

// Needs first <= last <= size(); an empty range erases nothing but still moves the counter.
void region_set_erase(region_set& s, size_t first, size_t last) {
    ++s.counter;
    s.regions.erase(s.regions.begin() + static_cast<ptrdiff_t>(first),
                    s.regions.begin() + static_cast<ptrdiff_t>(last));
}

void region_set_remove_intersecting(region_set& s, const text_region& r, std::vector<text_region>* out) {
    auto& v = s.regions;
    size_t kept = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (region_intersects(v[i], r)) {
            if (out)
                out->push_back(v[i]);
            continue;
        }
        v[kept++] = v[i];
    }
    v.resize(kept);
}

void region_set_resize(std::vector<text_region>& v, size_t n) {
    v.resize(n);
}

region_set region_set_copy(const region_set& s) {
    return s;
}

bool region_set_equal(const region_set& s, const region_set& t) {
    // Sets of different sizes compare unequal, and so do (2, 5) and (5, 2), since orientation
    // counts.
    return std::equal(s.regions.begin(), s.regions.end(), t.regions.begin(), t.regions.end(), same_ends);
}
