// Selection drags by characters, lines and words, and the wait before selected text is dragged out.
#include "text/view/control/text_drag_handler.h"

#include "platform/px_event.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/boundary_flags.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"
#include "text/buffer/view/view_scrolling.h"
#include "text/view/control/selected_text_drag_data.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <utility>

namespace {

// A pointer that moved farther than this from the press drags the selected text out.
constexpr double text_drag_distance = 3;

// Without attached settings the fallback is the answer.
bool setting_on(const TextBufferView& view, const char* key, bool fallback) {
    bool on = fallback;
    if (const SP<settings>& values = view.attached_settings())
        values->get_bool(key, on);
    return on;
}

// The drag's selection replaces the view's; the change counter moves.
void set_selection(TextBufferView& view, const region_set& sel) {
    region_set_elements(view.selection()->regions()) = sel.regions;
}

bool same_regions(const region_set& x, const region_set& y) {
    return region_set_equal(x, y);
}

// Lays out the scroll area around the control at once, so its bars follow the selection.
void lay_out_scroller(skyline_text_control& text) {
    // The scroller may be missing or not be a control, and then there is nothing to lay out.
    if (auto* area = dynamic_cast<::control*>(text.current_scroller()))
        area->update_layout();
}

} // namespace

drag_answer selection_drag_answer(const px_event_t& event, int32_t button) {
    switch (event.kind) {
    case px_event_key:
        // Key releases, modifiers and keys without a code leave the drag running.
        if (!event.key.down || event.key.key_code == 0 || px_is_modifier_key(event.key.key_code))
            return drag_answer::not_taken;
        return drag_answer::finished_pass_on;
    case px_event_char:
        return drag_answer::finished_pass_on;
    case px_event_mouse_button:
        // A click count of 0 marks a release. Other button events are swallowed while the drag
        // goes on.
        return event.button.button == button && event.button.click_count == 0 ? drag_answer::finished
                                                                              : drag_answer::handled;
    case px_event_mouse_move:
        return drag_answer::handled;
    default:
        return drag_answer::not_taken;
    }
}

bool inside_visible_bounds(const skyline_text_control& control, vec2 point) {
    const rect r = control.visible_bounds_in_window();
    return point.x >= r.x0 && point.y >= r.y0 && point.x < r.x1 && point.y < r.y1;
}

text_drag_handler::text_drag_handler(skyline_text_control& control, SP<TextBufferView> view, text_press press)
    : control_(&control), view_(std::move(view)), press_(std::move(press)) {
    press_position_ = position_at(press_.point);
    last_point_ = press_.point;
    last_viewport_ = view_->displayed_position;
    // Only a character press can wait; a press by lines or words selects at once, even inside the
    // selection.
    if (!press_.by_lines && !press_.by_words && control.drags_text()) {
        for (const text_region& r : view_->selection()->regions().regions) {
            // Both ends count as inside: with a region from 4 to 9, presses at 4 and at 9 both
            // wait. Carets are passed over, having no text to drag.
            if (r.a != r.b && region_begin(r) <= press_position_ && press_position_ <= region_end(r))
                return; // pending: a move drags the selected text out
        }
    }
    begin_selecting();
}

// Closes the edit that begin_selecting left open. A drag that never started selecting has none
// open, so it must return early to keep begin_edit and end_edit paired.
text_drag_handler::~text_drag_handler() {
    if (!selecting_)
        return;
    TextBuffer& buffer = view_->buffer();
    // A caret may not rest on the end of a line in command mode.
    if (setting_on(*view_, "command_mode", false)) {
        region_set sel = view_->selection()->regions();
        for (text_region& r : region_set_elements(sel)) {
            // Only a caret on a newline with text before it steps back: in "ab\n" a caret at 2
            // moves to 1. On an empty line, where a newline also precedes it, the caret stays, as
            // it does at 0.
            if (r.a != r.b || r.b == 0 || buffer.char_at(r.b) != U'\n' || buffer.char_at(r.b - 1) == U'\n')
                continue;
            r = {r.b - 1, r.b - 1, -1};
        }
        set_selection(*view_, sel);
    }
    buffer.end_edit();
}

int64_t text_drag_handler::position_at(vec2 point) {
    return control_->position_at_window_point(point);
}

// Applies the press in an edit of its own, then opens a second one that only the destructor
// closes. Calling this twice would leave an edit unclosed.
void text_drag_handler::begin_selecting() {
    TextBuffer& buffer = view_->buffer();
    buffer.begin_edit("");
    region_set sel = press_.base;
    if (press_.subtractive)
        region_set_subtract(sel, press_.initial_region, true, false);
    else
        region_set_add(sel, press_.initial_region);
    set_selection(*view_, sel);
    show_position(*view_, press_.anchor, 8);
    lay_out_scroller(*control_);
    buffer.end_edit();
    // Open for the rest of the drag: the whole drag is one step of the selection history.
    buffer.begin_edit("");
    // Measured again because show_position may have scrolled other text under the press point, and
    // extend_selection_to judges the drag's direction from this position.
    press_position_ = position_at(press_.point);
    selecting_ = true;
}

