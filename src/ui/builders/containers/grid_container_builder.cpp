// Grids made or brought up to date cell by cell with the keyed reconcile.
#include "ui/builders/containers/grid_container_builder.h"

#include "ui/builders/protocol/child_list.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/tree/focus.h"

#include <vector>

// Builds a grid from a list of cells and later updates it in place. Cells are matched by position
// in the list, so a grid is accepted for update only when its cell count equals the builder's. The
// weights start at zero, and a negative row or column count gives none.
grid_container_builder::grid_container_builder(int32_t rows, int32_t columns)
    : row_weights(size_t(rows > 0 ? rows : 0), 0.0f),
      column_weights(size_t(columns > 0 ? columns : 0), 0.0f) {}

void grid_container_builder::add(std::unique_ptr<control_builder> child, int32_t row, int32_t column,
                                 int32_t alignment) {
    // The end indexes are exclusive: row 2, column 1 covers rows 2 to 3 and columns 1 to 2, a
    // single cell.
    cells.push_back({std::move(child), column, row, column + 1, row + 1, alignment});
}

SP<control> grid_container_builder::make() {
    SP<grid_container_control> grid(new grid_container_control(0, 0));
    grid->set_inside_hspacing(column_spacing);
    grid->set_inside_vspacing(row_spacing);
    grid->set_outside_hspacing(horizontal_margin);
    grid->set_outside_vspacing(vertical_margin);
    grid->row_weights() = row_weights;
    grid->column_weights() = column_weights;
    control* focus_cell = nullptr;
    for (cell& c : cells) {
        // A cell without a builder is still added, with a null child, which keeps the grid's cells
        // in step with the builder's list.
        const SP<control> made = c.builder ? c.builder->create() : nullptr;
        grid->add_child(made.get(), c.row, c.column, c.alignment);
        // The first cell with a control at the focus position wins.
        if (c.row == focus_row && c.column == focus_column && !focus_cell)
            focus_cell = made.get();
    }
    if (focus_cell)
        focus(*focus_cell, grid.get());
    update_basic(*grid);
    return grid;
}

void grid_container_builder::update(control& existing) {
    auto& grid = static_cast<grid_container_control&>(existing);
    update_basic(grid);
    std::vector<SP<control>> old;
    std::vector<control_builder*> builders;
    for (size_t i = 0; i < cells.size(); ++i) {
        // Indexing the grid by the builder's count relies on the equal sizes checked in accepts.
        old.push_back(grid.cells()[i].child);
        builders.push_back(cells[i].builder.get());
    }
    const std::vector<SP<control>> made = reconcile_children(old, builders);
    // When each child was kept in its place, the cells need not be set again.
    if (made == old)
        return;
    // A child kept in its own cell keeps its placement; one that moved or is new takes its cell's.
    std::vector<grid_cell> placed = grid.cells();
    for (size_t i = 0; i < cells.size(); ++i) {
        if (made[i] == old[i])
            continue;
        const cell& c = cells[i];
        placed[i] = grid_cell{made[i], c.column, c.row, c.column_end, c.row_end, c.alignment};
    }
    grid.set_cells(std::move(placed));
}

bool grid_container_builder::accepts(control* existing) {
    auto* grid = dynamic_cast<grid_container_control*>(existing);
    return grid && grid->cells().size() == cells.size();
}
