// The window's frame work: the state and layout passes, painting, invalidation and animations.
#include <algorithm>
#include <cmath>
#include <span>

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "platform/px_timeouts.h"
#include "platform/px_window.h"
#include "ui/controls/paint/paint_tree.h"
#include "ui/controls/tree/animation_clock.h"
#include "ui/controls/tree/control.h"
#include "ui/window/impl/window_basic_aspect.h"
#include "ui/window/impl/window_impl.h"

namespace {

// A tree whose layout keeps dirtying itself cannot stall a frame: the next frame continues.
constexpr int max_layout_rounds = 5;
// Nor can a control that marks its state again from its own state update.
constexpr int max_state_rounds = 16;
constexpr int animation_timer_ms = 8;

// Both flags count, since a clean root can still stand over a dirty control further down.
bool layout_pending(const control& c) {
    return c.layout_dirty() || c.descendant_layout_dirty();
}

bool state_pending(const control& c) {
    return c.state_dirty() || c.descendant_state_dirty();
}

} // namespace

// --- Passes ---

void window_impl::layout() {
    run_passes(false);
}

void window_impl::layout_frame() {
    run_passes(true);
}

// State settles first, so layout works on what the state updates left. It is not run again inside
// the layout loop: state marked by a layout or by the hover refresh waits for the next pass. Only
// the frame variant renews the drag rects.
void window_impl::run_passes(bool frame) {
    if (!root_)
        return;
    run_state_passes();
    if (frame)
        invalidate_drag_rects();
    for (int round = 0; round < max_layout_rounds; ++round) {
        // The hover refresh may replace the root.
        const SP<control> root = root_;
        if (!root)
            return;
        root->update_layout();
        if (basic_aspect_)
            basic_aspect_->refresh_hover();
        // Another round runs only when the layout or the hover refresh left dirt behind. After
        // round 4 the remaining flags simply stay set for the next frame.
        if (!layout_pending(*root))
            return;
    }
}

// The caller must have checked root_, which is dereferenced here without a test. The rounds stay
// with the tree they began on, even if a state update replaces the root.
void window_impl::run_state_passes() {
    const SP<control> root = root_;
    for (int round = 0; state_pending(*root); ++round) {
        // Rounds 0 to 15 each update the state; round 16 gives up with the flags still set. The
        // log line appears once per window, as its flag is not cleared again.
        if (round == max_state_rounds) {
            if (!state_cap_logged_)
                log_stream() << "State updates still pending after " << max_state_rounds
                             << " rounds; continuing next frame";
            state_cap_logged_ = true;
            return;
        }
        root->update_state();
    }
}

// --- Painting ---

void window_impl::paint(px_render_context* context, const rect& dirty, const rect* dirty_rects, int count) {
    // Once per process, however many windows paint.
    static bool first_paint_logged = false;
    if (!first_paint_logged) {
        first_paint_logged = true;
        log_stream() << "first paint time: " << process_uptime_seconds();
    }
    if (!root_ || !context)
        return;
    // A negative count would turn into a huge span size, so it is clamped to an empty span.
    paint_control_tree(*context, root_.get(), dirty, {0, 0},
                       std::span<const rect>(dirty_rects, std::max(count, 0)));
}

void window_impl::invalidate(rect& area) {
    // Written as negated comparisons so that NaN edges are rejected along with empty and inverted
    // areas.
    if (!(area.x0 < area.x1) || !(area.y0 < area.y1))
        return;
    // Whole units, so a repaint never leaves a partly covered pixel row.
    area = {std::floor(area.x0), std::floor(area.y0), std::ceil(area.x1), std::ceil(area.y1)};
    // The caller's rect has been widened too, since area is a reference: {10.2, 5.5, 20.1, 8}
    // comes back as {10, 5, 21, 8}.
    if (native_)
        px_invalidate_rect(native_, int(area.x0), int(area.y0), int(area.x1), int(area.y1));
}

void window_impl::invalidate_all() {
    if (!root_)
        return;
    rect all = root_->bounds();
    invalidate(all);
}

// --- Animations ---

void window_impl::add_animation(control* c) {
    animated_.push_back(c);
    setup_animation();
}

// The clock is not stopped here; the next tick finds the list empty and disarms it.
void window_impl::remove_animation(control* c) {
    const auto found = std::find(animated_.begin(), animated_.end(), c);
    if (found != animated_.end())
        animated_.erase(found);
}

void window_impl::setup_animation() {
    if (animation_clock_armed_)
        return;
    animation_clock_armed_ = true;
    // Paced frames arrive as on_frame; without pacing an 8 ms timer stands in.
    if (native_ && px_request_animation_frames(native_))
        return;
    post_animation_timer();
}

void window_impl::post_animation_timer() {
    px_set_timeout(
        [weak = weak_] {
            if (window_impl* w = weak.get())
                w->animation_timer_callback();
        },
        animation_timer_ms);
}

// Works on a held copy, because advancing a control may add or remove entries in animated_.
// Finished controls are therefore removed by pointer, not by index, and a control added during the
// step waits for the next one.
void window_impl::step_animations(double time) {
    if (animated_.empty())
        return;
    const std::vector<SP<control>> held(animated_.begin(), animated_.end());
    for (size_t i = held.size(); i-- > 0;) {
        if (!held[i]->advance_animations(time))
            remove_animation(held[i].get());
    }
}

void window_impl::animation_timer_callback() {
    const double time = animation_time();
    step_animations(time);
    tick_drag(time);
    // Tested after both steps, as either may finish or start work. A running drag keeps the clock
    // going even with nothing animated.
    if (animated_.empty() && !is_dragging()) {
        animation_clock_armed_ = false;
        return;
    }
    post_animation_timer();
}

void window_impl::on_frame(double time) {
    step_animations(time);
    tick_drag(time);
    if (animated_.empty() && !is_dragging()) {
        if (native_)
            px_cancel_animation_frames(native_);
        animation_clock_armed_ = false;
    }
}
