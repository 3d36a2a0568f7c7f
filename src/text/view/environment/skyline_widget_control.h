// skyline_widget_control: a text control for inputs outside the editing views (dialog and palette
// inputs, the console), with its own buffer and view and the widget settings files under its own.
#pragma once

#include "text/view/control/skyline_text_control.h"

#include <cstdint>

class settings;
class text_control_environment;

class skyline_widget_control : public skyline_text_control {
public:
    // values may be null: the control then reads through a new empty settings object. Its layers,
    // below its own values: "Base File" and "Preferences", then with widget_layers "Widget" and
    // "Widget - Theme". Only the lowest byte of multi_line is read.
    skyline_widget_control(text_control_environment& environment, int32_t multi_line, SP<settings> values,
                           bool widget_layers);

    bool is_multi_line() override { return (multi_line_ & 0xFF) != 0; }
    const SP<settings>& widget_settings() const { return settings_; }

protected:
    ~skyline_widget_control() override = default;

private:
    int32_t multi_line_;
    SP<settings> settings_;
};
