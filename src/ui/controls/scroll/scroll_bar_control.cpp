// Scroll bars, their tracks and pucks.
#include "ui/controls/scroll/scroll_bar_control.h"

#include <limits>

#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/scroll/scroll_area_control.h"
#include "ui/controls/theme/theme_attributes.h"

// Builds a scroll bar from three nested controls: the bar owns a track and a puck, and the puck is
// a child of the track. The bar subscribes to a scroll data source and reads the content size from
// it when the visible rectangle changes. Dark mode and tint are set on the bar and passed down to
// both parts, while measuring goes the other way, from the puck outwards through the margins.
const control_class_info& scroll_track_control::class_record() {
    static const control_class_info record =
        make_class_record("scroll_track_control", property_table(), &themed_control::class_record());
    return record;
}

const control_class_info& scroll_track_control::get_class_record() const {
    return class_record();
}

void scroll_track_control::set_marks(std::vector<scroll_mark> marks, double content_length) {
    marks_ = std::move(marks);
    content_length_ = content_length;
    invalidate();
}

void scroll_track_control::draw(px_render_context& context, rect clip) {
    themed_control::draw(context, clip);
}

// Orientation 1 is horizontal and gets the attribute bit, so theme rules can tell the two
// directions apart; 0 is vertical.
puck_control::puck_control(int32_t orientation) : orientation_(orientation) {
    if (orientation == 1)
        add_attributes(theme_attribute::horizontal, false);
}

const control_class_info& puck_control::class_record() {
    // Built on the first call, which builds the base class's record first. The chain therefore
    // does not depend on the order in which files initialise their statics.
    static const control_class_info record =
        make_class_record("puck_control", property_table(), &button_control::class_record());
    return record;
}

const control_class_info& puck_control::get_class_record() const {
    return class_record();
}

// The length taken up by the puck's own margins along its bar. A vertical puck with margins y0 = 4
// and y1 = 6 answers 10.
double puck_control::min_length() const {
    const rect& m = content_margin();
    return orientation_ == 0 ? m.y0 + m.y1 : m.x0 + m.x1;
}

bool puck_control::handle_event(const px_event_t& event) {
    return button_control::handle_event(event);
}

bool puck_control::mouse_enter() {
    return button_control::mouse_enter();
}

bool puck_control::mouse_exit() {
    return button_control::mouse_exit();
}

bool puck_control::cursor_at(vec2 point, int32_t& cursor) {
    return button_control::cursor_at(point, cursor);
}

// The casts are unchecked: a puck may only sit in a track, and that track only in a scroll bar.
// The answer is null while either parent link is absent.
scroll_bar_control* puck_control::bar() const {
    control* track = parent();
    return track ? static_cast<scroll_bar_control*>(track->parent()) : nullptr;
}

scroll_bar_control::scroll_bar_control(scroll_data_source* source, int32_t orientation)
    : orientation_(orientation), data_source_(source), track_(new scroll_track_control),
      puck_(new puck_control(orientation)) {
    // The source is used at once, so it must not be null.
    data_source_->subscribe(this);
    add_child(track_.get());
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

void scroll_bar_control::update_puck() {}

double scroll_bar_control::puck_travel_ratio() {
    return 0;
}

void scroll_bar_control::set_dark(bool dark) {
    // Each of the three controls carries its own attribute bits, so the bit has to be set on every
    // one for their theme rules to agree.
    set_attributes(theme_attribute::dark, dark, false);
    track_->set_attributes(theme_attribute::dark, dark, false);
    puck_->set_attributes(theme_attribute::dark, dark, false);
}

void scroll_bar_control::set_tint_color(rgba8 color) {
    themed_control::set_tint_color(color);
    track_->set_tint_color(color);
    puck_->set_tint_color(color);
}

void scroll_bar_control::visible_rect_changed(const rect&) {
    update_puck();
    // The new content length goes in before the redraw is requested, so the track does not draw
    // with the old one.
    track_->set_content_length(data_source_->content_size().y);
    track_->invalidate();
}

bool scroll_bar_control::handle_event(const px_event_t& event) {
    return themed_control::handle_event(event);
}

bool scroll_bar_control::mouse_enter() {
    return themed_control::mouse_enter();
}

bool scroll_bar_control::mouse_exit() {
    return themed_control::mouse_exit();
}

bool scroll_bar_control::cursor_at(vec2 point, int32_t& cursor) {
    return themed_control::cursor_at(point, cursor);
}

void scroll_bar_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    themed_control::create_commands(list);
}

// The puck's measure grown by the margins of the bar and the track around it. A puck with minimum
// width 10, in a track with margins 2 and 2 and a bar with margins 1 and 1, gives 16.
measure_result scroll_bar_control::measure(vec2 offered) {
    measure_result result = puck_->measure(offered);
    const rect& a = content_margin();
    const rect& b = track_->content_margin();
    const vec2 add{a.x0 + a.x1 + b.x0 + b.x1, a.y0 + a.y1 + b.y0 + b.y1};
    result.minimum = {result.minimum.x + add.x, result.minimum.y + add.y};
    result.preferred = {result.preferred.x + add.x, result.preferred.y + add.y};
    // No upper limit in either direction, so the bar can be stretched to whatever length the
    // layout gives it.
    result.maximum = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    return result;
}

void scroll_bar_control::child_measure_changed(control* child) {
    // Only the track's changes are passed on, with the bar named as the changed child, since the
    // parent knows the bar and not its parts. A bar outside a tree has no one to tell.
    if (child == track_.get() && parent())
        parent()->child_measure_changed(this);
}

void scroll_bar_control::on_layout() {
    themed_control::on_layout();
    const rect& m = content_margin();
    // Bounds are in the bar's own coordinates: a width of 20 with margins 2 and 3 puts the track
    // from 2 to 17.
    track_->set_bounds({m.x0, m.y0, width() - m.x1, height() - m.y1});
    update_puck();
}

void scroll_area_control::set_scroll_marks(std::vector<scroll_mark> marks) {
    vertical_bar_thickness();
    // Without a vertical bar the marks are dropped, not kept for a bar made later.
    if (vertical_bar())
        vertical_bar()->track().set_marks(std::move(marks), content_size().y);
}
