// A horizontal slider for a value between 0 and 1: a thin track and a round puck that is dragged,
// clicked to, or moved in steps by the "adjust_slider" command.
#pragma once

#include <functional>
#include <optional>

#include "core/base/color.h"
#include "ui/controls/tree/control.h"

// Main thread. Class record "slider_control" (parent "control") with "track_color", "puck_color",
// "puck_border_color" and "max_width".
class slider_control : public control {
public:
    // The value is clamped to 0..1.
    slider_control(double value, std::function<void(double)> on_change);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    double slider_value() const { return value_; }
    // Stores the value, tells the change callback and repaints; every change goes through here.
    void set_slider_value(double v);
    // Replaces the change callback; the value stays.
    void set_on_change(std::function<void(double)> on_change) { on_change_ = std::move(on_change); }

    rgba8 track_color() const { return track_color_; }
    void set_track_color(rgba8 c);
    rgba8 puck_color() const { return puck_color_; }
    void set_puck_color(rgba8 c);
    rgba8 puck_border_color() const { return puck_border_color_; }
    void set_puck_border_color(rgba8 c);
    double max_width() const { return max_width_; }
    // Stores ui_scaled of the width.
    void set_max_width(double w);

    // The puck's square in the slider's coordinates.
    rect puck_rect() const;
    // Whether a point (slider coordinates) lies on the puck.
    bool hits_puck(vec2 point) const;
    // The value that puts the puck's grab point under the pointer (window coordinates), clamped to
    // 0..1. None while the slider is no wider than its puck: there is no room to slide in.
    std::optional<double> value_at_pointer(vec2 pointer, vec2 grab_offset, const rect& puck) const;

    bool handle_event(const px_event_t& event) override;
    bool cursor_at(vec2 point, int32_t& cursor) override;
    void draw(px_render_context& context, rect clip) override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control*) override {}
    bool is_focusable() override { return true; }
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

protected:
    ~slider_control() override = default;

private:
    double value_;
    std::function<void(double)> on_change_;
    rgba8 track_color_{0xFF000000};
    rgba8 puck_color_{0xFFFFFFFF};
    rgba8 puck_border_color_{0xFFFFFFFF};
    double max_width_ = 0;
};
