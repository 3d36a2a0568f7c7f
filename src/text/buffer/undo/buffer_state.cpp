// Comparing buffer states, which tells an undo group that changed nothing, and which keyed
// regions a snapshot keeps.
#include "text/buffer/undo/buffer_state.h"

#include <algorithm>

bool same_selection_regions(const buffer_state& x, const buffer_state& y) {
    if (x.selections.size() != y.selections.size())
        return false;
    for (size_t i = 0; i < x.selections.size(); ++i)
        if (!region_set_equal(x.selections[i].regions, y.selections[i].regions))
            return false;
    return true;
}

namespace {

// Stands in for a snapshot without forms, so comparing and restoring treat it as having no
// entries. forms_of returns a reference to it, hence the static lifetime.
const keyed_entry_forms no_keyed_forms;

const keyed_entry_forms& forms_of(const keyed_snapshot& s) {
    return s.forms ? *s.forms : no_keyed_forms;
}

bool same_points(const text_region& x, const text_region& y) {
    return x.a == y.a && x.b == y.b;
}

// As same_entry compares entries: region ends, scope, icon, flags, items and annotations; region
// counters and x positions do not count.
bool same_keyed(const keyed_snapshot& x, const keyed_snapshot& y) {
    // The sizes must be compared first: this form of std::equal reads as many elements from y as x
    // has.
    if (x.regions.size() != y.regions.size() ||
        !std::equal(x.regions.begin(), x.regions.end(), y.regions.begin(), same_points))
        return false;
    // Snapshots that share their forms, or both have none, are settled here without a walk over
    // the entries.
    if (x.forms == y.forms)
        return true;
    const keyed_entry_forms& a = forms_of(x);
    const keyed_entry_forms& b = forms_of(y);
    if (a.size() != b.size())
        return false;
    // region_count has to match because the regions lie in one block: three equal regions split 1
    // and 2 are not the same as 2 and 1. Items and annotations are compared as pointers, so equal
    // contents in separate objects count as different.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].scope != b[i].scope || a[i].icon != b[i].icon ||
            a[i].flags != b[i].flags || a[i].items != b[i].items || a[i].annotations != b[i].annotations ||
            a[i].region_count != b[i].region_count)
            return false;
    return true;
}

// Stricter than same_keyed: the counter counts here, since restore_keyed_regions takes it from the
// form. Reusing a form with an old counter would restore the wrong one.
bool form_matches(const keyed_entry_form& form, const atom* key, const region_entry& entry) {
    return form.key == key && form.scope == entry.scope && form.icon == entry.icon &&
           form.items == entry.items && form.annotations == entry.annotations && form.flags == entry.flags &&
           form.counter == entry.regions.counter && form.region_count == entry.regions.size();
}

} // namespace

// same_selection_regions also establishes that both lists have the same length, which the loop
// below needs to index y by x's positions.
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

keyed_snapshot snapshot_keyed_regions(const keyed_region_map& keyed,
                                      std::shared_ptr<const keyed_entry_forms>& last) {
    size_t kept = 0;
    size_t region_total = 0;
    bool reuse = last != nullptr;
    for (const auto& [key, entry] : keyed) {
        if (!snapshot_keeps(key, entry))
            continue;
        region_total += entry.regions.size();
        // The test of kept against the size guards the index when there are more entries than last
        // time; after one mismatch reuse stays false and last is no longer read.
        reuse = reuse && kept < last->size() && form_matches((*last)[kept], key, entry);
        ++kept;
    }
    // The count catches entries missing at the end: if last holds three forms and only the first
    // two remain, both match but kept is 2. When last is null, reuse is false and last is not
    // dereferenced.
    if (!reuse || kept != last->size()) {
        // A new list is built rather than the old one changed, because earlier snapshots may still
        // share the old one.
        auto forms = std::make_shared<keyed_entry_forms>();
        forms->reserve(kept);
        for (const auto& [key, entry] : keyed)
            if (snapshot_keeps(key, entry))
                forms->push_back(keyed_entry_form{key, entry.scope, entry.icon, entry.items,
                                                  entry.annotations, entry.flags, entry.regions.counter,
                                                  uint32_t(entry.regions.size())});
        last = std::move(forms);
    }
    keyed_snapshot out;
    out.forms = last;
    out.regions.reserve(region_total);
    // Must use the same filter and order as the forms, since nothing but region_count tells which
    // regions belong to which entry.
    for (const auto& [key, entry] : keyed)
        if (snapshot_keeps(key, entry))
            out.regions.insert(out.regions.end(), entry.regions.regions.begin(), entry.regions.regions.end());
    return out;
}

keyed_region_map restore_keyed_regions(const keyed_snapshot& snapshot) {
    keyed_region_map out;
    size_t at = 0;
    for (const keyed_entry_form& form : forms_of(snapshot)) {
        region_entry entry;
        const auto first = snapshot.regions.begin() + std::ptrdiff_t(at);
        // The forms' counts cut the block into consecutive slices: counts 2, 0 and 3 give 0 to 2,
        // an empty slice at 2, and 2 to 5. They must not add up to more than the block holds.
        entry.regions.regions.assign(first, first + std::ptrdiff_t(form.region_count));
        entry.regions.counter = form.counter;
        entry.scope = form.scope;
        entry.icon = form.icon;
        entry.items = form.items;
        entry.annotations = form.annotations;
        entry.flags = form.flags;
        at += form.region_count;
        // The forms are in the map's key order, so each entry belongs at the end and the hint is
        // right.
        out.emplace_hint(out.end(), form.key, std::move(entry));
    }
    return out;
}

bool snapshot_keeps(const atom* key, const region_entry& entry) {
    static const atom* const excluded[] = {region_key("input_client"), region_key("scroll_position"),
                                           region_key("find"), region_key("primary")};
    if (entry.flags & region_entry::transient_flag)
        return false;
    // Keys are compared by address, which works only while region_key gives the same atom for the
    // same name.
    for (const atom* e : excluded)
        if (key == e)
            return false;
    return true;
}
