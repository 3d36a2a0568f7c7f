// Property tables: insertion that keeps indexes in registration order, lookup by name.
#include "ui/controls/registry/property_table.h"

#include <algorithm>

property* property_table::add(std::unique_ptr<property> p) {
    // A replacement keeps the replaced property's index: taking the count would give it the index
    // the next new property gets too, and theme matches would confuse the two.
    const property* replaced = find_entry(p->property_name());
    p->index = replaced ? replaced->index : count();
    property* added = p.get();
    owned_.push_back(std::move(p));
    slots_.insert(added->property_name(), added);
    return added;
}

property* property_table::find_entry(substring name) const {
    property* const* found = slots_.find(name);
    return found ? *found : nullptr;
}

std::vector<property*> property_table::in_index_order() const {
    std::vector<property*> properties;
    slots_.for_each([&](const auto& slot) { properties.push_back(slot.value); });
    std::sort(properties.begin(), properties.end(),
              [](const property* a, const property* b) { return a->index < b->index; });
    return properties;
}

void property_table::offset_indexes(uint32_t by) {
    slots_.for_each([&](const auto& slot) { slot.value->index += by; });
}
