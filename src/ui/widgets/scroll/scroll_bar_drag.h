// The drags of a scroll bar: the puck dragged along the track, paging towards a held press, and
// continuous scrolling whose speed follows the pointer's distance from the bar.
#pragma once

#include <cstdint>

#include "core/memory/ref_counted.h"
#include "platform/geometry.h"
#include "ui/controls/tree/control_animation.h"
#include "ui/controls/tree/drag_handler.h"

class scroll_bar_control;
class scroll_data_source;

// What every bar drag shares: a release or Escape ends it (Escape first returns to the offset the
// drag started from) and lets the area decide on its bars again.
class scroll_drag_handler : public drag_handler {
public:
    drag_answer pointer_event(const px_event_t& event) final;

    vec2 start_offset() const { return start_offset_; }
    vec2 start_point() const { return start_point_; }

protected:
    // start_point in window coordinates.
    scroll_drag_handler(scroll_bar_control& bar, vec2 start_point, vec2 start_offset);

    virtual void pointer_moved(vec2 point) = 0;
    // The component along the bar.
    double along(vec2 v) const;
    // v with its component along the bar replaced.
    vec2 with_along(vec2 v, double along) const;
    // The bar's origin in window coordinates.
    vec2 bar_origin() const;
    scroll_data_source& source() const;

    SP<scroll_bar_control> bar_;
    vec2 start_offset_;
    vec2 start_point_;
    int32_t orientation_;

private:
    // The drag is over: the bar no longer holds back relayouts of its area.
    void finish();
};

// Moves the offset with the puck: pointer travel times the travel ratio and the scale.
class puck_drag_handler final : public scroll_drag_handler {
public:
    // start_offset (−1, −1): the source's offset now. Marks the puck "pressed".
    puck_drag_handler(scroll_bar_control& bar, vec2 start_point, vec2 start_offset, double scale);

protected:
    ~puck_drag_handler() override;
    void pointer_moved(vec2 point) override;

private:
    double scale_;
};

// Pages towards the pointer at once, after the delay and then at every interval while held.
class scroll_step_drag_handler final : public scroll_drag_handler {
public:
    scroll_step_drag_handler(scroll_bar_control& bar, vec2 point, bool follow_mouse, int32_t interval_ms);

    // One page towards the pointer unless the puck is there; then the next step after ms.
    void step(int32_t ms);

protected:
    // Cancels the pending step.
    ~scroll_step_drag_handler() override;
    void pointer_moved(vec2 point) override;

private:
    vec2 current_point_;
    bool follow_mouse_;
    double page_step_;
    int32_t interval_;
    SP<ref_counted> repeat_timeout_;
};

// Scrolls at a constant speed from a base offset; the handler changes the speed as the pointer
// moves. Runs until the handler cancels it.
class scroll_adjust_animation final : public control_animation {
public:
    static constexpr const char* name = "scroll_adjust";

    scroll_adjust_animation(scroll_data_source& source, int32_t orientation, double start_time,
                            double base_offset, double speed);

    substring animated_property_name() const override;
    bool advance(double now) override;
    // Continues from where the old speed brought it by now.
    void change_speed(double now, double speed);
    double speed() const { return speed_; }

private:
    scroll_data_source& source_;
    int32_t orientation_;
    double start_time_;
    double base_offset_;
    double speed_;
};

struct scroll_adjust_settings {
    double acceleration_dead_zone = 15;
    double acceleration_area = 200;
    double min_speed = 200;
    double max_speed = 5000;
};

// Scrolls continuously towards the pointer: faster the further it is pulled sideways from the bar.
class scroll_adjust_drag_handler final : public scroll_drag_handler {
public:
    // Starts the animation on the bar.
    scroll_adjust_drag_handler(scroll_bar_control& bar, vec2 point, const scroll_adjust_settings& settings);

    // Units per second for a pointer position, signed by the direction.
    double speed_at(vec2 point) const;

protected:
    // Stops the animation.
    ~scroll_adjust_drag_handler() override;
    void pointer_moved(vec2 point) override;

private:
    scroll_adjust_settings settings_;
    double direction_;
};
