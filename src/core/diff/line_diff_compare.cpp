// Myers' O(ND) comparison in linear space (middle snake from both ends), with the cost heuristics
// that keep large, repetitive inputs fast.
#include "core/diff/line_diff_internal.h"

#include <algorithm>
#include <limits>

namespace line_diff_detail {

namespace {

// Both the run length that counts as a long snake and the number of equal entries the shortcuts
// demand next to a split.
constexpr int64_t snake_length = 20;
constexpr int64_t heuristic_min_cost = 256;
constexpr int64_t heuristic_factor = 4;
// Floor of the cost cap, so smaller inputs get at least 256 rounds before the search may give up.
constexpr int64_t max_cost_minimum = 256;
// Beyond every position: the backward search's outer diagonals start here.
constexpr int64_t position_max = std::numeric_limits<int64_t>::max();

// Where a box is cut in two; each flag says whether that half must be searched without the cost
// shortcuts.
struct split_point {
    int64_t i1 = 0;
    int64_t i2 = 0;
    bool minimal_low = false;
    bool minimal_high = false;
};

// Half-open ranges into the kept_class arrays, not line numbers; kept_index translates when marks
// are written.
struct box {
    int64_t off1, lim1, off2, lim2;
    bool minimal;
};

class comparison {
public:
    explicit comparison(prepared_diff& diff)
        : a_(diff.old_side.kept_class.data()), b_(diff.new_side.kept_class.data()),
          a_index_(diff.old_side.kept_index.data()), b_index_(diff.new_side.kept_index.data()),
          a_changed_(diff.old_side.changed()), b_changed_(diff.new_side.changed()) {
        const int64_t n = int64_t(diff.old_side.kept_class.size());
        const int64_t m = int64_t(diff.new_side.kept_class.size());
        const int64_t diagonals = n + m + 3;
        // Diagonal d is i1 - i2, from -m to n, plus a sentinel slot at either end. With n = 3 and
        // m = 2 that is 8 slots for d = -3 to 4, so the base pointer sits at slot 3.
        storage_.assign(size_t(2 * diagonals), 0);
        forward_ = storage_.data() + m + 1;
        backward_ = storage_.data() + diagonals + m + 1;
        max_cost_ = std::max(sqrt_estimate(diagonals), max_cost_minimum);
        run({0, n, 0, m, (diff.flags & line_diff_flags::need_minimal) != 0});
    }

private:
    // Divide and conquer with an explicit stack: the halves of a split are independent, so their
    // order does not change the result, and deep inputs cannot exhaust the call stack.
    void run(box whole) {
        std::vector<box> pending{whole};
        while (!pending.empty()) {
            box b = pending.back();
            pending.pop_back();
            // Trimming equal ends leaves either one empty side, whose opposite entries are all
            // changes, or a box whose first and last entries differ, as split expects.
            while (b.off1 < b.lim1 && b.off2 < b.lim2 && a_[b.off1] == b_[b.off2]) {
                ++b.off1;
                ++b.off2;
            }
            while (b.off1 < b.lim1 && b.off2 < b.lim2 && a_[b.lim1 - 1] == b_[b.lim2 - 1]) {
                --b.lim1;
                --b.lim2;
            }
            if (b.off1 == b.lim1) {
                for (int64_t i = b.off2; i < b.lim2; ++i)
                    b_changed_[b_index_[i]] = 1;
                continue;
            }
            if (b.off2 == b.lim2) {
                for (int64_t i = b.off1; i < b.lim1; ++i)
                    a_changed_[a_index_[i]] = 1;
                continue;
            }
            const split_point s = split(b.off1, b.lim1, b.off2, b.lim2, b.minimal);
            // Both halves share the split point as end and start, so no entry is lost or handled
            // twice.
            pending.push_back({s.i1, b.lim1, s.i2, b.lim2, s.minimal_high});
            pending.push_back({b.off1, s.i1, b.off2, s.i2, s.minimal_low});
        }
    }

