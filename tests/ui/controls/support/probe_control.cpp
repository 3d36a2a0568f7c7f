// Class records of the probe control, its subclass and its texture-box-shaped sub-object.
#include "ui/controls/support/probe_control.h"

#include "ui/controls/registry/property_kinds.h"

// The first call builds the record, which then lives until the program ends, so the returned
// reference stays valid. The defaults repeat the members' initial values in the header; keep the
// two in step, or a reset box would differ from a fresh one.
const control_class_info& probe_box::class_record() {
    static const control_class_info record = [] {
        property_table t;
        register_property<probe_box, std::string>(
            t, "texture", [](const probe_box& b) { return b.texture; },
            [](probe_box& b, std::string v) { b.texture = std::move(v); }, std::string());
        register_property<probe_box, rgba8>(
            t, "tint", [](const probe_box& b) { return b.tint; }, [](probe_box& b, rgba8 v) { b.tint = v; },
            rgba8{0xffffffff});
        register_property<probe_box, float>(
            t, "opacity", [](const probe_box& b) { return b.opacity; },
            [](probe_box& b, float v) { b.opacity = v; }, 1.0f);
        register_property<probe_box, bool>(
            t, "draw_center", [](const probe_box& b) { return b.draw_center; },
            [](probe_box& b, bool v) { b.draw_center = v; }, true);
        register_property<probe_box, rect>(
            t, "inner_margin", [](const probe_box& b) { return b.inner_margin; },
            [](probe_box& b, rect v) { b.inner_margin = v; }, rect{});
        register_property<probe_box, bool>(
            t, "repeat", [](const probe_box& b) { return b.repeat; },
            [](probe_box& b, bool v) { b.repeat = v; }, false);
        // There is no parent record, so the chain of classes ends here.
        return make_class_record("texture_box", std::move(t), nullptr);
    }();
    return record;
}

const control_class_info& probe_control::class_record() {
    static const control_class_info record = [] {
        property_table t;
        register_compound_property<probe_control, probe_box>(
            t, "layer0", [](const probe_control& c) -> const probe_box& { return c.layer0; },
            [](probe_control& c) -> probe_box& {
                // Counts each request for the mutable box, whether or not a value then changes.
                // The const getter above does not count.
                ++c.layer0_changes;
                return c.layer0;
            },
            probe_box::class_record());
        register_property<probe_control, double>(
            t, "spacing", [](const probe_control& c) { return c.spacing; },
            [](probe_control& c, double v) {
                ++c.spacing_sets;
                c.spacing = v;
            },
            0.0);
        register_property<probe_control, std::string>(
            t, "caption", [](const probe_control& c) { return c.caption; },
            [](probe_control& c, std::string v) { c.caption = std::move(v); }, std::string());
        register_property<probe_control, rect>(
            t, "margin", [](const probe_control& c) { return c.margin; },
            [](probe_control& c, rect v) { c.margin = v; }, rect{});
        // A second name for the same field: a write to "gap" changes spacing and raises
        // spacing_sets just as a write to "spacing" does.
        register_property_alias<probe_control, double>(
            t, "gap", [](const probe_control& c) { return c.spacing; },
            [](probe_control& c, double v) {
                ++c.spacing_sets;
                c.spacing = v;
            });
        return make_class_record("probe_control", std::move(t), &control::class_record());
    }();
    return record;
}

// A write to "spacing" on this class goes to sub_spacing and leaves the parent's spacing and
// spacing_sets alone. The parent's "gap" still writes the parent's field.
const control_class_info& probe_subcontrol::class_record() {
    static const control_class_info record = [] {
        property_table t;
        // Hides the parent's "spacing".
        register_property<probe_subcontrol, double>(
            t, "spacing", [](const probe_subcontrol& c) { return c.sub_spacing; },
            [](probe_subcontrol& c, double v) { c.sub_spacing = v; }, 0.0);
        return make_class_record("probe_subcontrol", std::move(t), &probe_control::class_record());
    }();
    return record;
}

void probe_control::on_layout() {
    ++layouts;
    note("layout");
    // The wish is counted down before the control marks itself, so the repeats come to an end:
    // with relayouts_wanted at 2, the first two passes mark again and the third does not.
    if (relayouts_wanted > 0) {
        --relayouts_wanted;
        mark_layout_dirty();
    }
}

void probe_control::on_update_state() {
    ++state_updates;
    // Runs after the pass is counted and before restates_wanted is read, so the callback can ask
    // for another pass from inside this one.
    if (during_state_update)
        during_state_update();
    if (restates_wanted > 0) {
        --restates_wanted;
        mark_state_dirty();
    }
}
