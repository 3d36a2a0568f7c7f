// Placing, showing and hiding a text control's popup.
#include "text/view/popup/text_control_popup_window.h"

#include "platform/pixel_snap.h"
#include "platform/px_placement.h"
#include "platform/px_timeouts.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/popup/popup_owner.h"
#include "text/view/popup/popup_placement.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/title_bar/title_bar_control.h"

#include <array>
#include <cmath>

// Works out in screen coordinates where a popup goes and shows it in window coordinates. Unless
// the anchor cannot be shown, the two calculate methods build a placement closure, which
// when_ready runs at once or keeps until set_content_ready reports readiness. The closure measures
// the popup, has place_shadow make or move its frame, and ends in show_in_host. last_side carries
// over into the next choice of side. hide takes the frame out again, and the mouse handlers start
// and cancel a delayed hide.
const control_class_info& text_control_popup_window::class_record() {
    static const control_class_info record = make_class_record("text_control_popup_window", property_table{},
                                                               &themed_container_control::class_record());
    return record;
}

const control_class_info& text_control_popup_window::get_class_record() const {
    return class_record();
}

text_control_popup_window::text_control_popup_window(popup_owner& owner, double gutter_width, vec2 anchor,
                                                     int32_t popup_mode)
    : mode(popup_mode), owner_(&owner), view_(&owner.popup_view()), gutter_width_(gutter_width),
      anchor_(anchor) {
    set_theme(owner.popup_anchor().theme());
    // The root control is looked up once, here. Without a window at this moment host_ stays null,
    // and both place methods and hide return early.
    if (::window* w = owner.popup_anchor().window())
        host_ = w->get_root_control();
}

text_control_popup_window::~text_control_popup_window() {
    if (hide_timer_)
        cancel_timeout(hide_timer_);
}

vec2 text_control_popup_window::screen_origin() const {
    ::window* w = owner_->popup_anchor().window();
    px_window_t* native = w ? w->native_window() : nullptr;
    if (!native)
        return {0, 0};
    const rect client = px_get_client_screen_rect(native);
    return {client.x0, client.y0};
}

rect text_control_popup_window::screen_rect() const {
    const rect b = bounds_in_window();
    const vec2 s = screen_origin();
    return {b.x0 + s.x, b.y0 + s.y, b.x1 + s.x, b.y1 + s.y};
}

void text_control_popup_window::set_anchor_position(int64_t position) {
    const vec2 a = view_->text_to_layout(position);
    if (a == anchor_)
        return;
    anchor_ = a;
    anchor_changed_ = true;
}

void text_control_popup_window::when_ready(std::function<void()> placement) {
    if (content_ready_)
        placement();
    else
        pending_placement_ = std::move(placement);
}

void text_control_popup_window::set_content_ready(bool ready) {
    const bool became_ready = ready && !content_ready_;
    content_ready_ = ready;
    if (became_ready && pending_placement_) {
        // Taken out and cleared before the call, so a placement that stores another one does not
        // have it wiped afterwards.
        std::function<void()> placement = std::move(pending_placement_);
        pending_placement_ = nullptr;
        placement();
    }
}

// True also when the placement was merely stored, so it does not mean the popup is on screen yet.
bool text_control_popup_window::calculate_placement_and_show_at_position() {
    if (!owner_->popup_anchor().window())
        return false;
    if (window()) {
        if (anchor_changed_) {
            anchor_changed_ = false;
            placed_anchor_ = anchor_;
        }
        // A popup already on screen is given up once its anchor leaves the view sideways. The
        // range is half open: with 0 to 800 visible, 0 passes and 800 fails.
        const rect v = view_->visible_rect();
        if (anchor_.x < v.x0 || anchor_.x >= v.x1)
            return false;
    } else {
        anchor_changed_ = false;
        placed_anchor_ = anchor_;
    }
    const vec2 s = screen_origin();
    if (mode == 1) {
        last_side = 8;
        const rect b = owner_->popup_anchor().bounds_in_window();
        const vec2 point{anchor_.x + b.x0 + s.x, anchor_.y + b.y0 + s.y};
        when_ready([this, point] { place_at_point(point); });
        return true;
    }
    const rect visible = owner_->popup_anchor().visible_bounds_in_window();
    const double vl = visible.x0 + s.x;
    const double vt = visible.y0 + s.y;
    const double vr = visible.x1 + s.x;
    // The extra 1 lets an anchor exactly on the lower edge pass: with the edge at 600 the limit is
    // 601.
    const double vb = visible.y1 + s.y + 1;
    const rect b = owner_->popup_anchor().bounds_in_window();
    const rect on_screen{b.x0 + s.x, b.y0 + s.y, b.x1 + s.x, b.y1 + s.y};
    const rect text = centred_text_rect(*view_, float(gutter_width_), on_screen);
    // Shifted left by the content offset and the popup's left margin, so that the content lines up
    // with the anchor and not the border: an anchor at 120, no offset and a margin of 8 give 112.
    const double d = placed_anchor_.x - content_offset_x - content_margin().x0;
    const double ax = text.x0 + d;
    const double ay = text.y0 + placed_anchor_.y;
    const double lh = std::floor(view_->line_height());
    // Below 1, d cancels out of the left test and the text's own edge counts, so a popup pushed
    // left of the line start by its margin is not refused. With vl 300 and d -8, a text.x0 of 300
    // gives ax 292 against a limit of 291 and passes; 299 gives 291 and fails.
    if (ay >= vb || (d >= 1 ? ax <= vl : ax <= vl + d - 1) || std::min(text.x0, ax) >= vr || ay + lh <= vt)
        return false;
    const rect anchor_rect{std::min(text.x0, ax), ay, ax, ay + lh};
    // Static because the closure captures a span, which refers to the array without copying it and
    // may run after this call has returned.
    static constexpr std::array<int32_t, 2> above_first{3, 1};
    static constexpr std::array<int32_t, 2> below_first{1, 3};
    // A tie goes to the earlier side, so listing the last one first keeps the popup from flipping
    // between above and below.
    const std::span<const int32_t> sides = last_side == 3 ? above_first : below_first;
    when_ready([this, anchor_rect, sides] { place_among(anchor_rect, sides); });
    return true;
}

