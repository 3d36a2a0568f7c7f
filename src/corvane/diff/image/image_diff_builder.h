// The builders of the image comparison's pieces: the image control and the onion skin's slider.
#pragma once

#include "corvane/diff/image/image_diff_control.h"
#include "ui/builders/protocol/control_builder.h"

#include <functional>

class image_diff_builder : public control_builder {
public:
    // Image A is the old image (or the only one); image B the new one, set only for the onion skin.
    image_diff_picture image_a;
    image_diff_picture image_b;
    double opacity = 1.0;
    int32_t onion = 0;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// A slider whose value starts at the initial value; an existing slider keeps its value and takes
// the new callback, so that dragging survives the re-renders its own changes cause.
class slider_builder : public basic_control_builder {
public:
    slider_builder(std::function<void(double)> on_change, double initial)
        : on_change(std::move(on_change)), initial(initial) {}

    std::function<void(double)> on_change;
    double initial;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