// Keys and characters that a pending drag does not take fall through to selecting_event, so typing
// ends a waiting drag as well as a selecting one.
drag_answer text_drag_handler::pointer_event(const px_event_t& event) {
    if (!selecting_) {
        const drag_answer pending = pending_event(event);
        if (pending != drag_answer::not_taken || (event.kind != px_event_key && event.kind != px_event_char))
            return pending;
    }
    return selecting_event(event);
}

drag_answer text_drag_handler::pending_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_button) {
        // Another button, or a press instead of a release, is swallowed and the wait continues.
        if (event.button.button != press_.button || event.button.click_count != 0)
            return drag_answer::handled;
        // Released without moving: the press places a caret.
        TextBuffer& buffer = view_->buffer();
        buffer.begin_edit("");
        set_selection(*view_, region_set_from_region({press_position_, press_position_, -1}));
        buffer.end_edit(view_.get(), false, false);
        return drag_answer::finished;
    }
    if (event.kind == px_event_mouse_move) {
        const vec2 d{event.move.position.x - press_.point.x, event.move.position.y - press_.point.y};
        // Squares are compared, so no root is needed: a move of 3 across gives 9 against 9 and
        // still waits, while 3 across and 1 down gives 10 and starts the text drag.
        if (d.x * d.x + d.y * d.y <= text_drag_distance * text_drag_distance)
            return drag_answer::handled;
        drag_text_out();
        return drag_answer::finished;
    }
    return drag_answer::not_taken;
}

void text_drag_handler::drag_text_out() {
    // Held: a drop may close the control's window while the drag runs.
    const SP<skyline_text_control> keep = control_;
    start_text_drag(*view_);
}

drag_answer text_drag_handler::selecting_event(const px_event_t& event) {
    if (event.kind == px_event_mouse_move) {
        // The point is stored even when it lies outside the control, where the selection is left
        // for tick to extend.
        last_point_ = event.move.position;
        if (inside_visible_bounds(*control_, last_point_))
            extend_selection_to(last_point_);
    }
    return selection_drag_answer(event, press_.button);
}

int text_drag_handler::cursor() {
    return control_->text_cursor_kind();
}

void text_drag_handler::tick(double) {
    if (!selecting_)
        return;
    // With the pointer inside and the text unscrolled, the move events have already done the work.
    // Otherwise the same window point may now lie over different text, so it is looked up again.
    if (inside_visible_bounds(*control_, last_point_) && view_->displayed_position == last_viewport_)
        return;
    extend_selection_to(last_point_);
}

// Starts from press_.base on every call, not from the view's current selection, so text passed
// over earlier is given back when the pointer returns.
void text_drag_handler::extend_selection_to(vec2 point) {
    region_set sel = press_.base;
    const int64_t a = position_at(point);
    text_region q{a, a, -1};
    if (press_.by_lines)
        q = view_full_line(*view_, a);
    else if (press_.by_words)
        q = view_inner_word(*view_, a);
    // Covers the unit first pressed as well as the one under the pointer: a press on a word at 4
    // to 7 dragged to a word at 12 to 15 selects 4 to 15.
    text_region r = region_cover(press_.initial_region, q);
    // At the press's own text position the horizontal offset decides, with a leeway of 2 to the
    // left: for a press at x 100, 99 still counts as forward and 98 as backward.
    const bool forward = a > press_position_ || (a == press_position_ && point.x > press_.point.x - 2);
    const int64_t lo = region_begin(r), hi = region_end(r);
    r = forward ? text_region{lo, hi, -1} : text_region{hi, lo, -1};
    if (press_.extend && !press_.base.empty()) {
        // Extending replaces the region worked out above: the last region of the base grows to the
        // pointer, and initial_region plays no part.
        r = region_cover(press_.base.regions.back(), q);
        if (r.b != a)
            std::swap(r.a, r.b);
        r.xpos = -1;
    }
    if (press_.subtractive) {
        region_set_subtract(sel, r, true, false);
        // Subtracting may remove everything, so a caret at the pointer keeps the selection from
        // being empty.
        if (sel.empty())
            region_set_add(sel, {a, a, -1});
    } else {
        region_set_add(sel, r);
    }
    // A move that changes nothing ends here, without scrolling or notifying.
    if (same_regions(sel, view_->selection()->regions()))
        return;
    set_selection(*view_, sel);
    show_position(*view_, a, 8);
    view_->buffer().notify_selection(view_.get());
    // Taken after show_position, so tick does not mistake the scroll made here for a new one.
    last_viewport_ = view_->displayed_position;
}
