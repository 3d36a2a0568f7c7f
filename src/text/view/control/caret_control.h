// The children a text control draws through: a caret, and the wrapper that hosts a phantom's
// control. Both keep off the gutter as it is shown.
#pragma once

#include "core/base/color.h"
#include "ui/controls/tree/control.h"

#include <cstdint>

class skyline_text_control;

class caret_control : public control {
public:
    // 0 bar, 1 underline, 2 block on an empty region, 3 block on a non-empty region.
    int32_t shape = 0;
    int32_t bar_width = 1;
    // The parent's gutter width: nothing is drawn left of it.
    double left_limit = 0;
    rgba8 colour{0xFF000000u};

    uint8_t alpha() const { return alpha_; }
    // A different value repaints the caret.
    void set_alpha(uint8_t alpha);

    void draw(px_render_context& context, rect clip) override;

private:
    uint8_t alpha_ = 255;
};

class phantom_wrapper_control : public control {
public:
    double left_limit = 0;

    void draw(px_render_context& context, rect clip) override;
    // The hosted control takes the wrapper's whole size.
    void on_layout() override;
};

// Clips a child of a text control to its parent, less what lies left of the gutter as shown.
void clip_to_text_parent(const control& child, px_render_context& context, double left_limit);
