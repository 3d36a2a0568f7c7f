// The commit dialog's section: sticky header layout, scroll relay and its builder.
#include "corvane/views/commit_dialog/commit_dialog_section.h"

#include "corvane/diff/file/file_diff_builder.h"
#include "corvane/diff/file/file_diff_header.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/containers/header_over_body.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/slot_child.h"

#include <algorithm>
#include <cmath>

namespace {

// Places a header over a body and slides the header down by the outer scroll area's visible rect.
// on_ancestors_changed subscribes to that area; visible_rect_changed stores each rect it reports
// for on_layout to read, and passes a section-local version to the section's own subscribers.
// Scroll requests from inside go the other way through scroll_to, shifted by the section's origin
// and the header's height. The builder fills a new control through the same update as an existing
// one, and makes the header's toggle also bring the section's top back into view.
double clamp_to(double v, double high) {
    return std::clamp(v, 0.0, std::max(high, 0.0));
}

// The top and bottom content margins of a themed control; 0 for others.
double vertical_margins(const control& c) {
    if (const auto* themed = dynamic_cast<const themed_control*>(&c))
        return themed->content_margin().y0 + themed->content_margin().y1;
    return 0;
}

const char* header_theme_class(disclosure_button_style style) {
    switch (style) {
    case disclosure_button_style::toggle:
        return "file_diff_header";
    case disclosure_button_style::none:
        return "file_diff_header close";
    }
    return "file_diff_header close";
}

} // namespace

// The outer source was given a raw pointer to this section, so it must let go before the section
// dies; otherwise its next report would reach a destroyed object.
commit_dialog_section_control::~commit_dialog_section_control() {
    if (outer_)
        outer_->unsubscribe(this);
}

void commit_dialog_section_control::set_header(control* header) {
    if (replace_slot_child(*this, header_, header))
        mark_layout_dirty();
}

void commit_dialog_section_control::set_body(control* body) {
    if (!replace_slot_child(*this, body_, body))
        return;
    if (body) {
        // Reached only when the body was really swapped, so a render that keeps the same body
        // leaves the focus alone here.
        focus(*body, this);
        update_layout();
    }
    mark_layout_dirty();
}

bool commit_dialog_section_control::has_visible_rect() const {
    return !(visible_.x0 == no_visible_rect.x0 && visible_.y0 == no_visible_rect.y0 &&
             visible_.x1 == no_visible_rect.x1 && visible_.y1 == no_visible_rect.y1);
}

vec2 commit_dialog_section_control::origin_in_outer() const {
    const rect r = visible_rect_in_scroll_areas(outer_, const_cast<commit_dialog_section_control*>(this));
    return {r.x0, r.y0};
}

double commit_dialog_section_control::header_height() const {
    return header_ ? header_->height() : 0;
}

// The offset between the section's coordinates and its content's. set_scroll_position adds it and
// scroll_position subtracts it, so both must use the same truncated value.
double commit_dialog_section_control::body_top() const {
    return body_ ? std::trunc(body_->bounds().y0) : 0;
}

void commit_dialog_section_control::scroll_top_into_view() {
    if (!outer_)
        return;
    const vec2 o = origin_in_outer();
    // Only a top above the visible part causes the jump, so toggling a section whose top is in
    // view doesn't move the page.
    if (visible_.y0 > o.y)
        outer_->scroll_to(o, false, true);
}

measure_result commit_dialog_section_control::measure(vec2 available) {
    double height = 0;
    if (header_)
        height += header_->measure(available).preferred.y;
    if (body_)
        height += body_->measure(available).preferred.y;
    measure_result m;
    m.preferred = {0, height};
    return m;
}

void commit_dialog_section_control::on_ancestors_changed() {
    scrollable_container_control::on_ancestors_changed();
    if (outer_) {
        outer_->unsubscribe(this);
        // The old rect is in the former area's coordinates; resetting it keeps the header at its
        // normal place until the new area reports.
        visible_ = no_visible_rect;
    }
    // The search starts at the parent because the section is itself a scroll data source and must
    // not find itself.
    outer_ = find_scroll_data_source(parent());
    if (outer_)
        outer_->subscribe(this);
}

void commit_dialog_section_control::on_layout() {
    const double w = width();
    const double h = height();
    header_over_body layout;
    layout.area = {0, 0, w, h};
    const header_body_places places = place_header_over_body(layout, header_.get(), body_.get());
    if (header_) {
        const double e = places.header.y1;
        const vec2 o = origin_in_outer();
        const bool pinned = outer_ && has_visible_rect() && visible_.y1 >= o.y;
        if (pinned) {
            const double margins = vertical_margins(*header_);
            // t is how far the visible top has moved past the section's top, and m is the lowest
            // place allowed. With h 500, e 40 and margins 4, m is 456: a t of 100 puts the header
            // at 100 to 136, and a t of 490 stops it at 456 to 492. A negative t, or a section
            // shorter than its header, gives 0.
            const double t = visible_.y0 - o.y;
            const double m = h - e - margins;
            const double y = std::max(0.0, std::min(t, m));
            header_->set_bounds({0, y, w, y + e - margins});
        } else {
            header_->set_bounds(places.header);
        }
    }
    // The body keeps its place whether or not the header is pinned, so the header slides over it
    // and body_top doesn't change with scrolling.
    if (body_)
        body_->set_bounds(places.body);
}

void commit_dialog_section_control::set_scroll_position(vec2 point) {
    scrollable_container_control::set_scroll_position({point.x, point.y + body_top()});
}

vec2 commit_dialog_section_control::scroll_position() {
    const vec2 p = scrollable_container_control::scroll_position();
    return {p.x, p.y - body_top()};
}

