// Converting pane sizes to and from their stored form.
#include "ui/builders/panes/pane_sizes.h"

#include "core/json/json_value.h"
#include "platform/pixel_snap.h"

// Divides lengths by the UI scale for storage and reads stored number arrays back whole or not at
// all.
double unscaled_length(double scaled) {
    return scaled / ui_scale;
}

bool get_number_array(const value& v, std::vector<double>& out) {
    if (!v.is_array())
        return false;
    // Collected aside, so a bad last element leaves out as it was.
    std::vector<double> numbers;
    for (const value& element : v.elements()) {
        double d = 0;
        if (!(element.is_integer() || element.is_floating()) || !element.get_double(d))
            return false;
        numbers.push_back(d);
    }
    out = std::move(numbers);
    return true;
}
