// Showing, placing and hiding hint windows.
#include "ui/builders/hints/hint_controller.h"

#include <cmath>

#include "core/concurrency/timer.h"
#include "platform/pixel_snap.h"
#include "platform/px_placement.h"
#include "platform/px_window.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_factory.h"

namespace {

// Runs the life of a hint window beside its owner. A delayed or direct call reaches show_hint,
// which makes the hint, opens a window for it, and lets place_hint choose the side before the
// window appears. Scroll notices then either place it again or hide it, using an overlap test in
// which touching edges don't count. The window and hint pointers are set and cleared together, and
// both showing and hiding first drop any waiting timer.
bool overlaps(const rect& a, const rect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

} // namespace

hint_controller::hint_controller(window_factory* factory, timer_scheduler* scheduler, control* owner,
                                 hint_factory make_hint, uint32_t show_delay_ms, uint32_t hide_delay_ms)
    : factory_(factory), scheduler_(scheduler), owner_(owner), make_hint_(std::move(make_hint)),
      show_delay_ms_(show_delay_ms), hide_delay_ms_(hide_delay_ms) {}

hint_controller::~hint_controller() {
    // Timer, window and scroll source each hold a way to call back into this object, so all three
    // are detached before it goes.
    hide_hint();
    cancel_pending();
    if (scroll_source_)
        scroll_source_->unsubscribe(this);
    owner_ = nullptr;
}

void hint_controller::cancel_pending() {
    if (pending_)
        scheduler_->cancel_timeout(pending_);
    pending_ = nullptr;
}

// Shows and hides share this one slot, so a delayed hide also cancels a show that is still
// waiting, and the other way round.
void hint_controller::schedule(void (hint_controller::*action)(), uint32_t delay_ms) {
    cancel_pending();
    // The controller cancels the timeout before it goes, so the call never outlives it.
    pending_ = scheduler_->set_cancellable_timeout([this, action] { (this->*action)(); }, int32_t(delay_ms));
}

void hint_controller::show_hint_delayed() {
    schedule(&hint_controller::show_hint, show_delay_ms_);
}

void hint_controller::hide_hint_delayed() {
    schedule(&hint_controller::hide_hint, hide_delay_ms_);
}

void hint_controller::show_hint() {
    // This comes before the test for an open window, so asking for a hint that is already up also
    // cancels its pending hide.
    cancel_pending();
    if (hint_window_ || !owner_)
        return;
    ::window* owner_window = owner_->window();
    if (!owner_window || !owner_window->has_focus())
        return;
    SP<hint_control> hint = make_hint_ ? make_hint_() : nullptr;
    if (!hint)
        return;
    // The theme is set before measuring, so that the window's first size is taken with it applied.
    hint->set_theme(owner_->theme());
    const vec2 size = hint->measure({0, 0}).preferred;
    uint32_t flags = px_window_popup;
    if (const auto* own = dynamic_cast<default_window_factory*>(factory_))
        flags |= own->popup_flags;
    ::window* w =
        factory_->create_window(owner_window, std::ceil(size.x), std::ceil(size.y), "", flags, hint.get());
    if (!w)
        return;
    // Both members must be set before place_hint, which does nothing without them.
    hint_window_ = w;
    hint_ = std::move(hint);
    w->set_handler(this);
    // Placed while still hidden, so it doesn't flash up elsewhere first. It is then shown without
    // activation, which leaves the keyboard focus with the owner's window.
    place_hint(*owner_window, owner_->bounds_in_window());
    if (px_window_t* native = w->native_window())
        px_show_window_no_activate(native);
}

void hint_controller::hide_hint() {
    cancel_pending();
    if (!hint_window_)
        return;
    ::window* w = hint_window_;
    // The members are cleared and the handler removed before closing, so nothing that the close
    // sets off can find a half-closed hint here.
    hint_window_ = nullptr;
    hint_ = nullptr;
    w->set_handler(nullptr);
    w->close();
}

void hint_controller::place_hint(::window& owner_window, const rect& a) {
    if (!hint_window_ || !hint_)
        return;
    // The anchor and all positions tried below are relative to this client area; its screen origin
    // is added only when the window is moved.
    const rect area = px_get_client_screen_rect(owner_window.native_window());
    const double area_w = area.x1 - area.x0, area_h = area.y1 - area.y0;
    const double gap = std::round(ui_scale);
    const double anchor_w = a.x1 - a.x0, anchor_h = a.y1 - a.y0;
    const auto fits = [&](vec2 size, double x, double y) {
        return x >= 0 && x + size.x <= area_w && y >= 0 && y + size.y <= area_h;
    };
    // Centred on the anchor, then right edges aligned, then left edges aligned.
    const auto across = [&](vec2 size, double y, double& x) {
        // For an anchor from 10 to 50 and a hint 80 wide, centring gives -10 and right alignment
        // -30, which both fall outside, so left alignment at 10 is taken if the area is wide
        // enough.
        for (const double candidate : {std::round(a.x0 + (anchor_w - size.x) / 2), a.x1 - size.x, a.x0}) {
            if (fits(size, candidate, y)) {
                x = candidate;
                return true;
            }
        }
        return false;
    };
    int32_t side = hint_side_bottom;
    double x = 0, y = 0;
    bool placed = false;
    // Each side is tried with its own size, since the side's class can change the margins. Room
    // below isn't enough alone: across must also find a horizontal position.
    if (const vec2 size = hint_->size_for_side(hint_side_bottom); a.y1 + gap + size.y < area_h) {
        y = a.y1 + gap;
        placed = across(size, y, x);
    }
    if (const vec2 size = hint_->size_for_side(hint_side_left); !placed && a.x0 - size.x - gap >= 0) {
        side = hint_side_left;
        x = a.x0 - size.x - 1;
        y = std::round(a.y0 + (anchor_h - size.y) / 2);
        placed = fits(size, x, y);
    }
    if (const vec2 size = hint_->size_for_side(hint_side_right); !placed) {
        side = hint_side_right;
        x = a.x1 + 1;
        y = std::round(a.y0 + (anchor_h - size.y) / 2);
        placed = fits(size, x, y);
    }
    if (const vec2 size = hint_->size_for_side(hint_side_top); !placed && a.y0 - size.y - gap >= 0) {
        side = hint_side_top;
        y = a.y0 - size.y - gap;
        placed = across(size, y, x);
    }
    // The failed attempts have overwritten side, x and y, so all three are set again. This
    // position may reach beyond the client area.
    if (!placed) {
        const vec2 size = hint_->size_for_side(hint_side_bottom);
        side = hint_side_bottom;
        y = a.y1 + gap;
        x = std::round(a.x0 + (anchor_w - size.x) / 2);
    }
    // The side must be set before measuring, because measure returns the size for the current
    // side.
    hint_->set_side(side);
    const vec2 size = hint_->measure({0, 0}).preferred;
    if (px_window_t* native = hint_window_->native_window()) {
        px_set_window_position(native, {area.x0 + x, area.y0 + y}, false);
        // Most moves keep the size: the window is made at the size of its first side.
        const vec2 whole{std::ceil(size.x), std::ceil(size.y)};
        if (!(px_get_client_size(native) == whole))
            px_set_window_size(native, whole.x, whole.y);
    }
}

// The old subscription is dropped first, so calling this again after the owner has moved leaves
// one subscription at most.
void hint_controller::resubscribe() {
    if (scroll_source_)
        scroll_source_->unsubscribe(this);
    scroll_source_ = owner_ ? find_scroll_data_source(owner_) : nullptr;
    if (scroll_source_)
        scroll_source_->subscribe(this);
}

void hint_controller::window_destroyed(::window& w) {
    // Covers a window destroyed by something other than hide_hint; the pointers are dropped
    // without closing it again.
    if (&w == hint_window_) {
        hint_window_ = nullptr;
        hint_ = nullptr;
    }
}

void hint_controller::visible_rect_changed(const rect&) {
    if (!hint_window_ || !owner_ || !owner_->window())
        return;
    if (scroll_source_) {
        const vec2 at = scroll_source_->scroll_offset(true);
        const vec2 size = scroll_source_->viewport_size();
        // An offset of {0, 200} and a viewport of 300 by 100 give {0, 200, 300, 300}. An owner
        // whose visible part ends at y = 200 only touches it, so the hint is hidden.
        const rect viewport{at.x, at.y, at.x + size.x, at.y + size.y};
        if (!overlaps(visible_rect_in_scroll_areas(scroll_source_, owner_), viewport)) {
            hide_hint();
            return;
        }
    }
    // Runs the whole choice again, so the hint may change sides as the owner nears an edge.
    place_hint(*owner_->window(), owner_->bounds_in_window());
}
