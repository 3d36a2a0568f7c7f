// Reading the commit details back from a made control tree: label texts and the header's grid of
// field names and values.
#pragma once

#include "corvane/views/support/control_search.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/widgets/labels/label_control.h"

#include <map>
#include <string>

namespace views_test {

// The visible labels' texts (links too) under c, joined in tree order.
inline std::string text_of(control& c) {
    std::string out;
    for (label_control* label : controls_of<label_control>(c))
        if (label->visible())
            out += label->text();
    return out;
}

// The first grid under c whose first cell reads "Commit Hash", as "Name" → value text; empty when
// there is none.
inline std::map<std::string, std::string> details_fields(control& c) {
    std::map<std::string, std::string> out;
    for (grid_container_control* grid : controls_of<grid_container_control>(c)) {
        if (!grid->first_child() || text_of(*grid->first_child()) != "Commit Hash")
            continue;
        for (control* name = grid->first_child(); name && name->next_sibling();
             name = name->next_sibling()->next_sibling())
            out[text_of(*name)] = text_of(*name->next_sibling());
        break;
    }
    return out;
}

} // namespace views_test
