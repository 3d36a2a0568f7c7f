// Small pieces the file diff, its header row and the hunk box share: their class records, storing a
// themed length, and following the nearest scroll area's visible rectangle.
#pragma once

#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/controls/tree/control.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <limits>

// The empty viewport: nothing known yet.
inline constexpr rect no_viewport{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};

inline bool is_no_viewport(const rect& r) {
    return r.x0 == no_viewport.x0 && r.y0 == no_viewport.y0 && r.x1 == no_viewport.x1 &&
           r.y1 == no_viewport.y1;
}

// The class record of a themed control whose one property is its "spacing" (C::spacing and
// C::set_spacing).
template <class C>
control_class_info make_spacing_class_record(const char* name, double default_spacing) {
    property_table table;
    register_property<C, double>(
        table, "spacing", [](const C& c) { return c.spacing(); }, [](C& c, double v) { c.set_spacing(v); },
        default_spacing);
    return make_class_record(name, std::move(table), &themed_control::class_record());
}

// Stores the UI-scaled length; false when it was already stored.
bool store_scaled_length(double& field, double length);

// The nearest whole number, halves towards zero (3.5 gives 3, -3.5 gives -3): how the diff views
// centre their children and round the "ui_scale" setting.
double round_half_towards_zero(double v);

// The nearest scroll data source of a control and the visible rectangle it last reported.
struct viewport_subscription {
    scroll_data_source* source = nullptr;
    rect viewport = no_viewport;

    bool known() const { return !is_no_viewport(viewport); }
    // After the control or an ancestor moved in the tree: leaves the old source, forgets the
    // viewport and joins the nearest source of c (which may report at once).
    void follow(control& c, scroll_data_source::subscriber& s);
};
