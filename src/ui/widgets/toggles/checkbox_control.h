// A check box: a themed box followed by an optional caption label. The checked state is the
// "checked" attribute, which theme rules show on the box; a primary press and the "toggle_selected"
// command toggle it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/themed/themed_control.h"

class control_class_info;
class label_control;

// Main thread.
class checkbox_control : public themed_control {
public:
    // Answers the new state for the current one.
    // A std::function: one notice, given as a lambda.
    using toggle_callback = std::function<bool(bool checked)>;

    // The box becomes the check box's focused child (inside the check box only).
    explicit checkbox_control(bool checked = false);

    // "checkbox_control" (parent "themed_control") with "box_margin".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    bool checked() const;
    void set_checked(bool checked);
    bool disabled() const;
    void set_disabled(bool disabled);
    // Makes the caption on first use.
    void set_label(const std::string& text);
    label_control* label() const { return label_.get(); }
    themed_control& box() const { return *box_; }

    double box_margin() const { return box_margin_; }
    // UI-scaled; a change tells the parent.
    void set_box_margin(double margin);

    // Nothing while disabled. on_toggle decides the new state when set; then the check box takes the
    // window's focus.
    void toggle();
    toggle_callback on_toggle;

    // A primary press toggles; the primary release is taken too.
    bool handle_event(const px_event_t& event) override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_layout() override;
    bool is_focusable() override;
    // Adds "toggle_selected".
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

protected:
    ~checkbox_control() override = default;

private:
    double box_margin_;
    SP<themed_control> box_;
    SP<label_control> label_;
};