    // Searches from both corners, one more edit per round. For two differing single entries, round
    // 1 meets at (1, 0): the low half becomes a removal and the high half an addition.
    split_point split(int64_t off1, int64_t lim1, int64_t off2, int64_t lim2, bool minimal) {
        int64_t* const fwd = forward_;
        int64_t* const bwd = backward_;
        const int64_t dmin = off1 - lim2, dmax = lim1 - off2;
        const int64_t fmid = off1 - off2, bmid = lim1 - lim2;
        // An edit moves a path by one diagonal, so the parity of the distance between the corners'
        // diagonals decides whether the paths can first meet in the forward or the backward pass.
        const bool odd = ((fmid - bmid) & 1) != 0;
        int64_t fmin = fmid, fmax = fmid;
        int64_t bmin = bmid, bmax = bmid;
        fwd[fmid] = off1;
        bwd[bmid] = lim1;

        for (int64_t cost = 1;; ++cost) {
            bool got_snake = false;

            // Widen by one diagonal, with -1 beyond it so that the neighbour lookup never prefers
            // the unreached slot. At the box's edge the range shrinks instead, which keeps the
            // alternating parity.
            if (fmin > dmin)
                fwd[--fmin - 1] = -1;
            else
                ++fmin;
            if (fmax < dmax)
                fwd[++fmax + 1] = -1;
            else
                --fmax;
            for (int64_t d = fmax; d >= fmin; d -= 2) {
                // Coming from d - 1 consumes an old entry; coming from d + 1 keeps i1 and consumes
                // a new one.
                int64_t i1 = fwd[d - 1] >= fwd[d + 1] ? fwd[d - 1] + 1 : fwd[d + 1];
                const int64_t start = i1;
                int64_t i2 = i1 - d;
                while (i1 < lim1 && i2 < lim2 && a_[i1] == b_[i2]) {
                    ++i1;
                    ++i2;
                }
                if (i1 - start > snake_length)
                    got_snake = true;
                fwd[d] = i1;
                // The paths have met. Each half now costs at most the current cost, so both can be
                // searched without shortcuts.
                if (odd && bmin <= d && d <= bmax && bwd[d] <= i1)
                    return {i1, i2, true, true};
            }

            if (bmin > dmin)
                bwd[--bmin - 1] = position_max;
            else
                ++bmin;
            if (bmax < dmax)
                bwd[++bmax + 1] = position_max;
            else
                --bmax;
            for (int64_t d = bmax; d >= bmin; d -= 2) {
                int64_t i1 = bwd[d - 1] < bwd[d + 1] ? bwd[d - 1] : bwd[d + 1] - 1;
                const int64_t start = i1;
                int64_t i2 = i1 - d;
                while (i1 > off1 && i2 > off2 && a_[i1 - 1] == b_[i2 - 1]) {
                    --i1;
                    --i2;
                }
                if (start - i1 > snake_length)
                    got_snake = true;
                bwd[d] = i1;
                if (!odd && fmin <= d && d <= fmax && i1 <= fwd[d])
                    return {i1, i2, true, true};
            }

            if (minimal)
                continue;

            if (got_snake && cost > heuristic_min_cost) {
                split_point found;
                int64_t best = 0;
                for (int64_t d = fmax; d >= fmin; d -= 2) {
                    const int64_t i1 = fwd[d];
                    const int64_t i2 = i1 - d;
                    // Progress on both sides less the drift from the starting diagonal. From (0,
                    // 0), reaching (900, 700) scores 1600 - 200 = 1400, enough at cost 300, where
                    // more than 1200 is needed.
                    const int64_t score = (i1 - off1) + (i2 - off2) - (d > fmid ? d - fmid : fmid - d);
                    // The bounds must be tested before snake_before, which reads 20 entries back
                    // from the point.
                    if (score > heuristic_factor * cost && score > best && off1 + snake_length <= i1 &&
                        i1 < lim1 && off2 + snake_length <= i2 && i2 < lim2 && snake_before(i1, i2)) {
                        best = score;
                        // Only the half already crossed by the search is held to a minimal result;
                        // the unexplored half keeps the shortcuts.
                        found = {i1, i2, true, false};
                    }
                }
                if (best > 0)
                    return found;
                for (int64_t d = bmax; d >= bmin; d -= 2) {
                    const int64_t i1 = bwd[d];
                    const int64_t i2 = i1 - d;
                    const int64_t score = (lim1 - i1) + (lim2 - i2) - (d > bmid ? d - bmid : bmid - d);
                    if (score > heuristic_factor * cost && score > best && off1 < i1 &&
                        i1 <= lim1 - snake_length && off2 < i2 && i2 <= lim2 - snake_length &&
                        snake_after(i1, i2)) {
                        best = score;
                        found = {i1, i2, false, true};
                    }
                }
                if (best > 0)
                    return found;
            }

            if (cost >= max_cost_)
                return give_up(off1, lim1, off2, lim2, fmin, fmax, bmin, bmax);
        }
    }

