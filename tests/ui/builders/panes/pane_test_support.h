// Shared pieces of the sidebar and split tests: a scroller that records what it is asked, pointer
// events for edge drags, and a guard for the system scale.
#pragma once

#include <vector>

#include "platform/px_event.h"
#include "platform/state/platform_state.h"
#include "ui/widgets/scroll/scroll_target.h"

class recording_scroller final : public scroller {
public:
    std::vector<vec2> scrolled_to;
    std::vector<rect> revealed;

    void scroll_to(vec2 offset, bool, bool) override { scrolled_to.push_back(offset); }
    void scroll_by(vec2, bool, bool) override {}
    void scroll_rect_into_view(rect r, int32_t, bool, bool) override { revealed.push_back(r); }
    void scroll_point_into_view(vec2, int32_t, bool, bool) override {}
    void refresh_bar_style() override {}
    void animate_target_size(const target_size_keyframe*, size_t) override {}
    void cancel_target_size_animation() override {}
    void set_scroll_marks(std::vector<scroll_mark>) override {}
};

inline px_mouse_button_event_t press_at(vec2 p, int32_t clicks = 1) {
    px_mouse_button_event_t b{};
    b.position = p;
    b.button = px_button_left;
    b.click_count = clicks;
    return b;
}

// A fast move, so the edge does not stick to a default on the way.
inline px_event_t move_to(vec2 p) {
    px_event_t e(px_event_mouse_move, nullptr);
    e.move.position = p;
    e.move.velocity = {1000, 0};
    return e;
}

class system_scale_guard {
public:
    explicit system_scale_guard(double scale) : saved_(px_state.system_scale) {
        px_state.system_scale = scale;
    }
    ~system_scale_guard() { px_state.system_scale = saved_; }
    system_scale_guard(const system_scale_guard&) = delete;
    system_scale_guard& operator=(const system_scale_guard&) = delete;

private:
    double saved_;
};
