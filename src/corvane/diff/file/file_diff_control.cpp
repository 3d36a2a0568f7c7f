// The file diff control: its children and focus link, its queries and commands, its measure and
// layout with the pinned header.
#include "corvane/diff/file/file_diff_control.h"

#include "corvane/diff/file/file_diff_header.h"
#include "platform/window/key_binding.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/containers/header_over_body.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/slot_child.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/buttons/button_press_drag_handler.h"

#include <algorithm>

// Keeps a file's header and body as two child slots and derives focus, size and position from them
// and from the collapsed flag. Changes to a slot, the flag, the spacing or a child's size go
// through relayout, which drops the cached measure and tells the parent. on_layout places both
// children and then moves the header to the y that pinned_header_y works out from the followed
// viewport. Viewport reports ask for a new layout only when that y differs from the header's
// present one. Toggling is left to the on_toggle callback; collapsed_ itself changes only through
// set_collapsed.
bool answer_flag_query(const context_rule& query, bool flag) {
    const bool same = query.operand.equals(value(flag));
    switch (query.op) {
    case context_operator::equal:
        return same;
    case context_operator::not_equal:
        return !same;
    case context_operator::regex_match:
    case context_operator::not_regex_match:
    case context_operator::regex_contains:
    case context_operator::not_regex_contains:
        break; // a flag is no text to match
    }
    // Both the matching and the not-matching regex operators end here, so neither form holds for a
    // flag.
    return false;
}

namespace {

// Gives null when the header is missing or is some other kind of control, so callers must check
// the result.
control* disclosure_button_of(control* header) {
    auto* row = dynamic_cast<file_diff_header_control*>(header);
    return row ? row->disclosure_button() : nullptr;
}

} // namespace

file_diff_control::file_diff_control(std::string path, std::function<void(bool)> on_toggle, bool collapsed)
    : path_(std::move(path)), on_toggle_(std::move(on_toggle)), collapsed_(collapsed) {
    if (!collapsed_)
        add_attributes(expanded_attribute, false);
}

file_diff_control::~file_diff_control() = default;

const control_class_info& file_diff_control::class_record() {
    static const control_class_info record =
        make_spacing_class_record<file_diff_control>("file_diff_control", 0.0);
    return record;
}

const control_class_info& file_diff_control::get_class_record() const {
    return class_record();
}

// The cache has to be dropped before the parent is told, since the parent may measure again and
// would otherwise get the old size.
void file_diff_control::relayout() {
    measure_valid_ = false;
    mark_layout_dirty();
    if (parent())
        parent()->child_measure_changed(this);
}

void file_diff_control::set_spacing(double spacing) {
    if (store_scaled_length(spacing_, spacing))
        relayout();
}

// Installing the control that is already there returns early, so an update that reuses its header
// moves no focus and causes no layout.
void file_diff_control::set_header(control* header) {
    if (!replace_slot_child(*this, header_, header))
        return;
    if (collapsed_) {
        if (header_)
            focus(*header_, this);
    } else {
        add_attributes(expanded_attribute, false);
        // The attribute sits on the button, not on the row, so a button that arrives with a new
        // header has to be given the current state.
        if (control* button = disclosure_button_of(header_.get()))
            button->add_attributes(expanded_attribute, false);
        if (body_)
            focus(*body_, this);
    }
    relayout();
}

void file_diff_control::set_body(control* body) {
    if (!replace_slot_child(*this, body_, body))
        return;
    if (!collapsed_ && body_)
        focus(*body_, this);
    relayout();
}

// The flag is stored first because the attributes and the later measure and layout read it. The
// body is not hidden here; on_layout does that.
void file_diff_control::set_collapsed(bool collapsed) {
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    if (collapsed_) {
        if (header_)
            focus(*header_, this);
    } else if (body_) {
        focus(*body_, this);
    }
    set_attributes(expanded_attribute, !collapsed_, true);
    if (control* button = disclosure_button_of(header_.get()))
        button->set_attributes(expanded_attribute, !collapsed_, true);
    relayout();
}

bool file_diff_control::handle_event(const px_event_t& event) {
    if (event.kind != px_event_mouse_button)
        return themed_control::handle_event(event);
    // The test uses the header's window bounds, so a pinned header reacts where it is shown.
    // Presses on the body and presses of other buttons are left unhandled.
    if (event.button.button != px_button_left || !header_ ||
        !header_->bounds_in_window().contains(event.button.position))
        return false;
    if (event.button.click_count > 0 && window() && on_toggle_) {
        // The handler gets its own copy of the callback, so calling it does not depend on this
        // control still being there. The pointer passes false to the callback, while the
        // toggle_collapsed command passes true.
        const std::function<void(bool)> toggle = on_toggle_;
        const SP<drag_handler> handler(new button_press_drag_handler(*header_, [toggle] { toggle(false); }));
        window()->begin_drag(handler.get());
    }
    return true;
}

// The base class's commands come first, then the toggle, then the caller's additions. The toggle
// command keeps a plain pointer to this control and looks up on_toggle_ when it runs.
void file_diff_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    themed_control::create_commands(list);
    list.push_back(std::make_unique<bound_command>("toggle_collapsed", [this] {
        if (on_toggle_)
            on_toggle_(true);
    }));
    if (added_commands)
        added_commands(list);
}

