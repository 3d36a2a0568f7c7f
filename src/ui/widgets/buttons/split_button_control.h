// A button of two parts side by side: a main part and a side part (usually an arrow that opens a
// menu), sized together.
#pragma once

#include "ui/controls/tree/control.h"

class control_class_info;

// Main thread.
class split_button_control : public control {
public:
    // "split_button_control" (parent "control") with "min_size" (default (0, 0)).
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    control* main_part() const { return main_.get(); }
    control* side_part() const { return side_.get(); }
    // Remove the old part, add the new one, relayout and tell the parent.
    void set_main_part(control* part);
    void set_side_part(control* part);

    vec2 min_size() const { return min_size_; }
    // Unscaled; a change tells the parent.
    void set_min_size(vec2 size);

    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_layout() override;

protected:
    ~split_button_control() override = default;

private:
    void replace_part(SP<control>& field, control* part);

    SP<control> main_;
    SP<control> side_;
    vec2 min_size_;
};
