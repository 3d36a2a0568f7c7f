// A label whose text is drawn shifted right by an indent and fades out where it does not fit.
#pragma once

#include "ui/widgets/labels/label_control.h"

// Main thread.
class label_with_indent_control : public label_control {
public:
    // Faded from the start: text that does not fit fades at the right edge instead of being cut.
    explicit label_with_indent_control(std::string text) : label_control(std::move(text)) { set_faded(true); }

    // "label_with_indent_control" (parent "label_control") with "indent" (default 0). Built once,
    // at start-up at the latest.
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // In device pixels.
    double get_indent() const { return indent_; }
    // Unscaled; a negative indent is 0. A change repaints and tells the parent.
    void set_indent(double indent);

    // The label's drawing, moved right by the indent.
    void draw(px_render_context& context, rect clip) override;
    // The label's measure in the width less the indent, the indent added to every width.
    measure_result measure(vec2 available) override;

protected:
    ~label_with_indent_control() override = default;

private:
    double indent_ = 0;
};