bool file_diff_control::query_context(const context_rule& query) {
    if (query.key == "collapsible")
        return answer_flag_query(query, static_cast<bool>(on_toggle_));
    if (query.key == "is_staged")
        return answer_flag_query(query, is_staged);
    if (query.key == "is_diff")
        return answer_flag_query(query, true);
    if (query.key == "is_submodule")
        return answer_flag_query(query, is_submodule);
    return themed_control::query_context(query);
}

void file_diff_control::add_context_variables(context_variable_map& map, const vec2*) {
    if (!path_.empty())
        map["path"] = path_;
}

// collect_focusable relies on this test: when it is false, body_ is not null and is expanded.
bool file_diff_control::is_focusable() {
    return !body_ || collapsed_;
}

void file_diff_control::collect_focusable(control_list& list) {
    if (is_focusable())
        return;
    if (body_->is_focusable())
        list.emplace_back(body_.get());
    else
        body_->collect_focusable(list);
}

void file_diff_control::on_focus_gained() {
    if (header_)
        header_->add_attributes(theme_attribute::selected, true);
}

void file_diff_control::on_focus_lost() {
    if (header_)
        header_->remove_attributes(theme_attribute::selected, true);
}

// The margin is part of the cached size, so the cache is dropped before the base class takes the
// new margin.
void file_diff_control::set_content_margin(const rect& margin) {
    measure_valid_ = false;
    themed_control::set_content_margin(margin);
}

void file_diff_control::child_measure_changed(control*) {
    relayout();
}

// New ancestors can mean another scroll area, so the subscription behind pinned_header_y is set up
// again.
void file_diff_control::on_ancestors_changed() {
    followed_.follow(*this, *this);
}

// With vertical margins of 5 and 5, a header 30 high, spacing 4 and a body 200 high, the height is
// 10 + 30 + 4 + 200 = 244. Collapsed it is 40, because the body and the spacing both drop out.
measure_result file_diff_control::measure(vec2 available) {
    if (measure_valid_ && available == measured_for_)
        return measured_;
    const rect& margin = content_margin();
    const double horizontal = margin.x0 + margin.x1;
    vec2 size{0, margin.y0 + margin.y1};
    const vec2 inner{std::max(0.0, available.x - horizontal), std::max(0.0, available.y - size.y)};
    control* shown_body = collapsed_ ? nullptr : body_.get();
    const auto [header_size, body_size] = measure_header_over_body(header_.get(), shown_body, inner);
    if (header_) {
        size.x = header_size.preferred.x + horizontal;
        size.y += header_size.preferred.y;
    }
    if (shown_body) {
        size.x = std::max(size.x, body_size.preferred.x + horizontal);
        size.y += spacing_ + body_size.preferred.y;
    }
    measure_result result;
    result.preferred = {zero_width_measure ? 0 : size.x, size.y};
    measured_ = result;
    measured_for_ = available;
    measure_valid_ = true;
    return result;
}

// The top margin is the answer whenever there is nothing to pin: no header or body, collapsed,
// hidden, or no known viewport.
double file_diff_control::pinned_header_y() {
    const double p = content_margin().y0;
    if (!header_ || !body_ || collapsed_ || !visible() || !followed_.source || !followed_.known())
        return p;
    const rect& viewport = followed_.viewport;
    const double t = visible_rect_in_scroll_areas(followed_.source, this).y0;
    // Take a file at t = 100 that is 1000 high, with a header of 30 and no margin. A viewport top
    // of 250 gives y = 150. A viewport top of 1090 would give 990, but the minimum holds the
    // header at 970, so it never leaves the file's lower edge. A viewport top of 50 gives -50,
    // which fails the test, and the header stays at the margin.
    if (p <= viewport.y0 - t && t <= viewport.y1)
        return std::min(viewport.y0 - t, height() - header_->height());
    return p;
}

void file_diff_control::on_layout() {
    themed_control::on_layout();
    const rect& margin = content_margin();
    header_over_body layout;
    // The max calls keep the area from turning inside out when the margins exceed the size: a
    // width of 10 with margins of 8 and 8 gives x from 8 to 8.
    layout.area = {margin.x0, margin.y0, std::max(margin.x0, width() - margin.x1),
                   std::max(margin.y0, height() - margin.y1)};
    layout.spacing = spacing_;
    control* shown_body = collapsed_ ? nullptr : body_.get();
    const header_body_places places = place_header_over_body(layout, header_.get(), shown_body);
    if (header_)
        header_->set_bounds(places.header);
    if (body_) {
        // A collapsed body stays a child and keeps its last bounds; only its visibility changes.
        body_->set_visible(!collapsed_);
        if (shown_body)
            shown_body->set_bounds(places.body);
    }
    // Pinning comes after the normal placement and changes only the header's y, so the body stays
    // where it was placed and the header slides over it.
    if (header_) {
        const double y = pinned_header_y();
        if (y != header_->bounds().y0)
            header_->set_position({header_->bounds().x0, y});
    }
}

// The viewport is stored first because pinned_header_y reads it. The header is not moved here but
// in the layout that follows.
void file_diff_control::visible_rect_changed(const rect& visible) {
    followed_.viewport = visible;
    // Also on the first report: a view opened scrolled into a file pins its header at once.
    if (header_ && pinned_header_y() != header_->bounds().y0)
        mark_layout_dirty();
}

double file_diff_control::header_height() const {
    return header_ ? header_->height() : 0;
}
