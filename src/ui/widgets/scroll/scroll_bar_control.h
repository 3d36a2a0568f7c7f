// A scroll bar: a track (which also draws scroll marks) with a puck inside, following one axis of a
// scroll area through its data source. A press on the puck drags it; what a press on the track does
// comes from the window's scroll-bar pointer bindings, which name one of the bar's commands
// "scroll_drag", "scroll_step" and "scroll_adjust".
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/scroll/scroll_target.h"

class scroll_bar_control;

// "scroll_track_control" (parent "themed_control"), no properties of its own.
class scroll_track_control : public themed_control {
public:
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    const std::vector<scroll_mark>& marks() const { return marks_; }
    // The content height the marks' positions refer to.
    double content_length() const { return content_length_; }
    void set_content_length(double length) { content_length_ = length; }
    // Stores both and invalidates.
    void set_marks(std::vector<scroll_mark> marks, double content_length);

    // The themed layers, then the marks.
    void draw(px_render_context& context, rect clip) override;

protected:
    ~scroll_track_control() override = default;

private:
    std::vector<scroll_mark> marks_;
    double content_length_ = 0;
};

// The bar's thumb. "puck_control" (parent "button_control"), no properties of its own. Its minimum
// length along the bar is its content margin at both ends of that axis.
class puck_control : public button_control {
public:
    explicit puck_control(int32_t orientation);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    int32_t orientation() const { return orientation_; }
    // The content margin's two ends along the bar's axis.
    double min_length() const;

    // A first press starts a drag of the bar.
    bool handle_event(const px_event_t& event) override;
    bool mouse_enter() override;
    bool mouse_exit() override;
    bool cursor_at(vec2 point, int32_t& cursor) override;

protected:
    ~puck_control() override = default;

private:
    // The bar the puck's track belongs to, or none while detached.
    scroll_bar_control* bar() const;

    int32_t orientation_;
};

// Main thread. "scroll_bar_control" (parent "themed_control"), no properties of its own. Bars of
// orientation 1 carry "horizontal", as do their tracks and pucks.
class scroll_bar_control : public themed_control, public scroll_data_source::subscriber {
public:
    // Subscribes to the source; orientation 0 is vertical, 1 horizontal.
    scroll_bar_control(scroll_data_source* source, int32_t orientation);

    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    int32_t orientation() const { return orientation_; }
    scroll_data_source* data_source() const { return data_source_; }
    scroll_track_control& track() const { return *track_; }
    puck_control& puck() const { return *puck_; }

    // A drag of this bar is in progress: offsets reaching or leaving 0 do not relayout the area.
    bool dragging = false;

    // Places the puck in the track for the source's sizes and offset.
    void update_puck();
    // Content units per pixel of puck travel; 0 when the puck cannot move.
    double puck_travel_ratio();
    // Sets "dark" on the bar, its track and its puck, or removes it.
    void set_dark(bool dark);
    // The bar's tint, passed on to its track and puck.
    void set_tint_color(rgba8 color) override;

    // scroll_data_source::subscriber
    void visible_rect_changed(const rect& visible) override;

    // Button presses: the puck drags, others run the bound command.
    bool handle_event(const px_event_t& event) override;
    bool mouse_enter() override;
    bool mouse_exit() override;
    bool cursor_at(vec2 point, int32_t& cursor) override;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;
    measure_result measure(vec2 offered) override;
    void child_measure_changed(control* child) override;
    void on_layout() override;

protected:
    // Stays subscribed for its whole life: the area that holds it outlives it.
    ~scroll_bar_control() override = default;

private:
    int32_t orientation_;
    scroll_data_source* data_source_;
    SP<scroll_track_control> track_;
    SP<puck_control> puck_;
};
