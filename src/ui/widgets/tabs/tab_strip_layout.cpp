// Where each tab of a tab strip goes: fit, spread and stack modes.
#include "ui/widgets/tabs/tab_strip_layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/pixel_snap.h"

namespace {

// A pile keeps one more tab than it needs when the edge tab would otherwise show less of itself
// than the first step of the pile.
double pile_step() {
    return ui_scaled(24) * std::sin(std::numbers::pi / 12);
}

int32_t median_of(std::vector<int32_t> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class T>
void store(T& field, T value, bool& changed) {
    if (field == value)
        return;
    field = std::move(value);
    changed = true;
}

} // namespace

void distribute_widths(const std::vector<int32_t>& caps, int64_t target, std::vector<int32_t>& values) {
    for (;;) {
        int64_t sum = 0;
        for (int32_t v : values)
            sum += v;
        if (sum >= target)
            return;
        int64_t step = 0;
        int64_t with_room = 0;
        for (size_t i = 0; i < values.size(); ++i) {
            int64_t room = int64_t(caps[i]) - values[i];
            if (room <= 0)
                continue;
            step = with_room == 0 ? room : std::min(step, room);
            ++with_room;
        }
        if (with_room == 0)
            return;
        int64_t remainder = 0;
        if (target - sum < step * with_room) {
            step = (target - sum) / with_room;
            remainder = (target - sum) % with_room;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            if (int64_t(caps[i]) - values[i] <= 0)
                continue;
            values[i] += int32_t(step + (remainder > 0 ? 1 : 0));
            if (remainder > 0)
                --remainder;
        }
    }
}

double tab_pile_depth(int64_t k) {
    return ui_scaled(24) * std::sin(double(std::min<int64_t>(k, 6)) * std::numbers::pi / 12);
}

double tab_strip_layout::total_width() const {
    if (widths_.empty())
        return 0;
    double sum = 0;
    for (int32_t w : widths_)
        sum += w;
    return sum - double(widths_.size() - 1) * overlap_;
}

std::optional<tab_slot> tab_strip_layout::slot(size_t i) {
    if (dirty_)
        recompute();
    if (i >= slots_.size())
        return std::nullopt;
    return slots_[i];
}

tab_slot tab_strip_layout::natural_slot(size_t i) const {
    tab_slot s;
    s.order = int32_t(i);
    if (i >= widths_.size()) {
        s.x = visible_end_;
        return s;
    }
    for (size_t j = 0; j < i; ++j)
        s.x += widths_[j];
    s.x -= double(i) * overlap_;
    s.width = widths_[i];
    return s;
}

void tab_strip_layout::invalidate() {
    dirty_ = true;
    slots_.clear();
}

void tab_strip_layout::set_widths(std::vector<int32_t> widths) {
    bool changed = false;
    store(widths_, std::move(widths), changed);
    if (changed)
        invalidate();
}

void tab_strip_layout::set_trims(std::vector<int32_t> trims) {
    bool changed = false;
    store(trims_, std::move(trims), changed);
    if (changed && !has_scroll_window())
        invalidate();
}

void tab_strip_layout::set_available_width(double available) {
    bool changed = false;
    store(available_, available, changed);
    if (changed && !has_scroll_window())
        invalidate();
}

void tab_strip_layout::set_visible_range(double start, double end) {
    bool changed = false;
    store(visible_start_, start, changed);
    store(visible_end_, end, changed);
    if (changed)
        invalidate();
}

void tab_strip_layout::set_overlap(double overlap) {
    bool changed = false;
    store(overlap_, overlap, changed);
    if (changed)
        invalidate();
}

void tab_strip_layout::set_tab_width(int32_t tab_width) {
    bool changed = false;
    store(tab_width_, tab_width, changed);
    if (changed)
        invalidate();
}

void tab_strip_layout::set_tab_min_width(int32_t tab_min_width) {
    bool changed = false;
    store(tab_min_width_, tab_min_width, changed);
    if (changed)
        invalidate();
}

void tab_strip_layout::recompute() {
    dirty_ = false;
    slots_.assign(widths_.size(), tab_slot{});
    if (widths_.empty())
        return;
    if (!has_scroll_window())
        lay_out_fit();
    else if (visible_end_ - visible_start_ >= total_width())
        lay_out_spread();
    else
        lay_out_stacked();
    // Trimming a tab under its neighbour can eat more than its width; a slot never runs backwards.
    for (tab_slot& s : slots_)
        s.width = std::max(s.width, 0.0);
}

void tab_strip_layout::lay_out_fit() {
    const size_t n = widths_.size();
    const auto target = int64_t(std::trunc(double(n - 1) * overlap_ + available_));
    std::vector<int32_t> values(n, tab_min_width_);
    std::vector<int32_t> caps(n);
    if (trims_.size() == n) {
        for (size_t i = 0; i < n; ++i)
            caps[i] = std::max(widths_[i] - 2 * trims_[i], tab_min_width_);
        distribute_widths(caps, target, values);
    }
    for (size_t i = 0; i < n; ++i)
        caps[i] = std::max(widths_[i], tab_min_width_);
    distribute_widths(caps, target, values);
    const int32_t median = median_of(caps);
    if (median < tab_width_) {
        caps.assign(n, median);
        distribute_widths(caps, target, values);
    }
    caps.assign(n, tab_width_);
    distribute_widths(caps, target, values);
    double x = 0;
    for (size_t i = 0; i < n; ++i) {
        slots_[i] = tab_slot{x, double(values[i]), int32_t(i), false, true};
        x += values[i] - overlap_;
    }
}

void tab_strip_layout::lay_out_spread() {
    const size_t n = widths_.size();
    const auto target = int64_t(std::trunc(visible_end_ - visible_start_ + double(n - 1) * overlap_));
    std::vector<int32_t> values = widths_;
    const int32_t median = median_of(widths_);
    if (median < tab_width_)
        distribute_widths(std::vector<int32_t>(n, median), target, values);
    distribute_widths(std::vector<int32_t>(n, tab_width_), target, values);
    double x = visible_start_;
    for (size_t i = 0; i < n; ++i) {
        slots_[i] = tab_slot{x, double(values[i]), int32_t(i), false, true};
        x += values[i] - overlap_;
    }
}

void tab_strip_layout::lay_out_stacked() {
    const auto n = int64_t(widths_.size());
    const double s = visible_start_;
    const double t = visible_end_;
    const double o = overlap_;

    // The left pile: tabs 0..e, tab e on top.
    int64_t e = -1;
    double f = 0;
    if (s > 1e-10) {
        double r = 0;
        for (int64_t i = 0; i < n; ++i) {
            r += widths_[i] - o;
            if (s > r)
                continue;
            f = tab_pile_depth(i);
            if (i == n - 1 || s + f + pile_step() <= r) {
                e = i;
            } else {
                e = i + 1;
                f = tab_pile_depth(i + 1);
            }
            break;
        }
    }
    for (int64_t k = 0; k <= e; ++k)
        slots_[e - k] =
            tab_slot{s + f - tab_pile_depth(k), double(widths_[e - k]), int32_t(e + 2 + k), true, k < 6};

    // The middle, up to the first tab that passes the window's right edge.
    const int64_t u = e + 1;
    double x = natural_slot(size_t(std::min(u, n))).x;
    int64_t r = n;
    double g = 0;
    for (int64_t i = u; i < n; ++i) {
        if (t < x + widths_[i]) {
            r = i;
            g = tab_pile_depth(n - 1 - i);
            // Taking the tab before into the pile too must not take it from the left pile.
            if (i > u && t - g - pile_step() < slots_[i - 1].x + slots_[i - 1].width) {
                r = i - 1;
                g = tab_pile_depth(n - i);
            }
            break;
        }
        slots_[i] = tab_slot{x, double(widths_[i]), int32_t(i), false, true};
        x += widths_[i] - o;
    }

    // The right pile: tabs r.., the last one ending at the window's edge.
    for (int64_t k = 0; r + k < n; ++k) {
        const double right = t - g + tab_pile_depth(k);
        slots_[r + k] = tab_slot{right - widths_[r + k], double(widths_[r + k]), int32_t(r + k), true, k < 6};
    }

    // A left-pile tab never reaches past the right edge of the tab above it.
    for (int64_t i = e; i >= 0; --i) {
        const tab_slot& above = slots_[i + 1 < n ? i + 1 : i];
        double width = widths_[i];
        if (i + 1 < n)
            width = std::min(width, above.x + above.width - slots_[i].x);
        slots_[i].width = width;
    }

    // A tab pushed left of the one before it keeps its right edge and gives up the difference.
    for (int64_t i = std::max<int64_t>(u, 1); i < n; ++i) {
        if (slots_[i].x >= slots_[i - 1].x)
            continue;
        const double lost = slots_[i - 1].x - slots_[i].x;
        slots_[i].x = slots_[i - 1].x;
        slots_[i].width -= lost;
    }

    // The top of the left pile reaches under the first middle tab.
    if (e >= 0 && e < n - 1)
        slots_[e].width = std::max(slots_[e].width, slots_[u].x + o - slots_[e].x);

    // The first tab of the right pile reaches back under the last middle tab.
    if (r > 0 && r < n) {
        const double start = slots_[r - 1].x + slots_[r - 1].width - o;
        if (start < slots_[r].x) {
            slots_[r].width += slots_[r].x - start;
            slots_[r].x = start;
        }
    }
}
