// Progress bars.
#include "ui/widgets/progress/progress_bar_control.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/registry/control_class_info.h"

progress_bar_control::progress_bar_control() : gauge_(new themed_control) {
    gauge_->set_class("progress_gauge_control");
    add_child(gauge_.get());
    mark_layout_dirty();
}

const control_class_info& progress_bar_control::class_record() {
    static const control_class_info record =
        make_class_record("progress_bar_control", property_table(), &themed_control::class_record());
    return record;
}

const control_class_info& progress_bar_control::get_class_record() const {
    return class_record();
}

float progress_bar_control::set_progress(float fraction) {
    // NaN is tested apart because clamp would let it through, and NaN never equals the stored
    // value.
    const float clamped = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    if (clamped != progress_) {
        progress_ = clamped;
        // Only the layout is marked: the measure does not depend on the fraction, so the parent
        // need not hear of it.
        mark_layout_dirty();
    }
    return clamped;
}

measure_result progress_bar_control::measure(vec2 available) {
    const rect& margin = content_margin();
    const vec2 m{margin.x0 + margin.x1, margin.y0 + margin.y1};
    // The gauge outlives its removal from the bar, since gauge_ holds it; the bar then measures as
    // its margins alone.
    if (gauge_->parent() != this) {
        measure_result result;
        result.minimum = result.preferred = m;
        return result;
    }
    // With margins of 4 on each side, a width of 200 offers the gauge 192, and 8 is added back to
    // each width it answers.
    measure_result result = gauge_->measure({available.x - m.x, available.y - m.y});
    for (vec2* size : {&result.minimum, &result.maximum, &result.preferred})
        *size = {size->x + m.x, size->y + m.y};
    return result;
}

void progress_bar_control::child_measure_changed(control*) {
    if (parent())
        parent()->child_measure_changed(this);
    mark_layout_dirty();
}

void progress_bar_control::on_layout() {
    themed_control::on_layout();
    if (gauge_->parent() != this)
        return;
    // The fraction is measured from the bar's left edge, not from the margin. With a width of 200
    // and side margins of 10, 0.5 ends the gauge at 95 and 1 at 190, while 0.03 gives 5.7, which
    // is raised to 10.
    const rect& margin = content_margin();
    // With a left margin the fraction's end may fall left of the gauge's start: the gauge is then
    // empty rather than reversed.
    const double right = std::max(margin.x0, double(progress_) * (width() - margin.x1));
    gauge_->set_bounds({margin.x0, margin.y0, right, height() - margin.y1});
}