bool text_control_popup_window::calculate_placement_and_show_nearby(const rect& screen_rect) {
    if (!owner_->popup_anchor().window())
        return false;
    if (!window())
        placed_anchor_ = anchor_;
    static constexpr std::array<int32_t, 2> right_first{2, 6};
    static constexpr std::array<int32_t, 2> left_first{6, 2};
    const std::span<const int32_t> sides = last_side == 2 ? right_first : left_first;
    when_ready([this, screen_rect, sides] { place_among(screen_rect, sides); });
    return true;
}

void text_control_popup_window::place_among(const rect& screen_anchor, std::span<const int32_t> sides) {
    if (!host_)
        return;
    const vec2 s = screen_origin();
    const rect a{screen_anchor.x0 - s.x, screen_anchor.y0 - s.y, screen_anchor.x1 - s.x,
                 screen_anchor.y1 - s.y};
    rect bounds = host_->visible_bounds_in_window();
    // A title bar as the root has its caption taken off the bounds, so that no side is judged by
    // room over it.
    if (auto* bar = dynamic_cast<title_bar_control*>(host_.get()))
        bounds.y0 += bar->caption_height();
    const vec2 p = measure({bounds.x1 - bounds.x0, bounds.y1 - bounds.y0}).preferred;
    const popup_placement chosen = place_among_sides(a, bounds, p, sides);
    last_side = chosen.side;
    SP<control> frame =
        place_shadow(host_->dpi_scale(), {chosen.origin.x, chosen.origin.y, chosen.origin.x + chosen.size.x,
                                          chosen.origin.y + chosen.size.y});
    show_in_host(frame.get());
}

void text_control_popup_window::place_at_point(vec2 screen_point) {
    if (!host_)
        return;
    const vec2 s = screen_origin();
    const rect hv = host_->visible_bounds_in_window();
    const vec2 point{screen_point.x - s.x - hv.x0, screen_point.y - s.y - hv.y0};
    const vec2 p = measure(max_size).preferred;
    SP<control> frame = place_shadow(host_->dpi_scale(), {point.x, point.y, point.x + p.x, point.y + p.y});
    show_in_host(frame.get());
}

SP<control> text_control_popup_window::place_shadow(double scale, const rect& r) {
    SP<control> frame(parent());
    if (!frame) {
        SP<text_control_popup_shadow> shadow = make_sp<text_control_popup_shadow>();
        shadow->set_theme(theme());
        shadow->set_class("popup_shadow");
        shadow->set_layer(next_popup_layer());
        // From here parent() returns the frame, which is how later placements find it and move it
        // instead of making another.
        shadow->add_child(this);
        frame = shadow;
    }
    rect m{};
    if (auto* themed = dynamic_cast<themed_control*>(frame.get()))
        m = snap_rect(scale, themed->content_margin());
    // Grown by the margins so that the popup inside lands on r: with margins of 6, an r from 100
    // to 300 gives a frame from 94 to 306.
    frame->set_bounds({r.x0 - m.x0, r.y0 - m.y0, r.x1 + m.x1, r.y1 + m.y1});
    frame->update_layout();
    return frame;
}

void text_control_popup_window::show_in_host(control* frame) {
    if (window()) {
        frame->set_layer(next_popup_layer());
        return;
    }
    host_->add_child(frame);
    if (::window* w = host_->window())
        w->set_popup_control(frame);
}

void text_control_popup_window::hide() {
    control* frame = parent();
    // The frame leaves the host even after the window went, or the host would keep it for good.
    if (!frame || !host_ || frame->parent() != host_.get())
        return;
    // Another popup may have taken the window's slot since, and its entry must stay.
    if (::window* w = host_->window(); w && w->popup_control() == frame)
        w->set_popup_control(nullptr);
    host_->remove_child(frame);
    if (on_hide) {
        // Cleared before it runs, so the callback can set a new on_hide without losing it.
        std::function<void()> run = std::move(on_hide);
        on_hide = nullptr;
        run();
    }
}

bool text_control_popup_window::handle_event(const px_event_t& event) {
    if (event.kind == px_event_scroll)
        return true;
    return themed_container_control::handle_event(event);
}

bool text_control_popup_window::mouse_enter() {
    pointer_inside_ = true;
    if (hide_timer_) {
        cancel_timeout(hide_timer_);
        hide_timer_ = nullptr;
    }
    return true;
}

bool text_control_popup_window::mouse_exit() {
    if (owner_->shows_popup(this) && (owner_->open_popup_flags() & 8)) {
        if (hide_timer_)
            cancel_timeout(hide_timer_);
        // The callback holds the owner as a raw pointer, so it also carries a reference that keeps
        // the anchor control alive while the timeout is pending.
        const SP<control> keep_alive(&owner_->popup_anchor());
        hide_timer_ = start_timeout([keep_alive, owner = owner_] { owner->hide_popup(); }, 575);
    }
    pointer_inside_ = false;
    return true;
}

SP<ref_counted> text_control_popup_window::start_timeout(std::function<void()> function, int delay_ms) {
    return px_set_cancellable_timeout(std::move(function), delay_ms);
}

void text_control_popup_window::cancel_timeout(const SP<ref_counted>& handle) {
    px_cancel_timeout(handle);
}
