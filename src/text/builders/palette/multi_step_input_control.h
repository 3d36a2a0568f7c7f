// The visible multi-step input: a text line whose chips show the answered steps, the step's
// filtered list below it and a preview at the bottom.
#pragma once

#include <functional>
#include <memory>

#include "ui/builders/palette/multi_step_input_steps.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/controls/data/table_control_handler.h"

class html_control;
class scroll_area_control;
class skyline_text_control;
class table_control;
class text_line_control;

// Main thread. Running the complete input may destroy the control: nothing of it is touched after
// a key, click or initial value that answered the last step.
class multi_step_input_control : public themed_container_control,
                                 public table_control_handler,
                                 public multi_step_input_listener {
public:
    using text_control_factory = std::function<SP<skyline_text_control>()>;

    // A string initial value answers the first step as typed, an integer picks that row.
    multi_step_input_control(std::unique_ptr<multi_step_input_data_source> data_source,
                             text_control_factory factory, const value& initial);

    // Call once the control is owned by an SP (the start may already answer steps).
    void start();

    multi_step_input_steps& steps() { return *steps_; }
    skyline_text_control* text_input() const { return text_input_.get(); }
    table_control* list() const { return list_.get(); }
    html_control* preview_area() const { return preview_area_.get(); }
    void move_selection(bool forward);

    bool preview_event(const px_event_t& event) override;
    measure_result measure(vec2 available) override;
    void on_update_state() override;
    void on_layout() override;
    void append_self_and_focus_chain(control_list& list) override;
    void on_theme_properties_applied() override;

    void step_rebuilt(bool notify_parent) override;
    void rows_changed() override;
    void selection_changed() override;
    bool row_mouse_event(int32_t index, const px_mouse_button_event_t& event) override;

protected:
    ~multi_step_input_control() override;

private:
    void clear_children();
    void add_chips();
    void show_preview();
    void update_widest_row();

    std::unique_ptr<multi_step_input_steps> steps_;
    text_control_factory factory_;
    value initial_;
    SP<text_line_control> text_line_;
    SP<skyline_text_control> text_input_;
    SP<table_control> list_;
    SP<control> list_container_;
    SP<html_control> preview_area_;
    double gap_;
    double widest_row_ = 0;
};
