// Grid measure and layout.
#include "ui/controls/containers/grid_container_control.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/pixel_snap.h"
#include "ui/controls/containers/grid_tracks.h"

namespace {

// Turns a list of cells into track lengths and child bounds. Measuring and layout both start by
// gathering the children's needs into these two track lists, one per axis, and hand them to the
// grid_tracks functions together with the weights and snapped spacings. Measuring stops at the
// totals; layout shares out the real size, cuts each cell out of the track lengths and aligns its
// child there. Nothing is kept between the two passes. The weight vectors set the number of
// tracks, and the cell list has to be kept in step with the control tree, which add_child and
// set_cells do.
struct grid_requirements {
    std::vector<grid_track> rows;
    std::vector<grid_track> columns;
};

// A track ends up with the largest need of the children in it. Its maximum can't fall below the
// value it starts with.
void widen(grid_track& track, double minimum, double maximum, double preferred) {
    track.minimum = std::max(track.minimum, minimum);
    track.maximum = std::max(track.maximum, maximum);
    track.preferred = std::max(track.preferred, preferred);
}

// Guards the track vectors: a cell whose row or column lies outside the grid adds nothing on that
// axis.
bool inside(int32_t index, size_t count) {
    return index >= 0 && size_t(index) < count;
}

// Every child is asked with nothing offered, so a track's needs do not depend on the grid's size.
grid_requirements track_requirements(const std::vector<grid_cell>& cells, size_t rows, size_t columns,
                                     double scale) {
    grid_requirements r{std::vector<grid_track>(rows), std::vector<grid_track>(columns)};
    for (const grid_cell& cell : cells) {
        // One measure serves both axes: heights go to the row, widths to the column.
        const measure_result m = cell.child->measure({0, 0});
        if (inside(cell.row, rows))
            widen(r.rows[size_t(cell.row)], ceil_to_pixels(m.minimum.y, scale),
                  ceil_to_pixels(m.maximum.y, scale), ceil_to_pixels(m.preferred.y, scale));
        if (inside(cell.column, columns))
            widen(r.columns[size_t(cell.column)], ceil_to_pixels(m.minimum.x, scale),
                  ceil_to_pixels(m.maximum.x, scale), ceil_to_pixels(m.preferred.x, scale));
    }
    return r;
}

// The sum of the first k track lengths, k clamped to the track count.
double leading_length(const std::vector<double>& sizes, int32_t k) {
    // The clamp lets a cell outside the grid be placed without reading past the track list.
    const size_t end = size_t(std::clamp<int64_t>(k, 0, int64_t(sizes.size())));
    double sum = 0;
    for (size_t i = 0; i < end; ++i)
        sum += sizes[i];
    return sum;
}

struct cell_span {
    double start;
    double end;
};

// The cell's extent on one axis, inside the spacing halves that border other tracks.
cell_span cell_extent(const std::vector<double>& sizes, int32_t index, grid_axis_lengths lengths) {
    // Track lengths already contain their spacing share, so the halves are taken off again here.
    // With tracks of 30, 40 and 50, margin 4 and half spacing 2, index 1 runs from 34 to 74 and is
    // cut to 36 to 72.
    cell_span s{lengths.margin + leading_length(sizes, index),
                lengths.margin + leading_length(sizes, index + 1)};
    if (index > 0)
        s.start += lengths.half_spacing;
    if (size_t(int64_t(index) + 1) != sizes.size())
        s.end -= lengths.half_spacing;
    return s;
}

// A child that may not grow to its cell keeps its maximum and is aligned; one that does not fit its
// cell keeps its minimum and overflows past the far edge.
cell_span align_in_cell(cell_span s, double minimum, double maximum, bool near, bool far) {
    // An unbounded maximum never gets in here, so such a child fills its cell.
    if (s.end - s.start > maximum) {
        if (near)
            s.end = s.start + maximum;
        else if (far)
            s.start = s.end - maximum;
        else {
            // The start has to move first, since it needs the cell's old end. A span of 0 to 100
            // with maximum 40 becomes 30 to 70.
            s.start += (s.end - s.start - maximum) * 0.5;
            s.end = s.start + maximum;
        }
    }
    // Done after the maximum, so the minimum wins if the two conflict.
    if (s.end - s.start < minimum)
        s.end = s.start + minimum;
    return s;
}

} // namespace

// The weight vectors double as the row and column counts, and a negative count gives an empty
// axis.
grid_container_control::grid_container_control(int32_t rows, int32_t columns)
    : inside_vspacing_(ui_scaled(4)), inside_hspacing_(ui_scaled(4)), outside_vspacing_(ui_scaled(4)),
      outside_hspacing_(ui_scaled(4)), row_weights_(size_t(std::max(rows, 0)), 0.0f),
      column_weights_(size_t(std::max(columns, 0)), 0.0f) {}

void grid_container_control::add_child(control* child, int32_t row, int32_t column, int32_t alignment) {
    // The cell takes column before row, the reverse of the parameters, and its end values make it
    // span a single track each way.
    cells_.push_back({SP<control>(child), column, row, column + 1, row + 1, alignment});
    control::add_child(child);
    mark_layout_dirty();
}

control* grid_container_control::find_control(int32_t row, int32_t column) const {
    for (const grid_cell& cell : cells_) {
        if (cell.row == row && cell.column == column)
            return cell.child.get();
    }
    return nullptr;
}

