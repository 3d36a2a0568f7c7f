// Sets the process-wide UI scale for one test scope and puts the old one back.
#pragma once

#include "platform/pixel_snap.h"

class ui_scale_guard {
public:
    explicit ui_scale_guard(double scale) : saved_(ui_scale) { ui_scale = scale; }
    ~ui_scale_guard() { ui_scale = saved_; }
    ui_scale_guard(const ui_scale_guard&) = delete;
    ui_scale_guard& operator=(const ui_scale_guard&) = delete;

private:
    double saved_;
};
