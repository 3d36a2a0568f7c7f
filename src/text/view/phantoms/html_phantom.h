// A phantom that shows a small HTML document between the lines of a text view, the container that
// keeps its margins, and the base CSS of such documents in a view.
#pragma once

#include "text/view/phantoms/control_phantom.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/html/html_control.h"

#include <array>
#include <functional>
#include <string>

class TextBufferView;

// Holds the phantom's HTML control inside its margins, one more unit on the left.
class html_phantom_container_control : public control {
public:
    // Device units: left, top, right, bottom.
    std::array<double, 4> margin{};

    void on_layout() override;
    measure_result measure(vec2 available) override;
};

class html_phantom : public control_phantom {
public:
    std::function<void(substring target)> on_navigate;
    std::string html;
    int32_t format = 0;
    std::function<html_control_style_info()> style_function;
    // Unscaled: left, top, right, bottom.
    std::array<double, 4> margin{};
    // The owner wrote the document itself, so its command links may run.
    bool document_is_own = false;

    phantom_size measure(double width) override;
    // Computes the style again: true, and every measurement forgotten, when it changed.
    bool refresh() override;
    SP<control> make_control() override;
    bool wants_full_width() const override { return false; }

    const html_control_style_info& style() const { return style_; }

private:
    struct cached_size {
        double width = 0;
        phantom_size size;
    };

    std::array<cached_size, 4> cache_{};
    int next_slot_ = 0;
    html_control_style_info style_;
};

// The view's face (its family, without a weight word) and size, then the scheme's phantom CSS.
std::string phantom_css(const TextBufferView& view);