    bool snake_before(int64_t i1, int64_t i2) const {
        for (int64_t k = 1; k <= snake_length; ++k)
            if (a_[i1 - k] != b_[i2 - k])
                return false;
        return true;
    }

    bool snake_after(int64_t i1, int64_t i2) const {
        for (int64_t k = 0; k < snake_length; ++k)
            if (a_[i1 + k] != b_[i2 + k])
                return false;
        return true;
    }

    // The search got too expensive: split at the furthest point reached from either end.
    split_point give_up(int64_t off1, int64_t lim1, int64_t off2, int64_t lim2, int64_t fmin, int64_t fmax,
                        int64_t bmin, int64_t bmax) const {
        int64_t fbest = -1, fbest1 = -1;
        for (int64_t d = fmax; d >= fmin; d -= 2) {
            // A stored position can lie outside the box, so it is pulled back along its diagonal:
            // with lim2 = 10 and d = 3, (15, 12) becomes (13, 10).
            int64_t i1 = std::min(forward_[d], lim1);
            int64_t i2 = i1 - d;
            if (lim2 < i2) {
                i1 = lim2 + d;
                i2 = lim2;
            }
            if (fbest < i1 + i2) {
                fbest = i1 + i2;
                fbest1 = i1;
            }
        }
        int64_t bbest = std::numeric_limits<int64_t>::max(), bbest1 = bbest;
        for (int64_t d = bmax; d >= bmin; d -= 2) {
            int64_t i1 = std::max(off1, backward_[d]);
            int64_t i2 = i1 - d;
            if (i2 < off2) {
                i1 = off2 + d;
                i2 = off2;
            }
            if (i1 + i2 < bbest) {
                bbest = i1 + i2;
                bbest1 = i1;
            }
        }
        // Compares the ground covered from each end; a tie goes to the backward search.
        if ((lim1 + lim2) - bbest < fbest - (off1 + off2))
            return {fbest1, fbest - fbest1, true, false};
        return {bbest1, bbest - bbest1, false, true};
    }

    const uint64_t* a_;
    const uint64_t* b_;
    const int64_t* a_index_;
    const int64_t* b_index_;
    char* a_changed_;
    char* b_changed_;
    // Reused by each split without clearing, because a split writes its starting and sentinel
    // slots before reading them.
    std::vector<int64_t> storage_;
    int64_t* forward_ = nullptr;
    int64_t* backward_ = nullptr;
    int64_t max_cost_ = 0;
};

} // namespace

// The constructor does all the work. It only sets marks and never clears them, so marks already
// present in the changed arrays survive.
void diff_prepared_sides(prepared_diff& diff) {
    comparison run(diff);
}

} // namespace line_diff_detail
