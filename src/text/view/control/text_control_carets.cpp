// Where the text control's carets are, their shape, colour and blink, and the system caret the
// input method places its window by.
#include "platform/pixel_snap.h"
#include "platform/px_input.h"
#include "platform/px_timeouts.h"
#include "render/text/unicode_font.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/caret_blink.h"
#include "text/view/control/caret_control.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/window.h"

#include <algorithm>
#include <cmath>

namespace {

// Rebuilds the caret list on each update, from the drop point during a drag or else from the
// selection while the control has focus. New entries take over the old controls by region index,
// then get their box, colour, shape and a shared alpha. The last caret's bounds go to the platform
// for the input method. Blinking runs on a one-shot timer in caret_timer_, started by
// update_carets and re-armed by update_caret_animation.
double to_device_pixels(double v, double scale) {
    return std::floor(v * scale + 0.5) / scale;
}

vec2 snapped(vec2 p, double scale) {
    return {to_device_pixels(p.x, scale), to_device_pixels(p.y, scale)};
}

} // namespace

// A positive interval in the settings wins over the platform's. Callers still check the result for
// being above zero before they start a timer.
double skyline_text_control::caret_blink_period() const {
    const double interval = view_->settings_record.caret_blink_interval;
    return interval > 0 ? interval : px_caret_blink_period();
}

vec2 skyline_text_control::text_origin() {
    const rect t = centred_text_rect(*view_, float(gutter_width()), local_rect());
    const double scale = dpi_scale();
    return {snap_round((t.x0 + 1) * scale) / scale, 0};
}

// Block and overwrite cancel out: both or neither gives 0, the bar. Overwrite alone gives 1, the
// underline; block alone gives 2 on an empty region and 3 on a selection.
int32_t skyline_text_control::caret_shape(bool empty_region) const {
    const bool block = view_->settings_record.inverse_caret;
    if (block && !overwrite)
        return empty_region ? 2 : 3;
    if (!block && overwrite)
        return 1;
    return 0;
}

