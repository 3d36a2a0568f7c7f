/*
 * Flattens a settings object and its parents into one JSON object by walking the parents depth
 * first and writing each layer over what is already there.
 */
#include "corvane/app/shell/effective_settings.h"

#include "ui/resources/settings/settings.h"

namespace {

void merge_into(const settings& s, value::object& out) {
    for (const SP<settings>& parent : s.parents())
        merge_into(*parent, out);
    value own = s.to_value();
    if (!own.is_object())
        return;
    // own is a local value, so its members can be moved out.
    for (auto& [key, v] : own.members())
        out[key] = std::move(v);
}

} // namespace

value effective_settings(const settings& s) {
    value merged = value::make_object();
    merge_into(s, merged.members());
    return merged;
}
