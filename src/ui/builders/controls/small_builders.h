// Builders of progress bars and check boxes, which skip the shared class and visibility step.
#pragma once

#include <functional>

#include "ui/builders/protocol/control_builder.h"
#include "ui/widgets/toggles/checkbox_control.h"

class progress_bar_builder : public basic_control_builder {
public:
    explicit progress_bar_builder(float progress) : progress(progress) {}

    // Shown clamped to 0..1, NaN as 0.
    float progress;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

class checkbox_builder : public basic_control_builder {
public:
    checkbox_builder(bool checked, checkbox_control::toggle_callback on_toggle)
        : checked(checked), on_toggle(std::move(on_toggle)) {}

    bool checked;
    bool disabled = false;
    checkbox_control::toggle_callback on_toggle;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
