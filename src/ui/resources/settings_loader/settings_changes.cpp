// Applying the program's own changes to the settings object on disk.
#include "ui/resources/settings_loader/settings_changes.h"

#include "core/json/json_value.h"

// Merges key by key, starting from the disk copy: loaded {a:1, b:2}, current {a:1, b:3} and disk
// {a:5, b:2} give {a:5, b:3}. A nested object is compared and replaced whole.
value apply_program_changes(const value& on_disk, const value& loaded, const value& current) {
    value merged = on_disk.is_object() ? on_disk : value::make_object();
    value::object& members = merged.members();
    const value::object empty;
    const value::object& before = loaded.is_object() ? loaded.members() : empty;
    const value::object& after = current.is_object() ? current.members() : empty;
    for (const auto& [key, now] : after) {
        const auto was = before.find(key);
        if (was == before.end() || !was->second.equals(now))
            members[key] = now;
    }
    // A key in neither loaded nor current is left alone, so one just added on disk stays.
    for (const auto& [key, was] : before) {
        if (after.find(key) == after.end())
            members.erase(key);
    }
    return merged;
}
