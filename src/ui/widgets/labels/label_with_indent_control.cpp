// The indented label's class record, indent, measure and drawing.
#include "ui/widgets/labels/label_with_indent_control.h"

#include "platform/pixel_snap.h"
#include "render/px_render_context.h"
#include "ui/controls/registry/property_kinds.h"

namespace {

property_table make_indent_properties() {
    property_table table;
    register_property<label_with_indent_control, double>(
        table, "indent", [](const label_with_indent_control& l) { return l.get_indent(); },
        [](label_with_indent_control& l, double v) { l.set_indent(v); }, 0.0);
    return table;
}

// Built during static initialisation, so the record exists before any control of the class.
[[maybe_unused]] const control_class_info& label_with_indent_control_startup_record =
    label_with_indent_control::class_record();

} // namespace

const control_class_info& label_with_indent_control::class_record() {
    static const control_class_info record = make_class_record(
        "label_with_indent_control", make_indent_properties(), &label_control::class_record());
    return record;
}

const control_class_info& label_with_indent_control::get_class_record() const {
    return class_record();
}

void label_with_indent_control::set_indent(double indent) {
    // Written so that NaN passes: it is stored, and never equals what was stored before.
    const double scaled = ui_scaled(0 > indent ? 0 : indent);
    if (scaled == indent_)
        return;
    indent_ = scaled;
    invalidate();
    if (parent())
        parent()->child_measure_changed(this);
}

void label_with_indent_control::draw(px_render_context& context, rect clip) {
    context.translate(indent_, 0);
    label_control::draw(context, clip);
    context.translate(-indent_, 0);
}

measure_result label_with_indent_control::measure(vec2 available) {
    measure_result m = label_control::measure({available.x - indent_, available.y});
    m.minimum.x += indent_;
    m.maximum.x += indent_;
    m.preferred.x += indent_;
    return m;
}
