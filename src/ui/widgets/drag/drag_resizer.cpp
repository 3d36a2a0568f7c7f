// Edge resizing: the drag that follows the pointer within the limits and the handles that start it.
#include "ui/widgets/drag/drag_resizer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/pixel_snap.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/resize_handle.h"

namespace {

// Cursor kinds: horizontal resizing one way or both, vertical likewise.
constexpr int32_t cursor_h_smaller = 8;
constexpr int32_t cursor_h_larger = 16;
// The two one-way values combined: 8 + 16 here, and 32 + 64 for the vertical kind.
constexpr int32_t cursor_h_both = 24;
constexpr int32_t cursor_v_larger = 32;
constexpr int32_t cursor_v_smaller = 64;
constexpr int32_t cursor_v_both = 96;

// Room the parent keeps beside a pane at its largest.
constexpr double kept_room = 50;

double extent_along(const control* parent, bool horizontal) {
    if (!parent)
        return 0;
    return horizontal ? parent->width() : parent->height();
}

} // namespace

// start_size_ is read through get_size_, which works because get_size_ is declared, and so
// initialised, before it.
drag_resizer::drag_resizer(std::function<double()> get_size, std::function<void(double)> set_size,
                           control* parent, bool horizontal, limits sizes, double direction,
                           const px_mouse_button_event_t& press)
    : get_size_(std::move(get_size)), set_size_(std::move(set_size)), parent_(parent),
      horizontal_(horizontal), sizes_(sizes), direction_(direction), start_size_(get_size_()),
      start_point_(press.position), cursor_(horizontal ? cursor_h_both : cursor_v_both) {
    if (press.click_count == 2) {
        // Back to the default size, or the minimum without one.
        set_size_(std::min(sizes_.max_size, std::max(sizes_.min_size, sizes_.snap_size)));
        if (parent_)
            parent_->mark_layout_dirty();
        // The reset is complete at the press, so the first event that follows ends the drag
        // without changing the size again.
        finished_ = true;
    }
}

drag_answer drag_resizer::pointer_event(const px_event_t& event) {
    if (finished_)
        return drag_answer::finished;
    switch (event.kind) {
    case px_event_mouse_move: {
        const px_mouse_move_event_t& m = event.move;
        const double speed = std::hypot(m.velocity.x, m.velocity.y);
        const double moved = horizontal_ ? m.position.x - start_point_.x : m.position.y - start_point_.y;
        // Measured from the press and not from the previous move, so snapping and clamping never
        // add up to drift. With direction -1 and a start of 200, a pointer 30 below its starting
        // coordinate gives 230.
        double size = moved * direction_ + start_size_;
        const double current = get_size_();
        const bool stuck = current == sizes_.snap_size;
        // With a default of 240, a slow drag to 244 lands on 240; from there 247 still holds and
        // 249 breaks free. A pointer at speed 150 or more passes over the default without
        // catching.
        if (sizes_.snap_size != 0 && (speed < 150 || stuck)) {
            // The edge sticks to the default size and needs a firmer pull to leave it.
            const double reach = stuck ? 8 : 5;
            if (std::abs(size - sizes_.snap_size) <= reach)
                size = sizes_.snap_size;
        }
        // The maximum is applied last, so it wins when the limits cross: a minimum of 100 and a
        // maximum of 70 give 70.
        size = std::min(sizes_.max_size, std::max(sizes_.min_size, size));
        // Whole sizes are stored only when the size follows the pointer one to one; any other
        // factor keeps its fraction.
        set_size_(std::abs(direction_) == 1 ? std::floor(size) : size);
        if (parent_)
            parent_->mark_layout_dirty();
        // Exact comparison is enough, because clamping returns the limit itself. It tests the size
        // before rounding down, and the minimum is checked first if both limits are equal.
        if (size == sizes_.min_size)
            cursor_ = horizontal_ ? cursor_h_larger : cursor_v_larger;
        else if (size == sizes_.max_size)
            cursor_ = horizontal_ ? cursor_h_smaller : cursor_v_smaller;
        else
            cursor_ = horizontal_ ? cursor_h_both : cursor_v_both;
        return drag_answer::handled;
    }
    case px_event_mouse_button:
        return event.button.click_count == 0 ? drag_answer::finished : drag_answer::not_taken;
    case px_event_key:
        // Escape keeps the size reached so far.
        return event.key.down && event.key.key_code == px_key_escape ? drag_answer::finished
                                                                     : drag_answer::not_taken;
    default:
        return drag_answer::not_taken;
    }
}

SP<drag_resizer> make_drag_resizer(control& edge_control, std::function<double()> get_size,
                                   std::function<void(double)> set_size, double min_size, double default_size,
                                   int32_t edge, const px_mouse_button_event_t& press) {
    control* parent = edge_control.parent();
    const bool horizontal = edge < 2;
    drag_resizer::limits sizes;
    sizes.min_size = min_size;
    // Taken once at the press, so a parent that changes its extent during the drag does not move
    // the limit. A parent 800 wide allows 750.
    sizes.max_size = extent_along(parent, horizontal) - kept_room;
    // A default equal to either limit counts as none: with minimum and default both 100, snap_size
    // is 0, nothing sticks, and a double click goes to the minimum.
    sizes.snap_size = min_size < default_size && default_size < sizes.max_size ? default_size : 0;
    const double direction = edge == 1 || edge == 3 ? -1 : 1;
    return SP<drag_resizer>(new drag_resizer(std::move(get_size), std::move(set_size), parent, horizontal,
                                             sizes, direction, press));
}

void add_resize_handle(control& pane, double size, double min_size, int32_t edge, int32_t index,
                       std::vector<resize_handle>& list) {
    control* parent = pane.parent();
    const bool horizontal = edge < 2;
    const double max_size = extent_along(parent, horizontal) - kept_room;
    // Kept as it stands: a pane beyond its limits on one side still gets a one-way handle.
    if (size < min_size && size > max_size)
        return;
    const double h = ui_scaled(3);
    // Both tests are strict, so a pane exactly at a limit cannot go further that way: size 100
    // with minimum 100 and maximum 750 gets the grow-only cursor.
    const bool can_shrink = min_size < size;
    const bool can_grow = size < max_size;
    const rect b = pane.bounds();
    resize_handle handle;
    if (horizontal) {
        const double x = edge == 0 ? b.x0 : b.x1;
        // The handle straddles the edge and runs the pane's full height: with h at 3, an edge at
        // 200 is caught from 197 to 203.
        handle.bounds = {x - h, b.y0, x + h, b.y1};
        // With no way left to go the cursor is 0, but the handle is still appended.
        handle.cursor =
            can_grow ? (can_shrink ? cursor_h_both : cursor_h_larger) : (can_shrink ? cursor_h_smaller : 0);
    } else {
        const double y = edge == 2 ? b.y0 : b.y1;
        handle.bounds = {b.x0, y - h, b.x1, y + h};
        handle.cursor =
            can_grow ? (can_shrink ? cursor_v_both : cursor_v_larger) : (can_shrink ? cursor_v_smaller : 0);
    }
    handle.owner = parent;
    handle.id = index;
    list.push_back(std::move(handle));
}
