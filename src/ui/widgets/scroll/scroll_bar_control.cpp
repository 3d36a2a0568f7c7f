// Scroll bars, their tracks and pucks.
#include "ui/widgets/scroll/scroll_bar_control.h"

#include <limits>

#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_bar_drag.h"

namespace {

// The arrow over a bar or puck; a faded-out overlay bar leaves the cursor to what lies under it.
bool arrow_unless_invisible(const themed_control& c, int32_t& cursor) {
    if (c.opacity() <= 0)
        return false;
    cursor = 0;
    return true;
}

// Hover on the bar and its puck both count with the area, which shows the hovered bar's track.
bool hover_changed(themed_control& c, scroll_bar_control* bar, bool entered) {
    // The calls name themed_control explicitly, which bypasses virtual dispatch. A plain
    // mouse_enter() would land in the bar's or puck's override, which calls this function again
    // without end. For the puck it also skips button_control's own hover handling.
    if (entered)
        c.themed_control::mouse_enter();
    else
        c.themed_control::mouse_exit();
    // A puck that is not in a bar has nobody to tell.
    if (bar)
        bar->data_source()->bar_hover_changed(bar, entered);
    return true;
}

} // namespace

const control_class_info& scroll_track_control::class_record() {
    // Built once, on the first call; the initializer asks for the parent's record, so that one
    // exists first.
    static const control_class_info record =
        make_class_record("scroll_track_control", property_table(), &themed_control::class_record());
    return record;
}

const control_class_info& scroll_track_control::get_class_record() const {
    return class_record();
}

void scroll_track_control::set_marks(std::vector<scroll_mark> marks, double content_length) {
    // Marks and length are set together because the positions only make sense against that length.
    marks_ = std::move(marks);
    content_length_ = content_length;
    invalidate();
}

puck_control::puck_control(int32_t orientation) : orientation_(orientation) {
    if (orientation == 1)
        add_attributes(theme_attribute::horizontal, false);
}

const control_class_info& puck_control::class_record() {
    static const control_class_info record =
        make_class_record("puck_control", property_table(), &button_control::class_record());
    return record;
}

const control_class_info& puck_control::get_class_record() const {
    return class_record();
}

// For example, margins of 4 and 6 along the axis give 10. puck_span_of() lengthens a shorter puck
// to this, but never beyond the track.
double puck_control::min_length() const {
    const rect& m = content_margin();
    return orientation_ == 0 ? m.y0 + m.y1 : m.x0 + m.x1;
}

// Mouse buttons never reach button_control. Only a click count of 1 starts a drag; releases and
// further clicks of a multiple click are consumed without effect.
bool puck_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button)
        return button_control::handle_event(event);
    scroll_bar_control* owner = bar();
    if (event.button.click_count == 1 && owner && window()) {
        // Stays set until the handler's finish() clears it. The offset read below is the one
        // Escape returns to.
        owner->dragging = true;
        const SP<drag_handler> handler(new puck_drag_handler(*owner, event.button.position,
                                                             owner->data_source()->scroll_offset(true), 1));
        window()->begin_drag(handler.get());
    }
    return true;
}

bool puck_control::mouse_enter() {
    return hover_changed(*this, bar(), true);
}

bool puck_control::mouse_exit() {
    return hover_changed(*this, bar(), false);
}

bool puck_control::cursor_at(vec2, int32_t& cursor) {
    return arrow_unless_invisible(*this, cursor);
}

scroll_bar_control* puck_control::bar() const {
    // The cast relies on the nesting built by the scroll_bar_control constructor: puck in track,
    // track in bar. A puck put into another kind of grandparent would be misread.
    control* track = parent();
    return track ? static_cast<scroll_bar_control*>(track->parent()) : nullptr;
}

scroll_bar_control::scroll_bar_control(scroll_data_source* source, int32_t orientation)
    : orientation_(orientation), data_source_(source), track_(new scroll_track_control),
      puck_(new puck_control(orientation)) {
    data_source_->subscribe(this);
    add_child(track_.get());
    // The source must already be able to give its sizes and offset here; on_layout() places the
    // puck again once the track has its bounds.
    update_puck();
    track_->add_child(puck_.get());
    if (orientation == 1) {
        add_attributes(theme_attribute::horizontal, false);
        track_->add_attributes(theme_attribute::horizontal, false);
    }
}

const control_class_info& scroll_bar_control::class_record() {
    static const control_class_info record =
        make_class_record("scroll_bar_control", property_table(), &themed_control::class_record());
    return record;
}

const control_class_info& scroll_bar_control::get_class_record() const {
    return class_record();
}

void scroll_bar_control::set_dark(bool dark) {
    set_attributes(theme_attribute::dark, dark, false);
    track_->set_attributes(theme_attribute::dark, dark, false);
    puck_->set_attributes(theme_attribute::dark, dark, false);
}

void scroll_bar_control::set_tint_color(rgba8 color) {
    themed_control::set_tint_color(color);
    track_->set_tint_color(color);
    puck_->set_tint_color(color);
}

// Ignores the rectangle and reads the source afresh. The length is the content height for either
// orientation, since marks are measured vertically, and the track is invalidated here because
// set_content_length() does not do so.
void scroll_bar_control::visible_rect_changed(const rect&) {
    update_puck();
    track_->set_content_length(data_source_->content_size().y);
    track_->invalidate();
}

bool scroll_bar_control::mouse_enter() {
    return hover_changed(*this, this, true);
}

bool scroll_bar_control::mouse_exit() {
    return hover_changed(*this, this, false);
}

bool scroll_bar_control::cursor_at(vec2, int32_t& cursor) {
    return arrow_unless_invisible(*this, cursor);
}

// The puck sets the base size, and the margins of bar and track are added around it: a puck 10
// wide with bar margins 2 + 2 and track margins 1 + 1 gives 16. The maximum is unbounded so that
// the bar can stretch.
measure_result scroll_bar_control::measure(vec2 offered) {
    measure_result result = puck_->measure(offered);
    const rect& a = content_margin();
    const rect& b = track_->content_margin();
    const vec2 add{a.x0 + a.x1 + b.x0 + b.x1, a.y0 + a.y1 + b.y0 + b.y1};
    result.minimum = {result.minimum.x + add.x, result.minimum.y + add.y};
    result.preferred = {result.preferred.x + add.x, result.preferred.y + add.y};
    result.maximum = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    return result;
}

void scroll_bar_control::child_measure_changed(control* child) {
    // measure() depends on the track, so its change becomes a change of the bar in the eyes of the
    // bar's parent.
    if (child == track_.get() && parent())
        parent()->child_measure_changed(this);
}

void scroll_bar_control::on_layout() {
    themed_control::on_layout();
    const rect& m = content_margin();
    // The track comes first because update_puck() computes from its size. A bar 300 high with
    // margins of 2 gets a track of 296.
    track_->set_bounds({m.x0, m.y0, width() - m.x1, height() - m.y1});
    update_puck();
}

void scroll_area_control::set_scroll_marks(std::vector<scroll_mark> marks) {
    vertical_bar_thickness();
    // Without a vertical bar the marks are dropped. The height passed is the current one;
    // visible_rect_changed() refreshes it later.
    if (vertical_bar())
        vertical_bar()->track().set_marks(std::move(marks), content_size().y);
}
