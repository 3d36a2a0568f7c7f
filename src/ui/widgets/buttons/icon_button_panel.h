// The record of "icon_button_panel", a row of icon buttons whose spacing themes set.
#pragma once

#include "ui/controls/tree/control.h"

class control_class_info;

// Main thread.
class icon_button_panel : public control {
public:
    // "icon_button_panel" (parent "control") with "spacing".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    double spacing() const { return spacing_; }
    // UI-scaled; a change relayouts and tells the parent.
    void set_spacing(double spacing);

protected:
    ~icon_button_panel() override = default;

private:
    double spacing_ = 0;
};
