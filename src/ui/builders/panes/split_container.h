// Two panes side by side or stacked, separated where the user drags; the position reaches the page
// through a state callback in unscaled units and can count from either edge. The second pane can
// be hidden, leaving the first the whole container.
#pragma once

#include <cstdint>
#include <memory>

#include "core/json/json_value.h"
#include "ui/builders/panes/sidebar_container.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"

// Main thread.
class split_container : public control {
public:
    // The position is ui_scaled(default), or ui_scaled of the saved state when that is a number.
    split_container(double default_position, const value& saved_state, int32_t orientation, bool from_end);

    // "split_container" (parent "control"), no properties of its own.
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    pane_state_callback state_callback;

    control* first_pane() const { return first_.get(); }
    control* second_pane() const { return second_.get(); }
    // Scaled.
    double position() const { return position_; }
    double default_position() const { return default_position_; }
    // 0 side by side, any other value stacked.
    int32_t orientation() const { return orientation_; }
    bool position_from_end = false;
    bool draggable() const { return draggable_; }

    void set_orientation(int32_t orientation);
    void set_draggable(bool draggable);
    void set_first_pane(control* pane);
    void set_second_pane(control* pane);
    void set_focused_pane(int32_t pane);
    // The drag's setter: stores the position and reports it unscaled.
    void set_position(double position);

    void on_layout() override;
    // "focus_left" and "focus_right" give the keyboard focus to the first and the second pane.
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    void add_resize_handles(std::vector<resize_handle>& list) override;
    SP<drag_handler> drag_tracking_rect(int32_t id, const px_mouse_button_event_t& event) override;

protected:
    ~split_container() override = default;

private:
    bool stacked() const { return orientation_ != 0; }

    SP<control> first_;
    SP<control> second_;
    double position_;
    double default_position_;
    int32_t designated_ = 0;
    int32_t orientation_;
    bool draggable_ = true;
};

class split_container_builder : public control_builder {
public:
    split_container_builder(double default_position, value saved_state,
                            std::unique_ptr<control_builder> first,
                            std::unique_ptr<basic_control_builder> second)
        : default_position(default_position), saved_state(std::move(saved_state)), first(std::move(first)),
          second(std::move(second)) {}

    pane_state_callback state_callback;
    // Unscaled.
    double default_position;
    // The stored position: a number, or anything else for none.
    value saved_state;
    std::unique_ptr<control_builder> first;
    std::unique_ptr<basic_control_builder> second;
    int32_t orientation = 0;
    int32_t designated_pane = 0;
    bool position_from_end = false;
    bool draggable = true;
    bool second_pane_visible = true;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    // Any split_container, subclasses included.
    bool accepts(control* existing) override;
};
