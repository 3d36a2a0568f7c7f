// The text control's single popup: showing, re-placing and hiding it, and the pointer-distance rule.
#include "text/view/control/skyline_text_control.h"

#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/completions/auto_complete_handler.h"
#include "text/view/popup/annotation_html_control.h"
#include "text/view/popup/text_control_popup_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Holds at most one popup window for the control. Showing one replaces the last and stores the
// selection under the "popup" key until hide_popup erases it. reposition_popup does the placing,
// and hides a popup that finds no place. Bits of popup_flags decide what else closes it: 1 focus
// loss, 4 a pointer move, 8 the pointer moving away, 16 a completion list.
bool skyline_text_control::has_popup() {
    return popup != nullptr;
}

bool skyline_text_control::popup_follows_view() {
    return popup && popup->follows_view();
}

void skyline_text_control::show_popup(text_control_popup_window* window, uint32_t flags) {
    if (showing_popup_)
        return;
    if (popup) {
        // hide_popup ends in popup_hidden; should that lead back here, the flag turns the nested
        // call away.
        showing_popup_ = true;
        hide_popup();
        showing_popup_ = false;
    }
    if ((flags & 16) && auto_complete_state() != 0)
        hide_auto_complete();
    region_entry& entry = view_->selection()->keyed_regions()[region_key("popup")];
    entry.regions = view_->selection()->regions();
    entry.scope = nullptr;
    entry.flags = 0;
    popup = window;
    popup_flags = flags;
    // Infinity makes the first distance measured outside the popup the smallest so far.
    popup_min_distance = std::numeric_limits<double>::infinity();
    reposition_popup();
}

void skyline_text_control::hide_popup() {
    if (!popup)
        return;
    view_->selection()->keyed_regions().erase(region_key("popup"));
    // The member is cleared before the window hides, so a nested hide_popup finds nothing to do,
    // while closing keeps the window alive to the end.
    SP<text_control_popup_window> closing = std::move(popup);
    popup = nullptr;
    closing->hide();
    if (annotation_popup_open_) {
        annotation_popup_open_ = false;
        for (auto& [html, note] : annotation_controls_)
            note->set_faded(false);
    }
    popup_hidden();
}

void skyline_text_control::reposition_popup() {
    if (!popup)
        return;
    if ((popup_flags & 0x10) && auto_complete_state() != 0) {
        hide_popup();
        return;
    }
    // Beside a shown completion list rather than over it.
    bool placed = false;
    if (auto_complete_state() == 3) {
        rect list = completion_handler().window_screen_rect();
        list.x0 -= 4;
        list.x1 += 4;
        placed = popup->calculate_placement_and_show_nearby(list);
    } else {
        placed = popup->calculate_placement_and_show_at_position();
    }
    if (!placed)
        hide_popup();
}

void skyline_text_control::hide_popup_on_focus_loss() {
    if (popup && (popup_flags & 1))
        hide_popup();
}

void skyline_text_control::popup_pointer_moved(const px_event_t& event) {
    if (!popup)
        return;
    if (popup_flags & 4) {
        hide_popup();
        return;
    }
    if (!(popup_flags & 8))
        return;
    const rect r = popup->bounds_in_window();
    const vec2 p = event.move.position;
    // Zero while the pointer is within the popup's horizontal span, so d is the distance to the
    // nearest edge or corner.
    const double dx = std::max({r.x0 - p.x, 0.0, p.x - r.x1});
    const double dy = std::max({r.y0 - p.y, 0.0, p.y - r.y1});
    const double d = std::hypot(dx, dy);
    if (d == 0)
        return;
    // The pointer may come closer freely but retreat only half a line: with a nearest distance of
    // 10 and a line height of 20, the popup closes beyond 20.
    if (d < popup_min_distance)
        popup_min_distance = d;
    else if (d > popup_min_distance + view_->line_height() * 0.5)
        hide_popup();
}
