// The aligned single-child container.
#include "ui/controls/containers/aligned_container_control.h"

// Keeps the placement settings of a single child and turns them into bounds. The setters ignore a
// value that is already stored; otherwise they store it and end in this method, which dirties the
// container's own layout and passes the change up so the parent can measure again. Measuring
// reports sizes for a parent to use, while layout measures the child afresh against the actual
// size and leaves the geometry to the aligned_child helpers.
void aligned_container_control::placement_changed() {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void aligned_container_control::set_alignment(uint32_t alignment) {
    if (alignment == placement_.alignment)
        return;
    placement_.alignment = alignment;
    placement_changed();
}

void aligned_container_control::set_size_mode(int32_t mode) {
    if (mode == placement_.size_mode)
        return;
    placement_.size_mode = mode;
    placement_changed();
}

void aligned_container_control::set_offset(vec2 offset) {
    if (offset.x == placement_.offset.x && offset.y == placement_.offset.y)
        return;
    placement_.offset = offset;
    placement_changed();
}

measure_result aligned_container_control::measure(vec2 available) {
    if (!first_child())
        return {};
    const rect& m = content_margin();
    // The child is offered what the margins leave: 100 wide with margins of 10 and 10 offers 80.
    measure_result r = first_child()->measure({available.x - m.x0 - m.x1, available.y - m.y0 - m.y1});
    r.minimum = {r.minimum.x + m.x0 + m.x1, r.minimum.y + m.y0 + m.y1};
    r.preferred = {r.preferred.x + m.x0 + m.x1, r.preferred.y + m.y0 + m.y1};
    return r;
}

void aligned_container_control::on_layout() {
    themed_control::on_layout();
    control* child = first_child();
    if (!child)
        return;
    const rect& m = content_margin();
    const measure_result sizes = child->measure({width() - m.x0 - m.x1, height() - m.y0 - m.y1});
    // The full size and the margin go in separately, because centring works on the whole container
    // and the margin only clamps the result.
    child->set_bounds(aligned_child_rect(placement_, aligned_child_size(placement_, sizes),
                                         {width(), height()}, m, dpi_scale()));
}
