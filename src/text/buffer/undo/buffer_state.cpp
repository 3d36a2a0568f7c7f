// Comparing buffer states, which tells an undo group that changed nothing.
#include "text/buffer/undo/buffer_state.h"

bool same_selection_regions(const buffer_state& x, const buffer_state& y) {
    if (x.selections.size() != y.selections.size())
        return false;
    for (size_t i = 0; i < x.selections.size(); ++i)
        if (!region_set_equal(x.selections[i].regions, y.selections[i].regions))
            return false;
    return true;
}

bool operator==(const buffer_state& x, const buffer_state& y) {
    if (x.mirrors != y.mirrors || x.selections.size() != y.selections.size())
        return false;
    for (size_t i = 0; i < x.selections.size(); ++i)
        if (x.selections[i].selection != y.selections[i].selection)
            return false;
    return same_selection_regions(x, y);
}
