// The delayed-resize container: its measure, its switch and the 100 ms height animation.
#include "ui/builders/layout/delayed_resize_container.h"

#include <algorithm>

#include "platform/pixel_snap.h"
#include "ui/controls/tree/animation_clock.h"

namespace {

// Reports a size for its child that can be held, followed directly or eased in height. Measuring
// refreshes the stored size only while the container follows and no "calculate_size" animation
// runs; otherwise the stored size is returned as it is. The animation writes that size through
// set_size, which tells the parent, so the parent's next measure picks up the intermediate height.
// The builder updates the child and then sets the switch that starts all this.
constexpr double resize_seconds = 0.1;

class resize_animation final : public control_animation {
public:
    explicit resize_animation(delayed_resize_container_control& container)
        : container_(container), start_height_(container.size().y), start_time_(animation_time()) {}

    substring animated_property_name() const override { return "calculate_size"; }

    bool advance(double now) override {
        control* child = container_.first_child();
        // The child is measured afresh on each tick, so a target that changes during the run is
        // followed. Without a child the target is zero.
        const vec2 target = child ? child->measure({0, 0}).preferred : vec2{0, 0};
        const double t = std::min(now - start_time_, resize_seconds);
        double height = target.y;
        if (t < resize_seconds && target.y != start_height_) {
            const double e = t / resize_seconds;
            const double s = e * e * (3 - 2 * e);
            const double scale = container_.dpi_scale();
            // Going from 40 to 80, a quarter of the time gives s = 0.15625 and a height of 46.25
            // before snapping to device pixels.
            height = snap_round((s * target.y + (1 - s) * start_height_) * scale) / scale;
        } else if (t < resize_seconds) {
            height = start_height_;
        }
        // The width takes the child's value from the first tick; only the height is eased.
        container_.set_size({target.x, height});
        return t < resize_seconds;
    }

private:
    delayed_resize_container_control& container_;
    double start_height_;
    double start_time_;
};

} // namespace

void delayed_resize_container_control::set_follow_size(bool follow) {
    if (follow == follow_size_)
        return;
    follow_size_ = follow;
    if (!follow)
        return;
    // Before the first measure there is no held height to start from, so the parent is told to
    // measure instead.
    if (measured_)
        add_animation(std::make_unique<resize_animation>(*this));
    else if (parent())
        parent()->child_measure_changed(this);
}

void delayed_resize_container_control::set_size(vec2 size) {
    // Equal sizes stop here, which spares the parent a notification on ticks where the snapped
    // height did not move.
    if (size == size_)
        return;
    size_ = size;
    if (parent())
        parent()->child_measure_changed(this);
}

measure_result delayed_resize_container_control::measure(vec2 available) {
    if (follow_size_ && !find_animation("calculate_size")) {
        size_ = basic_container_control::measure(available).preferred;
        measured_ = true;
    }
    measure_result result;
    result.preferred = size_;
    return result;
}

void delayed_resize_container_control::child_measure_changed(control* child) {
    // Changes swallowed while holding are caught up later, when switching back on measures the
    // child again.
    if (follow_size_)
        basic_container_control::child_measure_changed(child);
}

SP<control> delayed_resize_container_builder::make() {
    SP<control> container(new delayed_resize_container_control);
    update(*container);
    return container;
}

void delayed_resize_container_builder::update(control& existing) {
    // Child changes reported during this call are still judged by the old follow setting, since
    // the switch comes after it.
    reconcile_single_child(existing, *child);
    static_cast<delayed_resize_container_control&>(existing).set_follow_size(follow_size != 0);
}

bool delayed_resize_container_builder::accepts(control* existing) {
    return dynamic_cast<delayed_resize_container_control*>(existing) != nullptr;
}
