// The hunk box: its children, measure and layout with the pinned header, the body's bar extent,
// the drag zones on the body's edges, its focus and commands.
#include "corvane/diff/hunk/hunk_container.h"

#include "corvane/diff/scroll/synchronised_scroll_handler.h"
#include "platform/pixel_snap.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/containers/header_over_body.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/resize_handle.h"
#include "ui/controls/tree/slot_child.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <algorithm>
#include <limits>

// Stacks a header over a body and fits both to the visible rectangle of the nearest scroll source.
// on_ancestors_changed() joins that source, and its reports arrive in visible_rect_changed(). Both
// a report and a layout lead to follow_viewport(), which moves the header and sets the body's bar
// extent without measuring again. Changes of spacing, body or child size go through relayout()
// instead. Edge drags begin with the zones from add_resize_handles(), whose ids
// drag_tracking_rect() turns into a drag handler.
hunk_container::hunk_container(control* header, int64_t line_offset,
                               std::function<void(hunk_container&)> on_full_context)
    : header_(header), on_full_context_(std::move(on_full_context)), line_offset_(line_offset) {
    set_class("hunk_container");
    if (header_)
        add_child(header_.get());
}

hunk_container::~hunk_container() = default;

const control_class_info& hunk_container::class_record() {
    static const control_class_info record = make_spacing_class_record<hunk_container>("hunk_container", 0.0);
    return record;
}

const control_class_info& hunk_container::get_class_record() const {
    return class_record();
}

