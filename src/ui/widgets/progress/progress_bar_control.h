// A themed bar whose gauge child ("progress_gauge_control") covers a fraction of its width.
#pragma once

#include "ui/controls/themed/themed_control.h"

class control_class_info;

// Main thread.
class progress_bar_control : public themed_control {
public:
    progress_bar_control();

    // "progress_bar_control" (parent "themed_control"), no properties of its own.
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    float progress() const { return progress_; }
    // Clamped to 0..1 (NaN gives 0); a change relayouts. Answers the clamped value.
    float set_progress(float fraction);
    themed_control& gauge() const { return *gauge_; }

    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;
    void on_layout() override;

protected:
    ~progress_bar_control() override = default;

private:
    float progress_ = 0;
    SP<themed_control> gauge_;
};
