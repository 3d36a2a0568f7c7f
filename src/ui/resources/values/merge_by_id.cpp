/*
 * Merges one array into another with a target and a source position that only move forward.
 * Entries with equal ids are merged member by member, and "children" goes back through the same
 * merge, so nested arrays follow the same rules.
 */
#include "ui/resources/values/merge_by_id.h"

#include "core/json/json_value.h"

#include <string_view>

namespace {

// The member "id" as text; empty for anything without a text id.
std::string_view entry_id(const value& entry) {
    if (!entry.is_object())
        return {};
    const auto found = entry.members().find("id");
    if (found == entry.members().end() || !found->second.is_string())
        return {};
    return found->second.string_value();
}

void merge_entry(value& target, const value& source) {
    if (!target.is_object() || !source.is_object())
        return;
    value::object& members = target.members();
    for (const auto& [key, member] : source.members()) {
        if (key == "id")
            continue;
        if (key == "children") {
            value& children = members["children"];
            if (children.is_null())
                children = value::make_array();
            merge_by_id(children, member);
            continue;
        }
        // Members other than "children" are replaced whole, even when both sides hold an object or
        // array.
        members[key] = member;
    }
}

} // namespace

void merge_by_id(value& target, const value& source) {
    if (target.is_null())
        target = value::make_array();
    if (!target.is_array() || !source.is_array())
        return;
    value::array& into = target.elements();
    const value::array& from = source.elements();
    std::size_t t = 0;
    std::size_t s = 0;
    while (s < from.size() && t < into.size()) {
        const std::string_view target_id = entry_id(into[t]);
        if (target_id.empty()) {
            ++t;
            continue;
        }
        const std::string_view source_id = entry_id(from[s]);
        if (source_id.empty()) {
            into.insert(into.begin() + static_cast<std::ptrdiff_t>(t), from[s]);
            // The insertion moved the target entry to t + 1, so this step lands on it again: [a,
            // b] with source [x without id, b] gives [x, a, b].
            ++t;
            ++s;
            continue;
        }
        if (source_id != target_id) {
            ++t;
            continue;
        }
        merge_entry(into[t], from[s]);
        ++t;
        ++s;
    }
    // An unmatched id has driven t to the end, so it and everything after it is appended: [a, b]
    // with source [z, a] gives [a, b, z, a].
    into.insert(into.begin() + static_cast<std::ptrdiff_t>(t), from.begin() + static_cast<std::ptrdiff_t>(s),
                from.end());
}
