// Where a tab puts its cell and its close button.
#include "ui/widgets/tabs/tab_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/pixel_snap.h"

namespace {

// The space between the close button and the cell.
double button_gap() {
    return ui_scaled(6);
}

} // namespace

double tab_preferred_width(double cell_preferred_width, double left, double right,
                           double close_button_width) {
    double width = cell_preferred_width + left + right;
    if (close_button_width > 0)
        width += close_button_width + button_gap();
    return width;
}

tab_layout_result lay_out_tab(const tab_layout_input& in) {
    const double gap = button_gap();
    const double w = in.width;
    double left = in.left;
    double right = in.right;
    if (in.preferred_width > w) {
        // Each side gives up half the shortfall, up to the limit: a preferred width of 120 in 100
        // with a limit of 8 trims 8 per side, not 10. Only the left trim is rounded up, and
        // neither margin goes below zero.
        const double trim = std::min(in.max_margin_trim, (in.preferred_width - w) * 0.5);
        left = std::max(left - std::ceil(trim), 0.0);
        right = std::max(right - trim, 0.0);
    }

    const double c = in.close_button_width;
    const double a = in.cell_preferred.x;
    const double b = in.cell_preferred.y;
    tab_layout_result out;
    // The button needs room for itself, the gap and up to 12 units of cell: with a width of 16 and
    // a gap of 6, a wide cell needs 34 between the margins.
    out.close_button_shown = c != 0 && std::min(a, 12.0) + c + gap <= w - left - right;
    const bool on_right = in.side == close_button_side::right;

    double button_x = std::ceil(w) + 1;
    if (out.close_button_shown)
        button_x = on_right ? w - right - c : left;

    double cell_right = out.close_button_shown && on_right ? button_x - gap : w - right;
    const double allowance = out.close_button_shown ? 5 : 2;
    // A cell short of its preferred width may run slightly into the gap or right margin.
    if (cell_right - left < a)
        cell_right += allowance;
    cell_right = std::ceil(cell_right);

    // Centres the cell between the vertical margins; one too tall starts at the top margin instead
    // of above it. Height 30, margins of 4 and a cell of 15 give y = 8.
    const double y =
        std::max(in.top, in.top + std::round((in.height - (in.bottom + in.top) - b + 0.01) * 0.5));
    const double cell_left = out.close_button_shown && !on_right ? left + c + gap : left;
    out.cell = rect{cell_left, y, cell_right, y + b};
    out.close_button_origin = vec2{button_x, y};
    return out;
}
