// Placing the welcome dialog over its backdrop, and keeping the pointer off the backdrop.
#include "corvane/client/pages/welcome/welcome_page_control.h"

#include "corvane/client/pages/dropped_folder.h"
#include "platform/pixel_snap.h"
#include "ui/builders/containers/overlay_container_control.h"
#include "ui/controls/tree/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Overlays sit above what they cover: lower layers are frontmost, drawn last and hit first.
constexpr int32_t overlay_layer = -1;

} // namespace

// Either control may be null. The overlay is made regardless, so the other methods use overlay_
// unchecked but test backdrop_ and content_ first.
welcome_page_control::welcome_page_control(SP<control> backdrop, SP<control> content)
    : backdrop_(std::move(backdrop)), content_(std::move(content)), overlay_(new overlay_container_control) {
    if (content_)
        overlay_->add_child(content_.get());
    overlay_->set_layer(overlay_layer);
    overlay_->set_class("welcome_overlay overlay_container_control");
    // The overlay is added ahead of the backdrop it covers, so its place in front rests on the
    // layer set above, not on the order of adding.
    add_child(overlay_.get());
    if (backdrop_)
        add_child(backdrop_.get());
}

welcome_page_control::~welcome_page_control() = default;

measure_result welcome_page_control::measure(vec2 available) {
    return backdrop_ ? backdrop_->measure(available) : measure_result{};
}

void welcome_page_control::on_layout() {
    const double w = width();
    const double h = height();
    const rect whole{0, 0, w, h};
    if (backdrop_)
        backdrop_->set_bounds(whole);
    overlay_->set_bounds(whole);
    if (!content_)
        return;
    // With no limit on either axis the content reports its natural size, whatever the size of the
    // page.
    const double unbounded = std::numeric_limits<double>::infinity();
    const vec2 natural = content_->measure({unbounded, unbounded}).preferred;
    // At a scale of 1, a natural width of 500 gives max(350, 250), a dialog 700 wide; a width of
    // 900 gives a half of 450 and keeps its 900.
    const double half_width = std::max(ui_scaled(350), std::round(natural.x * 0.5));
    // Halves are rounded, not the full size, so both edges stay whole distances from a whole
    // centre: a height of 301 gives a half of 151 and a box 302 tall.
    const double half_height = std::round(natural.y * 0.5);
    const double centre_x = std::round(w * 0.5);
    const double centre_y = std::round(h * 0.5);
    content_->set_bounds(
        {centre_x - half_width, centre_y - half_height, centre_x + half_width, centre_y + half_height});
}

void welcome_page_control::controls_at_point(vec2 point, control_list& list) {
    if (!visible())
        return;
    list.emplace_back(this);
    // The overlay's bounds come from on_layout, so a pending layout has to run before they are
    // read.
    update_layout();
    const rect& b = overlay_->bounds();
    if (!b.contains(point))
        return;
    vec2 inner{point.x - b.x0, point.y - b.y0};
    if (overlay_->hit_test(inner))
        overlay_->controls_at_point(inner, list);
}

bool welcome_page_control::handle_event(const px_event_t& event) {
    // The dropped folder is tried first; the base handler sees the event only when that returns
    // false.
    return open_dropped_folder(*this, event) || basic_container_control::handle_event(event);
}

SP<control> welcome_page_builder::make() {
    SP<control> backdrop_control = backdrop ? backdrop->create() : nullptr;
    SP<control> content_control = content ? content->create() : nullptr;
    SP<welcome_page_control> page(new welcome_page_control(backdrop_control, content_control));
    // Focus is set after the page is built, because the constructor is what puts the content under
    // the page through the overlay.
    if (content_control)
        focus(*content_control, page.get());
    return page;
}

void welcome_page_builder::update(control& existing) {
    // The cast checks nothing: existing must be a welcome_page_control, which is the type accepts
    // tests for.
    auto& page = static_cast<welcome_page_control&>(existing);
    if (backdrop && page.backdrop() && backdrop->can_update(page.backdrop()))
        backdrop->update(*page.backdrop());
    if (content && page.content() && content->can_update(page.content()))
        content->update(*page.content());
}

bool welcome_page_builder::accepts(control* existing) {
    return dynamic_cast<welcome_page_control*>(existing) != nullptr;
}
