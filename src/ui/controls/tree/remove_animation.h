// Takes a control out of its parent at a time: the end of a row's or tab's exit animation.
#pragma once

#include "ui/controls/tree/control_animation.h"

class control;

class remove_animation final : public control_animation {
public:
    remove_animation(control& target, double end_time) : control_(target), end_time_(end_time) {}

    substring animated_property_name() const override { return "_remove"; }
    // At or after the end time, posts the removal to the main thread's queue and ends; the removal
    // is posted because this runs while the control's animations are being walked.
    bool advance(double time) override;

    double end_time() const { return end_time_; }

private:
    control& control_;
    double end_time_;
};