// The parent is told too, because a change in here can alter the preferred size it placed this box
// by.
void hunk_container::relayout() {
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void hunk_container::set_spacing(double spacing) {
    if (store_scaled_length(spacing_, spacing))
        relayout();
}

void hunk_container::set_body(control* body) {
    if (replace_slot_child(*this, body_, body))
        relayout();
}

void hunk_container::child_measure_changed(control*) {
    relayout();
}

measure_result hunk_container::measure(vec2 available) {
    const rect& margin = content_margin();
    const vec2 inner{std::max(0.0, available.x - margin.x0 - margin.x1),
                     std::max(0.0, available.y - margin.y0 - margin.y1)};
    const auto [header_size, body_size] = measure_header_over_body(header_.get(), body_.get(), inner);
    measure_result result;
    // The header adds only height: the preferred width is the body's alone, and the spacing counts
    // only when there is a body to separate from.
    result.preferred.y = header_size.preferred.y;
    if (body_) {
        result.preferred.x = body_size.preferred.x;
        result.preferred.y += spacing_ + body_size.preferred.y;
    }
    return result;
}

void hunk_container::on_layout() {
    themed_control::on_layout();
    const rect& margin = content_margin();
    header_over_body layout;
    // The far edges never fall before the near ones, so a box smaller than its margins gives an
    // empty area, not an inverted one.
    layout.area = {margin.x0, margin.y0, std::max(margin.x0, width() - margin.x1),
                   std::max(margin.y0, height() - margin.y1)};
    layout.spacing = spacing_;
    const header_body_places places = place_header_over_body(layout, header_.get(), body_.get());
    if (header_)
        header_->set_bounds(places.header);
    if (body_)
        body_->set_bounds(places.body);
    // Has to come last: it reads the bounds just set and may move the header away from the place
    // it was given above.
    follow_viewport();
}

double hunk_container::top_in_content() const {
    return visible_rect_in_scroll_areas(followed_.source, const_cast<hunk_container*>(this)).y0;
}

namespace {

// The sum of the pinned file headers between c (excluded) and the scroll source's control.
double file_headers_above(const control* c, const scroll_data_source* source, bool nearest_only) {
    // The walk ends at the source's control, so file headers outside that scroll area are not
    // counted. Without a source it runs up to the root.
    const control* stop = dynamic_cast<const control*>(source);
    double total = 0;
    for (const control* a = c->parent(); a && a != stop; a = a->parent()) {
        if (const auto* diff = dynamic_cast<const file_diff_control*>(a)) {
            total += diff->header_height();
            if (nearest_only)
                break;
        }
    }
    return total;
}

} // namespace

double hunk_container::file_header_height() const {
    return file_headers_above(this, followed_.source, true);
}

void hunk_container::follow_viewport() {
    if (!visible() || !followed_.source || !followed_.known())
        return;
    if (body_) {
        const rect b = visible_rect_in_scroll_areas(followed_.source, body_.get());
        // Both rectangles are in scroll content coordinates, so the difference is relative to the
        // body: a viewport top of 300 over a body top of 250 gives 50.
        body_view_origin_ = {followed_.viewport.x0 - b.x0, followed_.viewport.y0 - b.y0};
        if (auto* area = dynamic_cast<scroll_area_control*>(body_.get())) {
            // While the viewport's bottom edge crosses the body, the extent ends there: a body
            // from 100 to 900 and a viewport bottom of 500 give {0, 400}. In other positions the
            // extent goes back to {0, 0}.
            if (followed_.viewport.y1 >= b.y0 && followed_.viewport.y1 <= b.y1)
                area->set_bar_extent({0, followed_.viewport.y1 - b.y0});
            else if (!(area->bar_extent() == vec2{0, 0}))
                area->set_bar_extent({0, 0});
        }
    }
    if (header_) {
        const double top = content_margin().y0;
        const double c = top_in_content();
        // The lower edge of the pinned file header, in this box's coordinates. With the viewport
        // top at 500, a file header of 30 and the box top at 400, it is 130.
        const double a = followed_.viewport.y0 + file_header_height() - c;
        double y = top;
        // The header leaves its normal place only once the hunk has scrolled under the file header
        // and is not wholly below the viewport. The minimum keeps it inside the box: with a at 130
        // and a header of 20, a box 600 high puts it at 130, but one 140 high holds it at 120, so
        // the hunk's end pushes it out.
        if (top <= a && c <= followed_.viewport.y1)
            y = std::min(a, height() - header_->height());
        if (y != header_->bounds().y0)
            header_->set_position({header_->bounds().x0, y});
    }
}

void hunk_container::on_ancestors_changed() {
    followed_.follow(*this, *this);
}

void hunk_container::visible_rect_changed(const rect& visible) {
    followed_.viewport = visible;
    // A pending layout follows the viewport itself.
    if (!layout_dirty())
        follow_viewport();
}

void hunk_container::create_commands(std::vector<std::unique_ptr<command>>& list) {
    list.push_back(std::make_unique<bound_command>("toggle_full_context", [this] {
        if (on_full_context_)
            on_full_context_(*this);
    }));
    if (actions_)
        actions_->create_commands(list);
}

void hunk_container::add_resize_handles(std::vector<resize_handle>& list) {
    if (!body_)
        return;
    // The zones reach this far to either side of an edge, and an edge has to be further than this
    // below the viewport's top to be offered.
    const double s = ui_scaled(5);
    const double T = followed_.viewport.y0 + s;
    const double t = followed_.source ? top_in_content() : std::numeric_limits<double>::max();
    const rect& b = body_->bounds();
    // A pinned header that has moved down over the body hides its top edge, which then must not be
    // draggable. The 1e-4 tolerates rounding in the bounds.
    const bool top_uncovered = !header_ || header_->bounds().y1 <= b.y0 + 1e-4;
    if (expand_above && t > T && top_uncovered)
        list.push_back(
            {{b.x0, b.y0 - s, b.x1, b.y0 + s}, SP<control>(this), vertical_resize_cursor, top_zone});
    // With the viewport top at 500 and s at 5, T is 505: a box top of 300 plus a body of 250 gives
    // 550, so the zone is offered; a body of 200 gives 500 and it is not.
    if (expand_below && T < t + (b.y1 - b.y0))
        list.push_back(
            {{b.x0, b.y1 - s, b.x1, b.y1 + s}, SP<control>(this), vertical_resize_cursor, bottom_zone});
}

SP<drag_handler> hunk_container::drag_tracking_rect(int32_t id, const px_mouse_button_event_t& event) {
    if (!body_ || (id != top_zone && id != bottom_zone))
        return nullptr;
    const bool top = id == top_zone;
    const context_lines_callback& callback = top ? expand_above : expand_below;
    if (!callback)
        return nullptr;
    // The hunk's top already hidden under the pinned headers: the lines added above are out of
    // view, and scrolling along would move what the user is looking at.
    bool no_compensation = false;
    // For example, a box top of 400 less a file header of 30 gives 370, which a viewport top of
    // 380 has already passed, so the drag does not scroll along.
    if (followed_.source && parent() && followed_.source->scroll_offset(true).y > 0)
        no_compensation = top_in_content() - file_header_height() <= followed_.viewport.y0;
    if (event.click_count == 2) {
        // Ten lines more, or ten fewer with Shift. The count goes straight to the callback,
        // without the three-line floor that context_drag_handler applies.
        callback((event.modifiers & px_mod_shift) ? -10 : 10);
        return SP<drag_handler>(new context_double_click_drag_handler);
    }
    // Without line_height the handler gets 0 and takes the moves without changing any count. Only
    // the top edge gets the source, as lines added at the bottom do not shift those above.
    return SP<drag_handler>(new context_drag_handler(callback, top ? context_above : context_below,
                                                     line_height ? line_height() : 0, top, event.position,
                                                     top ? followed_.source : nullptr, no_compensation));
}

// The attribute goes to the header's direct children, not to the header itself; on_focus_lost()
// has to walk the same children to take it off again.
void hunk_container::on_focus_gained() {
    if (header_)
        for (control* c = header_->first_child(); c; c = c->next_sibling())
            c->add_attributes(theme_attribute::selected, true);
}

void hunk_container::on_focus_lost() {
    if (header_)
        for (control* c = header_->first_child(); c; c = c->next_sibling())
            c->remove_attributes(theme_attribute::selected, true);
}

control* hunk_container::focused_child() const {
    return body_ ? nullptr : control::focused_child();
}

namespace {

// r (in c's coordinates) in the coordinates of its ancestor up.
rect in_ancestor(rect r, const control* c, const control* up) {
    // Bounds are relative to the parent, so each step adds one origin. The walk takes in c's own
    // origin and stops before adding that of up.
    for (; c && c != up; c = c->parent()) {
        const vec2 o{c->bounds().x0, c->bounds().y0};
        r = {r.x0 + o.x, r.y0 + o.y, r.x1 + o.x, r.y1 + o.y};
    }
    return r;
}

} // namespace

rect hunk_container::focus_highlight_rect() {
    if (!body_)
        return local_rect();
    if (auto* area = dynamic_cast<scroll_area_control*>(body_.get())) {
        // With two panes only the focused one is highlighted, its rectangle carried up into this
        // box's coordinates.
        if (auto* panes = dynamic_cast<synchronised_scroll_handler*>(area->content());
            panes && panes->pane_count() == 2) {
            for (size_t i = 0; i < 2; ++i) {
                control* pane = panes->pane(i);
                if (panes->focused_child() == pane)
                    return in_ancestor(pane->local_rect(), pane, this);
            }
        }
    }
    // Also the answer for two panes when neither has the focus.
    return body_->bounds();
}

void hunk_container::reveal_under_headers(control& descendant) {
    if (!followed_.source)
        return;
    const rect r = visible_rect_in_scroll_areas(followed_.source, &descendant);
    // All file headers on the way up count here, not just the nearest. A descendant at 1000 under
    // a hunk header of 20 and a file header of 30 scrolls to 950.
    const double headers = header_height() + file_headers_above(&descendant, followed_.source, false);
    followed_.source->scroll_to({r.x0, r.y0 - headers}, true, true);
}
