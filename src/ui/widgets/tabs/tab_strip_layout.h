// Where each tab of a tab strip goes: shared widths without a scroll window, grown widths inside a
// wide one, and natural widths with the tabs scrolled out piled at the window's edges otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct tab_slot {
    double x = 0;      // left edge in strip coordinates
    double width = 0;  // never negative
    int32_t order = 0; // stacking order, lower is in front
    bool stacked = false;
    bool shown = true;
};

// A plain model with no controls: the tab set feeds it widths and its scroll window and reads the
// slots back. Every setter that changes an input empties the slots; `slot` recomputes them lazily.
class tab_strip_layout {
public:
    // Σ widths − (count − 1) × overlap; 0 without tabs.
    double total_width() const;
    // Recomputes when an input changed; none past the last tab.
    std::optional<tab_slot> slot(size_t i);
    // The slot tab i would have laid end to end; past the last tab, a zero-width slot at the end
    // of the scroll window.
    tab_slot natural_slot(size_t i) const;

    void set_widths(std::vector<int32_t> widths);
    // Only take effect while there is no scroll window: they belong to fit mode.
    void set_trims(std::vector<int32_t> trims);
    void set_available_width(double available);
    // end ≤ start: no scroll window.
    void set_visible_range(double start, double end);
    void set_overlap(double overlap);
    void set_tab_width(int32_t tab_width);
    void set_tab_min_width(int32_t tab_min_width);

    const std::vector<int32_t>& widths() const { return widths_; }
    double overlap() const { return overlap_; }
    double visible_start() const { return visible_start_; }
    double visible_end() const { return visible_end_; }

private:
    bool has_scroll_window() const { return visible_end_ - visible_start_ > 0; }
    void invalidate();
    void recompute();
    void lay_out_fit();
    void lay_out_spread();
    void lay_out_stacked();

    std::vector<tab_slot> slots_;
    std::vector<int32_t> widths_;
    std::vector<int32_t> trims_;
    double visible_start_ = 0;
    double visible_end_ = 0;
    double overlap_ = 0;
    double available_ = 0;
    int32_t tab_width_ = 0;
    int32_t tab_min_width_ = 0;
    bool dirty_ = true;
};

// Grows `values` towards their `caps` until they sum to `target`: every round lifts each value
// with room by the smallest room, and the last round shares what is left evenly, the remainder one
// by one to the first values with room.
void distribute_widths(const std::vector<int32_t>& caps, int64_t target, std::vector<int32_t>& values);

// How far the k-th tab of a pile sits from the pile's edge: a quarter sine reaching full depth at
// the seventh tab.
double tab_pile_depth(int64_t k);
