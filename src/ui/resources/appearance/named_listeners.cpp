#include "ui/resources/appearance/named_listeners.h"

#include "core/json/json_value.h"

#include <map>
#include <string>
#include <vector>

namespace {

using listener_table = std::map<std::string, std::vector<named_listener>, std::less<>>;

// Made at first use, so that a registration from another file's static set-up finds it; names are
// copied, so a caller's text need not outlive its registration.
listener_table& named_listener_table() {
    static listener_table table;
    return table;
}

} // namespace

void add_named_listener(substring name, named_listener listener) {
    named_listener_table()[name.to_string()].push_back(std::move(listener));
}

void notify_named_listeners(substring name, const value& argument) {
    // A copy, so that a listener may register others without disturbing the walk.
    const std::vector<named_listener> listeners = named_listener_table()[name.to_string()];
    for (const named_listener& listener : listeners)
        listener(argument);
}
