// Comparing buffer states, which tells an undo group that changed nothing, and which keyed
// regions a snapshot keeps.
#include "text/buffer/undo/buffer_state.h"

bool same_selection_regions(const buffer_state& x, const buffer_state& y) {
    if (x.selections.size() != y.selections.size())
        return false;
    for (size_t i = 0; i < x.selections.size(); ++i)
        if (!region_set_equal(x.selections[i].regions, y.selections[i].regions))
            return false;
    return true;
}

namespace {

bool same_keyed(const keyed_region_map& x, const keyed_region_map& y) {
    if (x.size() != y.size())
        return false;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !same_entry(i->second, j->second))
            return false;
    return true;
}

} // namespace

bool operator==(const buffer_state& x, const buffer_state& y) {
    if (x.mirrors != y.mirrors || !same_selection_regions(x, y))
        return false;
    for (size_t i = 0; i < x.selections.size(); ++i) {
        const selection_snapshot& a = x.selections[i];
        const selection_snapshot& b = y.selections[i];
        if (a.selection != b.selection || !(a.points == b.points) || !a.fields.equal(b.fields) ||
            !region_set_equal(a.snippet_area, b.snippet_area) ||
            !same_keyed(a.keyed_regions, b.keyed_regions))
            return false;
    }
    return true;
}

bool snapshot_keeps(const atom* key, const region_entry& entry) {
    static const atom* const excluded[] = {region_key("input_client"), region_key("scroll_position"),
                                           region_key("find"), region_key("primary")};
    if (entry.flags & region_entry::transient_flag)
        return false;
    for (const atom* e : excluded)
        if (key == e)
            return false;
    return true;
}
