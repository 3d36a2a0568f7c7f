// A grid of rows and columns: every child sits in one cell, tracks take the largest needs of their
// children, free space goes to tracks by weight, and everything is snapped to device pixels. The
// grid has no look and no class record of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/controls/tree/control.h"

// A child's alignment inside a cell larger than its maximum size. With neither bit of an axis the
// child is centred; with both, top and left win.
namespace grid_alignment {
constexpr int32_t top = 1;
constexpr int32_t bottom = 2;
constexpr int32_t left = 4;
constexpr int32_t right = 8;
} // namespace grid_alignment

struct grid_cell {
    // Also a child of the grid in the control tree. Held here too, so a child taken out of the tree
    // by other means stays a valid (if stale) cell until builders bring the two back in step.
    SP<control> child;
    int32_t column = 0;
    int32_t row = 0;
    int32_t column_end = 1;
    int32_t row_end = 1;
    int32_t alignment = 0;
};

// Main thread.
class grid_container_control : public control {
public:
    // Spacings and margins of ui_scaled(4); every weight 0.
    grid_container_control(int32_t rows, int32_t columns);

    // Appends a cell, adds the child to the tree and marks the layout dirty.
    void add_child(control* child, int32_t row, int32_t column, int32_t alignment);
    using control::add_child;
    // The child of the first cell at that place, or null.
    control* find_control(int32_t row, int32_t column) const;

    // One weight per row (column); their counts are the grid's row (column) count. Builders replace
    // both before the first layout.
    std::vector<float>& row_weights() { return row_weights_; }
    std::vector<float>& column_weights() { return column_weights_; }
    const std::vector<grid_cell>& cells() const { return cells_; }
    // Replaces every cell: a child no cell holds any more leaves the tree, a new one joins it, and
    // one that only changes cells stays in it, so it keeps its focus. The layout is marked dirty.
    void set_cells(std::vector<grid_cell> cells);

    double inside_vspacing() const { return inside_vspacing_; }
    double inside_hspacing() const { return inside_hspacing_; }
    double outside_vspacing() const { return outside_vspacing_; }
    double outside_hspacing() const { return outside_hspacing_; }

    // Each stores ui_scaled of its argument and answers the stored value. They do not mark the
    // layout dirty: builders set them before the first layout.
    virtual double set_inside_spacing(double v);
    virtual double set_outside_spacing(double v);
    virtual double set_inside_vspacing(double v);
    virtual double set_inside_hspacing(double v);
    virtual double set_outside_vspacing(double v);
    virtual double set_outside_hspacing(double v);

    measure_result measure(vec2 available) override;
    // Lays out again unless the grid has no size yet, then tells the parent.
    void child_measure_changed(control* child) override;
    void on_layout() override;
    void on_scale_changed() override;

protected:
    double inside_vspacing_;
    double inside_hspacing_;
    double outside_vspacing_;
    double outside_hspacing_;

private:
    std::vector<float> row_weights_;
    std::vector<float> column_weights_;
    std::vector<grid_cell> cells_;
};

// A grid whose maximum is its preferred size, so a containing layout never stretches it.
class fixed_grid_container_control : public grid_container_control {
public:
    using grid_container_control::grid_container_control;
    measure_result measure(vec2 available) override;
};
