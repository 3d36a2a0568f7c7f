// Scrolling to an offset and animated changes of the content's size.
#include "ui/controls/scroll/scroll_area_control.h"

// Not animated yet: every scroll jumps.
void scroll_area_control::scroll_to(vec2 offset, bool /*animate*/, bool clamp) {
    // Bring pending layout up to date first, so that the clamp works from current sizes. With
    // layout_pass_state_ nonzero this is skipped, and the scroll uses the layout as it stands.
    if (layout_pass_state_ == 0 && (layout_dirty() || descendant_layout_dirty()))
        update_layout();
    if (clamp)
        offset = clamp_offset(offset, clamp_mode::strict);
    // A scroll animation still running would move the offset away again after the jump.
    cancel_animation("scrollx");
    cancel_animation("scrolly");
    apply_offset(offset, clamp);
}

void scroll_area_control::scroll_by(vec2 delta, bool animate, bool clamp) {
    const vec2 o = scroll_offset(false);
    scroll_to({o.x + delta.x, o.y + delta.y}, animate, clamp);
}

void scroll_area_control::animate_target_size(const target_size_keyframe*, size_t) {}

void scroll_area_control::cancel_target_size_animation() {
    cancel_animation("scroll_target_size");
}

void scroll_area_control::set_forced_target_size(vec2 size) {
    // The early return keeps an unchanged size from announcing a new content measure.
    if (size == forced_target_size_)
        return;
    forced_target_size_ = size;
    content_measure_changed();
}

void scroll_area_control::clear_forced_target_size() {
    // unset_size is stored like any other size, so clearing twice does nothing the second time.
    set_forced_target_size(unset_size);
}

bool scroll_area_control::scroll_animation_target(int, double&) {
    return false;
}

void scroll_area_control::release_target_size_animation() {}