double grid_container_control::set_inside_spacing(double v) {
    // Both directions get the same scaled value, so either one can be the answer.
    inside_vspacing_ = inside_hspacing_ = ui_scaled(v);
    return inside_vspacing_;
}

double grid_container_control::set_outside_spacing(double v) {
    outside_vspacing_ = outside_hspacing_ = ui_scaled(v);
    return outside_vspacing_;
}

double grid_container_control::set_inside_vspacing(double v) {
    return inside_vspacing_ = ui_scaled(v);
}

double grid_container_control::set_inside_hspacing(double v) {
    return inside_hspacing_ = ui_scaled(v);
}

double grid_container_control::set_outside_vspacing(double v) {
    return outside_vspacing_ = ui_scaled(v);
}

double grid_container_control::set_outside_hspacing(double v) {
    return outside_hspacing_ = ui_scaled(v);
}

// The offered size is ignored: children are asked with nothing offered, so the answer depends on
// cells, weights, spacings and scale alone. Columns go with the horizontal spacings to give the
// width, rows with the vertical ones to give the height.
measure_result grid_container_control::measure(vec2) {
    const double scale = dpi_scale();
    const grid_requirements r =
        track_requirements(cells_, row_weights_.size(), column_weights_.size(), scale);
    const grid_axis_measure w = measure_grid_axis(
        r.columns, column_weights_, snap_grid_axis(inside_hspacing_, outside_hspacing_, scale), scale);
    const grid_axis_measure h = measure_grid_axis(
        r.rows, row_weights_, snap_grid_axis(inside_vspacing_, outside_vspacing_, scale), scale);
    return {{w.minimum, h.minimum}, {w.maximum, h.maximum}, {w.preferred, h.preferred}};
}

void grid_container_control::child_measure_changed(control*) {
    // A grid without a size has nothing to lay out again, but the parent is told either way, as it
    // may be waiting for the new measure to give the grid a size.
    if (width() != 0 || height() != 0)
        mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

// Needs and spacings are snapped at the device scale, so the measured size can change with it even
// if no child did.
void grid_container_control::on_scale_changed() {
    if (parent())
        parent()->child_measure_changed(this);
}

void grid_container_control::on_layout() {
    const double scale = dpi_scale();
    const grid_axis_lengths horizontal = snap_grid_axis(inside_hspacing_, outside_hspacing_, scale);
    const grid_axis_lengths vertical = snap_grid_axis(inside_vspacing_, outside_vspacing_, scale);
    const grid_requirements r =
        track_requirements(cells_, row_weights_.size(), column_weights_.size(), scale);
    // Only the outer margins come off here; the spacing between tracks is passed along and becomes
    // part of the track lengths.
    const std::vector<double> rows =
        distribute_grid_axis(r.rows, row_weights_, vertical.half_spacing, height() - 2 * vertical.margin);
    const std::vector<double> columns = distribute_grid_axis(
        r.columns, column_weights_, horizontal.half_spacing, width() - 2 * horizontal.margin);
    for (const grid_cell& cell : cells_) {
        // The track holds the combined needs of its children, so this child's own limits have to
        // be asked for again.
        const measure_result m = cell.child->measure({0, 0});
        const cell_span x =
            align_in_cell(cell_extent(columns, cell.column, horizontal), m.minimum.x, m.maximum.x,
                          cell.alignment & grid_alignment::left, cell.alignment & grid_alignment::right);
        const cell_span y =
            align_in_cell(cell_extent(rows, cell.row, vertical), m.minimum.y, m.maximum.y,
                          cell.alignment & grid_alignment::top, cell.alignment & grid_alignment::bottom);
        // Rounding outwards keeps the child on whole pixels without making it smaller. At scale
        // 1.5, 10.1 to 20.2 covers pixels 15 to 31, which is 10 to about 20.67.
        cell.child->set_bounds({floor_to_pixels(x.start, scale), floor_to_pixels(y.start, scale),
                                ceil_to_pixels(x.end, scale), ceil_to_pixels(y.end, scale)});
    }
}

measure_result fixed_grid_container_control::measure(vec2 available) {
    measure_result m = grid_container_control::measure(available);
    // With at least one track the base answers an unbounded maximum, because track maxima start at
    // infinity.
    m.maximum = m.preferred;
    return m;
}

void grid_container_control::set_cells(std::vector<grid_cell> cells) {
    // The swap comes first so that the kept test looks at the new cells, while the old list still
    // holds its children during removal.
    std::vector<grid_cell> old = std::exchange(cells_, std::move(cells));
    const auto kept = [this](const control* child) {
        return std::any_of(cells_.begin(), cells_.end(),
                           [child](const grid_cell& cell) { return cell.child.get() == child; });
    };
    for (const grid_cell& cell : old) {
        // The parent test skips a child that has since left this grid or moved to another parent.
        if (cell.child && cell.child->parent() == this && !kept(cell.child.get()))
            remove_child(cell.child.get());
    }
    for (const grid_cell& cell : cells_) {
        // A child that stayed already has its parent and is not added again. The same test keeps a
        // child named by two cells from joining twice.
        if (cell.child && !cell.child->parent())
            control::add_child(cell.child.get());
    }
    mark_layout_dirty();
}
