// Finding controls of a kind in a made tree, depth first in child order.
#pragma once

#include "ui/controls/tree/control.h"

#include <vector>

namespace views_test {

template <class type>
void find_controls(control& c, std::vector<type*>& found) {
    if (auto* match = dynamic_cast<type*>(&c))
        found.push_back(match);
    for (control* child = c.first_child(); child; child = child->next_sibling())
        find_controls(*child, found);
}

template <class type>
std::vector<type*> controls_of(control& c) {
    std::vector<type*> found;
    find_controls(c, found);
    return found;
}

// The first control of the kind, or null.
template <class type>
type* find_control(control& c) {
    const std::vector<type*> found = controls_of<type>(c);
    return found.empty() ? nullptr : found.front();
}

} // namespace views_test