void commit_dialog_section_control::subscribe(scroll_data_source::subscriber* s) {
    subscribers_.push_back(s);
}

void commit_dialog_section_control::unsubscribe(scroll_data_source::subscriber* s) {
    subscribers_.erase(std::remove(subscribers_.begin(), subscribers_.end(), s), subscribers_.end());
}

void commit_dialog_section_control::scroll_to(vec2 offset, bool animate, bool clamp) {
    if (!outer_)
        return;
    const vec2 o = origin_in_outer();
    if (header_) {
        const vec2 header_at{header_->bounds().x0 + o.x, header_->bounds().y0 + o.y};
        if (std::abs(offset.x - header_at.x) < 1e-10 && std::abs(offset.y - header_at.y) < 1e-10) {
            outer_->scroll_to(o, animate, clamp);
            return;
        }
    }
    // Aims short by the header's height so that the target isn't covered by the pinned header.
    // With the section at 1000 and a header of 40, offset 300 becomes 1260, which leaves the
    // target at 1300 just under the header; offset 20 is floored to 0 and becomes 1000.
    outer_->scroll_to({offset.x + o.x, std::max(0.0, offset.y - header_height()) + o.y}, animate, clamp);
}

vec2 commit_dialog_section_control::scroll_offset(bool actual) {
    if (!outer_)
        return {bounds().x0, bounds().y0};
    const vec2 outer = outer_->scroll_offset(actual);
    return {outer.x, outer.y + header_height()};
}

vec2 commit_dialog_section_control::viewport_size() {
    if (!outer_)
        return {width(), height()};
    const vec2 outer = outer_->viewport_size();
    const vec2 o = origin_in_outer();
    return {outer.x + o.x, outer.y + o.y + header_height()};
}

vec2 commit_dialog_section_control::line_step() {
    return outer_ ? outer_->line_step() : vec2{-1, -1};
}

void commit_dialog_section_control::visible_rect_changed(const rect& visible) {
    // Tests the rect from the previous report, so it must come before the store below: the first
    // report after attaching asks for no layout, later ones do.
    if (has_visible_rect())
        mark_layout_dirty();
    visible_ = visible;
    const vec2 o = origin_in_outer();
    const double w = width();
    const double h = height();
    // The visible part in section coordinates. For a section at 1000 with height 500, a visible
    // 1100 to 1400 becomes 100 to 400, and a header of 40 then moves the top to 140.
    rect inside{clamp_to(visible.x0 - o.x, w), clamp_to(visible.y0 - o.y, h), clamp_to(visible.x1 - o.x, w),
                clamp_to(visible.y1 - o.y, h)};
    if (header_)
        inside.y0 += header_height();
    // A copy: a subscriber may leave while it is told.
    const std::vector<scroll_data_source::subscriber*> told = subscribers_;
    for (scroll_data_source::subscriber* s : told)
        s->visible_rect_changed(inside);
}

commit_dialog_section_builder::commit_dialog_section_builder(std::unique_ptr<file_diff_builder> header,
                                                             std::unique_ptr<control_builder> body,
                                                             std::function<void(bool)> on_toggle)
    : header(std::move(header)), body(std::move(body)), on_toggle(std::move(on_toggle)) {}

// Defined here, where file_diff_builder is a complete type; the header only declares it, and a
// unique_ptr can't destroy an incomplete type.
commit_dialog_section_builder::~commit_dialog_section_builder() = default;

SP<control> commit_dialog_section_builder::make() {
    SP<commit_dialog_section_control> made(new commit_dialog_section_control);
    update(*made);
    return made;
}

void commit_dialog_section_builder::update(control& existing) {
    auto& section = static_cast<commit_dialog_section_control&>(existing);
    // Wraps the builder's own on_toggle rather than the header's, so updating twice doesn't nest
    // wrappers. This must come before the header is created or updated below, so that its control
    // gets the wrapper.
    if (header && on_toggle) {
        // The header lives under the section, so the section outlives every call of the wrapper.
        std::function<void(bool)> wrapped = [section = &section, toggle = on_toggle](bool from_keyboard) {
            toggle(from_keyboard);
            section->scroll_top_into_view();
        };
        header->on_toggle = wrapped;
        if (auto* row = dynamic_cast<file_diff_header_builder*>(header->header.get()))
            row->on_press = [wrapped] { wrapped(false); };
    }
    control* current_header = section.header();
    SP<control> new_header;
    if (header) {
        if (current_header && header->can_update(current_header)) {
            header->update(*current_header);
            new_header = current_header;
        } else {
            new_header = header->create();
        }
    }
    section.set_header(new_header.get());
    const SP<control> new_body = create_or_update_child(body.get(), section.body());
    section.set_body(new_body.get());
}

bool commit_dialog_section_builder::accepts(control* existing) {
    return dynamic_cast<commit_dialog_section_control*>(existing) != nullptr;
}

std::unique_ptr<file_diff_builder> render_section_header(std::string label, const char* theme_class,
                                                         disclosure_button_style disclosure_style,
                                                         std::function<void(bool)> on_toggle, bool collapsed,
                                                         std::unique_ptr<control_builder> first,
                                                         std::unique_ptr<control_builder> second) {
    auto row = std::make_unique<file_diff_header_builder>(std::make_unique<label_builder>(std::move(label)),
                                                          on_toggle, header_theme_class(disclosure_style));
    row->right_action = std::move(first);
    row->second_right_action = std::move(second);
    // The row was given a copy of on_toggle above, so the callback can be moved here, at its last
    // use.
    auto diff = std::make_unique<file_diff_builder>(std::string(), std::move(row), nullptr,
                                                    std::move(on_toggle), collapsed);
    diff->theme_class = theme_class;
    return diff;
}