void skyline_text_control::update_carets() {
    TextBuffer& buffer = view_->buffer();
    const double scale = dpi_scale();
    std::vector<caret_entry> fresh;
    // While the buffer reloads the list stays empty, and the matching below then removes the old
    // controls.
    if (!buffer.reloading) {
        if (drag_hover) {
            // The drop's own point (zoom applied): the caret shows exactly where a drop would go.
            const vec2 o = text_origin();
            const vec2 p{(drag_point.x - o.x) * view_->zoom, (drag_point.y - o.y) * view_->zoom};
            // No drop caret is shown over selected text.
            if (!view_->point_in_selection(p)) {
                const int64_t pos = view_->layout_to_text(p);
                fresh.push_back({0, 0, true, nullptr, snapped(view_->text_to_layout(pos), scale)});
            }
        } else if (holds_focus()) {
            const bool block = view_->settings_record.inverse_caret != overwrite;
            const text_region visible = view_->visible_text_region();
            const int64_t lo = std::min(visible.a, visible.b);
            const int64_t hi = std::max(visible.a, visible.b);
            UnicodeFont* font = view_->settings_record.layout.base_font;
            const auto& regions = view_->selection()->regions().regions;
            for (size_t i = 0; i < regions.size(); ++i) {
                const text_region& r = regions[i];
                // Only the caret end b decides whether a region is shown, so a selection whose
                // other end is on screen gets no caret.
                if (r.b < lo || r.b > hi)
                    continue;
                // For the wide shapes, the caret of a forward selection sits on its last selected
                // character: a 3 and b 7 give 6. A reversed selection keeps b.
                const int64_t t = block && r.a < r.b ? r.b - 1 : r.b;
                // A stored xpos of zero or more overrides the x that the text position alone would
                // give.
                const vec2 at =
                    r.xpos >= 0 ? view_->text_to_layout_at_x(t, r.xpos) : view_->text_to_layout(t);
                char32_t c = t < buffer.size() ? buffer.char_at(t) : U' ';
                if (c == U'\t' || c == U'\n')
                    c = U'x';
                const double advance = font ? double(font->advance(uint32_t(c))) : 0.0;
                fresh.push_back({int32_t(i), float(to_device_pixels(advance, scale)), r.a == r.b, nullptr,
                                 snapped(at, scale)});
            }
        }
    }

    // Carets keep their controls by region index, so moving them makes no new controls.
    size_t next = 0;
    // One pass is enough because both lists ascend by region index. Old 0, 1, 2 against fresh 0, 2
    // keeps two controls and removes the one for 1. A drop caret has index 0, so it can take over
    // the first region's control.
    for (caret_entry& old : carets) {
        while (next < fresh.size() && fresh[next].region_index < old.region_index)
            ++next;
        if (next < fresh.size() && fresh[next].region_index == old.region_index && !fresh[next].caret)
            fresh[next].caret = std::move(old.caret);
        else if (old.caret)
            remove_child(old.caret.get());
    }

    const view_settings& s = view_->settings_record;
    const double period = caret_blink_period();
    const int32_t style = int32_t(s.caret);
    const double now = animation_time();
    if (!fresh.empty()) {
        const layout_settings& l = s.layout;
        // Only negative padding changes the height: a line height of 20 with paddings of -2 and 3
        // gives 18.
        const double h = double(view_->line_height()) + std::min(0.0, double(l.line_padding_top)) +
                         std::min(0.0, double(l.line_padding_bottom));
        const vec2 o = text_origin();
        const rect text_rect = centred_text_rect(*view_, float(gutter_width()), local_rect());
        // std::round takes halves away from zero, so a border width of 1 gives 1 and a width of 3
        // gives 2.
        const double pad = std::round(s.globals.selection_border_width * 0.5);
        // Computed once for all carets, so they blink in step.
        const uint8_t alpha = caret_alpha(now, caret_blink_start_, period, style);
        for (caret_entry& e : fresh) {
            const double x = e.position.x + o.x;
            const double y = e.position.y + pad;
            const int32_t shape = caret_shape(e.empty);
            rect box;
            if (shape == 0) {
                box = {x, y - s.caret_extra_top, x + s.caret_extra_width + 1, y + h + s.caret_extra_bottom};
            } else if (shape == 1) {
                // The underline is two units high and straddles the line's bottom: y 100 and h 18
                // give 117 to 119.
                const double top = y + h - 1;
                box = {x, top, x + e.width + 1, top + 2};
            } else {
                // The block grows over positive padding above and below, and its bottom is pulled
                // up by the selection border's width less one.
                box = {x, y - std::max(0.0, double(l.line_padding_top)), x + e.width + 1,
                       y + h + 1 + std::max(0.0, double(l.line_padding_bottom)) -
                           std::max(0, s.globals.selection_border_width - 1)};
            }
            box = snap_rect(scale, box);
            // Clipping comes after snapping, so rounding cannot push the caret out of the text
            // area.
            box.x0 = std::max(box.x0, o.x);
            box.y0 = std::max(box.y0, o.y);
            box.x1 = std::min(box.x1, text_rect.x1);
            box.y1 = std::min(box.y1, text_rect.y1);
            if (e.caret) {
                e.caret->set_bounds(box);
            } else {
                e.caret = make_sp<caret_control>();
                e.caret->set_bounds(box);
                add_child(e.caret.get());
            }
            const rgba8 colour = (shape == 3 ? s.globals.block_caret_underline : s.globals.caret).to_rgba8();
            if (colour != e.caret->colour) {
                e.caret->colour = colour;
                e.caret->invalidate();
            }
            e.caret->set_alpha(alpha);
            e.caret->bar_width = s.caret_extra_width + 1;
            e.caret->left_limit = gutter_width();
            e.caret->shape = shape;
        }
    }
    carets = std::move(fresh);

    // Each entry has a control by now, so the last one can be used without a check. It belongs to
    // the last visible region.
    if (!carets.empty() && window())
        px_set_caret_bounds(window()->native_window(), carets.back().caret->bounds_in_window());

    const bool wanted = period > 0 && style != 0 && !carets.empty();
    // A timer already pending is left to run, so repeated updates do not keep putting off the next
    // blink. The delay turns seconds into milliseconds: 0.5 gives 500.
    if (wanted && !caret_timer_) {
        caret_timer_ =
            set_timeout([this] { update_caret_animation(); },
                        int(std::lround(caret_next_change(now, caret_blink_start_, period, style) * 1000)));
    } else if (!wanted && caret_timer_) {
        cancel_timeout(caret_timer_);
        caret_timer_ = nullptr;
    }
    update_fold_buttons();
    mark_phantoms_dirty();
}

// The timer has fired, so its handle is dropped first; a stale one would stop update_carets from
// starting another. Without focus it is not re-armed, and the next update_carets call has to start
// it again.
void skyline_text_control::update_caret_animation() {
    caret_timer_ = nullptr;
    const double period = caret_blink_period();
    const int32_t style = int32_t(view_->settings_record.caret);
    const double now = animation_time();
    const uint8_t alpha = caret_alpha(now, caret_blink_start_, period, style);
    for (caret_entry& e : carets)
        if (e.caret)
            e.caret->set_alpha(alpha);
    if (period > 0 && style != 0 && holds_focus())
        caret_timer_ =
            set_timeout([this] { update_caret_animation(); },
                        int(std::lround(caret_next_change(now, caret_blink_start_, period, style) * 1000)));
}

// The returned handle is what cancel_timeout needs to stop the call before it runs.
SP<ref_counted> skyline_text_control::set_timeout(std::function<void()> function, int delay_ms) {
    return px_set_cancellable_timeout(std::move(function), delay_ms);
}

void skyline_text_control::cancel_timeout(const SP<ref_counted>& handle) {
    px_cancel_timeout(handle);
}
